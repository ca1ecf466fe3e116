// The player in a small block world for tests: body with mover and eye camera,
// the on-screen controls (joystick, jump, fly toggle with indicators, fly up and
// down), countable footsteps, and the connectivity watcher with its panel.
#pragma once

#include "Engine/Audio/AudioSource.h"
#include "Engine/Input/Input.h"
#include "Engine/Input/ScriptedInputSource.h"
#include "Engine/Physics/CharacterController.h"
#include "Engine/Render/Camera.h"
#include "Engine/Services/Reachability.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/EventSystem.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/Joystick.h"
#include "Engine/UI/RectTransform.h"
#include "Scripts/Controller/PlayerController.h"
#include "Scripts/Controller/PressedButton.h"
#include "Scripts/CreateSound.h"
#include "Scripts/InternetChecker.h"
#include "Scripts/UI/ButtonScale.h"
#include "Scenes/ConnectivityBuilder.h"
#include "Scenes/PlayerBuilder.h"
#include "Support/BlockWorld.h"

#include <memory>
#include <string>

namespace Quarrystead {

// Puts the connectivity flag back to its value at the start of a run.
struct InternetCheckerAccess {
  static void FreshRun() {
    InternetChecker::isInternetAvailable = false;
    InternetChecker::Instance = nullptr;
  }
};

}  // namespace Quarrystead

namespace Testing {

using Quarrystead::Controller::PlayerController;
using Quarrystead::UI::PressedButton;

class PlayerWorld {
 public:
  struct Options {
    bool mobile = true;
    Engine::NetworkReachability network = Engine::NetworkReachability::ReachableViaLocalAreaNetwork;
    // Where the feet start (on the ground: y 0.5).
    Engine::vec3 feet{0.0f, kGroundTop, 0.0f};
    // The watcher is made after the player, so in a frame the player reads
    // the flag the watcher left in the frame before.
    bool withChecker = true;
    // Frames run by the constructor (0: nothing has started yet).
    int settleFrames = 3;
  };

  static constexpr float kGroundTop = Quarrystead::Scenes::kGroundSurface;
  static constexpr float kDt = 1.0f / 60.0f;
  static constexpr float kEyeHeight = 1.6f;

  PlayerWorld() : PlayerWorld(Options{}) {}
  explicit PlayerWorld(Options o) {
    Quarrystead::InternetCheckerAccess::FreshRun();
    Engine::Reachability::SetOverride(o.network);
    input.SetSource(script);
    input.SetScreenSize(800, 600);

    // The game's player and controls, with footsteps long enough to count.
    const auto parts = Quarrystead::Scenes::BuildPlayer(
        scene(), {.feet = o.feet + Engine::vec3(0.0f, 0.02f, 0.0f), .footsteps = LongSound(), .phone = o.mobile});
    player = parts.controller;
    mover = parts.mover;
    camera = parts.camera;
    steps = parts.steps;
    root = parts.controls->rectTransform();
    stick = parts.stick;
    jump = parts.jump;
    flyModeButton = parts.flyToggle;
    flyUp = parts.flyUp;
    flyDown = parts.flyDown;
    enableCheck = parts.flyOn;
    disableCheck = parts.flyOff;
    stickCentre = At(stick->gameObject().Self());

    if (o.withChecker) {
      const auto connectivity = Quarrystead::Scenes::BuildConnectivity(scene());
      checker = connectivity.checker;
      panel = connectivity.panel;
    }
    Step(o.settleFrames);
  }

  ~PlayerWorld() { Engine::Reachability::ClearOverride(); }
  PlayerWorld(const PlayerWorld&) = delete;
  PlayerWorld& operator=(const PlayerWorld&) = delete;

  Engine::Scene& scene() { return blocks.scene; }
  void Step(int frames = 1) { scene().Step(frames, kDt); }
  // The next frame the script will serve.
  int next() const { return script->frame(); }

  Engine::vec3 feet() const { return player->transform().position(); }
  float yaw() const { return player->transform().eulerAngles().y; }
  // Footsteps played so far (the clip outlasts every test).
  std::size_t Footsteps() { return scene().FindObjectsOfType<Engine::AudioSource>().size(); }
  // A finger held on the joystick, pushed by `push` (each in -1..1).
  void HoldStick(int finger, Engine::vec2 push) {
    script->PressFinger(next(), finger, stickCentre);
    script->MoveFinger(next() + 1, finger, stickCentre + push * 100.0f);
    Step(2);
  }
  // Where a control's centre is on the screen.
  Engine::vec2 At(const Engine::Ref<Engine::GameObject>& control) {
    return control->GetComponent<Engine::RectTransform>()->screenRect().center();
  }
  // A tap on a control: down this frame, up the next.
  void Tap(const Engine::Ref<Engine::GameObject>& control, int finger = 5) {
    const Engine::vec2 p = At(control);
    script->PressFinger(next(), finger, p);
    script->ReleaseFinger(next() + 1, finger, p);
    Step(2);
  }

  // The same with the mouse: the left button down over it, up the next frame.
  void Click(const Engine::Ref<Engine::GameObject>& control) {
    script->MoveMouse(next(), At(control));
    script->MouseDown(next() + 1);
    script->MouseUp(next() + 2);
    Step(3);
  }

  BlockWorld blocks{false};
  std::shared_ptr<Engine::ScriptedInputSource> script =
      std::make_shared<Engine::ScriptedInputSource>();
  Engine::Input& input = blocks.scene.input();
  Engine::EventSystem& events = blocks.scene.events();
  Engine::Ref<Engine::RectTransform> root;
  Engine::Ref<Engine::CharacterController> mover;
  Engine::Ref<Engine::Camera> camera;
  Engine::Ref<CreateSound> steps;
  Engine::Ref<Engine::Joystick> stick;
  Engine::Ref<Engine::Button> jump, flyModeButton;
  Engine::Ref<PressedButton> flyUp, flyDown;
  Engine::Ref<Engine::GameObject> enableCheck, disableCheck, panel;
  Engine::Ref<PlayerController> player;
  Engine::Ref<InternetChecker> checker;
  // The joystick's centre on the screen (its area is 200 pixels square; its edge is a push of 1).
  Engine::vec2 stickCentre{0.0f};

 private:
  static SoundObjectRef LongSound() {
    auto r = std::make_shared<SoundObject>();
    r->sounds.push_back(
        Engine::AudioClip::FromSamples("step", 8000, 1, std::vector<float>(8000 * 60, 0.1f)));
    return r;
  }
};

}  // namespace Testing
