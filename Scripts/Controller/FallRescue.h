// Brings a player who fell far below the ground (off its edge, or through it)
// back to where they started, with a short notice on the screen.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Core/GameObject.h"
#include "Scripts/Controller/PlayerController.h"

namespace Quarrystead::Controller {

class FallRescue : public Engine::Component {
 public:
  Engine::Ref<PlayerController> player;
  Engine::Ref<Engine::GameObject> notice;  // shown for `noticeSeconds` after a rescue
  float groundHeight = 0.5f;  // the ground's surface
  float depth = 50.0f;        // how far under it a fall ends
  float noticeSeconds = 2.5f;

  int rescues() const { return rescues_; }

 protected:
  void Start() override;
  void Update() override;

 private:
  Engine::vec3 start_{0.0f};
  float noticeLeft_ = 0.0f;
  int rescues_ = 0;
};

}  // namespace Quarrystead::Controller
