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
  // The joystick's area: 200 pixels square around this point (its edge is a push of 1).
  static constexpr Engine::vec2 kStickCentre{200.0f, 200.0f};

  PlayerWorld() : PlayerWorld(Options{}) {}
  explicit PlayerWorld(Options o) {
    Quarrystead::InternetCheckerAccess::FreshRun();
    Engine::Reachability::SetOverride(o.network);
    input.AttachTo(scene());
    events.Attach();
    input.SetScreenSize(800, 600);

    auto body = scene().CreateGameObject("Player");
    body->transform().SetPosition(o.feet + Engine::vec3(0.0f, 0.02f, 0.0f));
    mover = body->AddComponent<Engine::CharacterController>();
    mover->SetCenter({0.0f, 1.0f, 0.0f});  // the object's position is the feet
    auto eye = scene().CreateGameObject("Main Camera", &body->transform());
    eye->transform().SetLocalPosition({0.0f, kEyeHeight, 0.0f});
    camera = eye->AddComponent<Engine::Camera>();
    camera->isMain = true;
    steps = body->AddComponent<CreateSound>();
    steps->sound = LongSound();

    auto canvas = scene().CreateGameObject("Canvas")->AddComponent<Engine::Canvas>();
    root = canvas->rectTransform();
    auto stickArea = Control("Joystick", kStickCentre, 200.0f);
    stick = stickArea->AddComponent<Engine::Joystick>();
    auto jumpObject = Control("JumpButton", {700, 100}, 80.0f);
    jump = jumpObject->AddComponent<Engine::Button>();
    auto flyToggle = Control("FlyModeButton", {700, 250}, 80.0f);
    flyModeButton = flyToggle->AddComponent<Engine::Button>();
    enableCheck = Indicator("FlyModeEnableCheck", flyToggle, false);
    disableCheck = Indicator("FlyModeDisableCheck", flyToggle, true);
    auto upObject = Control("FlyUpButton", {580, 250}, 80.0f);
    flyUp = upObject->AddComponent<PressedButton>();
    upObject->SetActive(false);
    auto downObject = Control("FlyDownButton", {580, 100}, 80.0f);
    flyDown = downObject->AddComponent<PressedButton>();
    downObject->SetActive(false);

    player = body->AddComponent<PlayerController>();
    player->platformOverride = o.mobile ? Engine::PlatformKind::Phone : Engine::PlatformKind::Desktop;
    player->cameraTransform = eye;
    player->characterController = mover;
    player->walkSound = steps;
    player->moveJoystick = stick;
    player->jumpButton = jump;
    player->toggleFlyModeButton = flyModeButton;
    player->flyUpButton = flyUp;
    player->flyDownButton = flyDown;
    player->flyModeEnableCheck = enableCheck;
    player->flyModeDisableCheck = disableCheck;

    if (o.withChecker) {
      panel = Control("NoInternetPanel", {400, 300}, 0.0f);
      panel->GetComponent<Engine::RectTransform>()->Set({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
      panel->SetActive(false);
      checker = scene().CreateGameObject("InternetChecker")->AddComponent<InternetChecker>();
      checker->noInternetPanel = panel;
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
    script->PressFinger(next(), finger, kStickCentre);
    script->MoveFinger(next() + 1, finger, kStickCentre + push * 100.0f);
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
  Engine::Input input{script};
  Engine::EventSystem events{blocks.scene};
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

 private:
  static SoundObjectRef LongSound() {
    auto r = std::make_shared<SoundObject>();
    r->sounds.push_back(
        Engine::AudioClip::FromSamples("step", 8000, 1, std::vector<float>(8000 * 60, 0.1f)));
    return r;
  }
  Engine::Ref<Engine::GameObject> Control(const std::string& name, Engine::vec2 centre, float size) {
    auto rt = Engine::RectTransform::Create(scene(), name, root.Get());
    rt->Set({0, 0}, {0, 0}, {0.5f, 0.5f}, {size, size}, centre);
    rt->gameObject().AddComponent<Engine::Image>();
    return rt->gameObject().Self();
  }
  Engine::Ref<Engine::GameObject> Indicator(const std::string& name,
                                            const Engine::Ref<Engine::GameObject>& parent, bool shown) {
    auto rt = Engine::RectTransform::Create(scene(), name,
                                            parent->GetComponent<Engine::RectTransform>().Get());
    rt->Set({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {30, 30});
    rt->gameObject().AddComponent<Engine::Image>()->raycastTarget = false;
    rt->gameObject().SetActive(shown);
    return rt->gameObject().Self();
  }
};

}  // namespace Testing
