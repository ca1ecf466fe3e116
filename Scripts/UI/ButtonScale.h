// Press feedback for on-screen controls: the control shrinks while pressed and
// springs back on release, animated on the real clock so it works while paused.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Math/Math.h"
#include "Engine/UI/PointerEvents.h"
#include "Engine/UI/Selectable.h"
#include "Scripts/UI/UIElementType.h"

namespace Quarrystead::UI {

class ButtonScale : public Engine::Component,
                    public Engine::IPointerDownHandler,
                    public Engine::IPointerUpHandler {
 public:
  UIElementType uiType = UIElementType::Button;
  // The pressed size as a factor of the resting size.
  float scaleAmount = 0.9f;
  // Seconds of real time each animation takes.
  float scaleDuration = 0.1f;

  void OnPointerDown(const Engine::PointerEventData& data) override;
  void OnPointerUp(const Engine::PointerEventData& data) override;

 protected:
  void Start() override;
  void OnEnable() override;

 private:
  Engine::Routine ScaleTo(Engine::vec3 target);
  // The control is there and takes pointers.
  bool Interactable() const;

  Engine::vec3 originalScale{0.0f};
  bool isPressed = false;
  Engine::Ref<Engine::Selectable> uiElement;
};

}  // namespace Quarrystead::UI
