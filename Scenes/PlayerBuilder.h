// The player in the game scene: the body with its capsule mover, footsteps and
// controller, the eye camera, and the on-screen controls (joystick, jump, flying).
#pragma once

#include "Engine/Core/Scene.h"
#include "Engine/Physics/CharacterController.h"
#include "Engine/Render/Camera.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/Joystick.h"
#include "Scripts/Controller/FallRescue.h"
#include "Scripts/Controller/PlayerController.h"
#include "Scripts/Controller/PressedButton.h"
#include "Scripts/CreateSound.h"
#include "Scripts/SoundObject.h"

#include <optional>

namespace Quarrystead::Scenes {

struct PlayerParts {
  Engine::Ref<Controller::PlayerController> controller;
  Engine::Ref<Engine::CharacterController> mover;
  Engine::Ref<Engine::Camera> camera;  // the eye
  Engine::Ref<CreateSound> steps;
  Engine::Ref<Engine::Canvas> controls;  // the on-screen controls' canvas
  Engine::Ref<Engine::Joystick> stick;
  Engine::Ref<Engine::Button> jump, flyToggle;
  Engine::Ref<UI::PressedButton> flyUp, flyDown;
  Engine::Ref<Engine::GameObject> flyOn, flyOff;  // the fly toggle's two marks
  Engine::Ref<Controller::FallRescue> rescue;      // brings a fall far below the ground back
  bool phone = false;                              // the phone control scheme is in use
};

struct PlayerOptions {
  Engine::vec3 feet{0.5f, 0.5f, -5.0f};
  SoundObjectRef footsteps;
  // Forces the phone control scheme on or off; empty asks the window.
  std::optional<bool> phone;
};

PlayerParts BuildPlayer(Engine::Scene& scene, const PlayerOptions& options);

}  // namespace Quarrystead::Scenes
