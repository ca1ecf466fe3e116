// Selectable: the base of the controls a pointer works (Button, Toggle): the
// interactable flag, whether a pointer holds it, and the tint of its graphic.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Core/Event.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Ref.h"
#include "Engine/Math/Math.h"
#include "Engine/UI/PointerEvents.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace Engine {

class Graphic;

class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
 public:
  // Multipliers of the graphic's own colour in each state.
  struct ColorBlock {
    vec4 normal{1.0f, 1.0f, 1.0f, 1.0f};
    vec4 pressed{0.78f, 0.78f, 0.78f, 1.0f};
    vec4 disabled{0.78f, 0.78f, 0.78f, 0.5f};
  };

  // Off, the control ignores pointers and its listeners are not called.
  bool interactable() const { return interactable_; }
  void SetInteractable(bool interactable);
  // Interactable, and active and enabled.
  bool IsInteractable() const;
  // A pointer went down on it while it was interactable and has not come up.
  bool isPressed() const { return !pressedBy_.empty(); }

  // The graphic the state tints; none means the Graphic on the same object.
  Ref<Graphic> targetGraphic;
  // Whether the state tints the graphic at all.
  bool colorTint = true;
  ColorBlock colors;
  // Call after changing `colors` or `targetGraphic` to show the state at once.
  void RefreshTint();

  void OnPointerDown(const PointerEventData& data) override;
  void OnPointerUp(const PointerEventData& data) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  Graphic* Target() const;

  bool interactable_ = true;
  std::vector<int> pressedBy_;  // pointer ids
  // What the tint last wrote, on which graphic, over which of its own colours.
  const Graphic* tinted_ = nullptr;
  vec4 baseColor_{1.0f};
  vec4 written_{1.0f};
};

}  // namespace Engine
