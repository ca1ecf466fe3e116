// The player in the game scene: the body with its capsule mover, footsteps and
// controller, the eye camera, the on-screen controls, and the no-internet panel.
#pragma once

#include "Engine/Core/Scene.h"
#include "Engine/Render/Camera.h"
#include "Scripts/Controller/PlayerController.h"
#include "Scripts/SoundObject.h"

#include <optional>

namespace Quarrystead::Scenes {

struct PlayerRig {
  Engine::Ref<Controller::PlayerController> player;
  Engine::Ref<Engine::Camera> camera;
};

// `phone` forces the phone control scheme (headless runs); empty asks the window.
PlayerRig BuildPlayer(Engine::Scene& scene, Engine::vec3 feet, SoundObjectRef footsteps,
                      std::optional<bool> phone);

}  // namespace Quarrystead::Scenes
