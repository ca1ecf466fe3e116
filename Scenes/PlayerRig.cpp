// Player body, eye and controls, with the values the game plays with.
#include "Scenes/PlayerRig.h"

#include "Scenes/HudParts.h"

#include "Engine/Audio/AudioListener.h"
#include "Engine/Physics/CharacterController.h"
#include "Engine/Physics/Layers.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/Joystick.h"
#include "Engine/UI/KeyBinding.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Scripts/CreateSound.h"
#include "Scripts/InternetChecker.h"
#include "Scripts/UI/ButtonScale.h"

namespace Quarrystead::Scenes {

using Engine::Ref;
using Engine::RectTransform;
using Engine::vec2;
using Engine::vec3;
using Engine::vec4;

namespace {

// A coloured panel at a corner-anchored rectangle.
Ref<RectTransform> Panel(Engine::Scene& scene, const std::string& name, RectTransform* parent,
                         vec2 anchor, vec2 size, vec2 position, vec4 color) {
  // The order matters to MakeButton, which looks up the image that HudPicture adds to this
  // rectangle.
  auto rt = HudRect(scene, name, parent, anchor, size, position);
  HudPicture(*rt, color);
  return rt;
}

Ref<Engine::Button> MakeButton(Engine::Scene& scene, const std::string& name, RectTransform* parent,
                               vec2 size, vec2 position, const std::string& text) {
  // Every button made here hangs from the bottom right corner (1, 0) of its parent: x is negative
  // to move inwards, y positive to move up.
  auto rt = Panel(scene, name, parent, vec2(1, 0), size, position, kHudPanel);
  auto button = rt->gameObject().AddComponent<Engine::Button>();
  // The button's graphic is the background image Panel has just added, so the panel has to exist
  // before this lookup.
  button->targetGraphic = rt->GetComponent<Engine::Image>();
  rt->gameObject().AddComponent<UI::ButtonScale>();
  HudCaption(scene, rt.Get(), text, 22);
  return button;
}

}  // namespace

// Hands back only the camera and the controller. The other pieces stay local: they live in the
// scene, and the controller is given the ones it works with. An empty `phone` leaves the choice of
// platform to the controller's default.
PlayerRig BuildPlayer(Engine::Scene& scene, vec3 feet, SoundObjectRef footsteps,
                      std::optional<bool> phone) {
  PlayerRig rig;
  auto body = scene.CreateGameObject("Player");
  // Rays that honour this layer skip the player's own body, which would otherwise stand in the way
  // of rays cast from the eye.
  body->SetLayer(Engine::kIgnoreRaycastLayer);
  body->transform().SetPosition(feet);
  auto mover = body->AddComponent<Engine::CharacterController>();
  // The body's origin is at the feet, so the capsule's centre has to be raised above it, here by
  // 1.
  mover->SetCenter(vec3(0, 1, 0));
  auto steps = body->AddComponent<CreateSound>();
  // The parameter was taken by value and is not used again, so it can be moved from.
  steps->sound = std::move(footsteps);

  auto eye = scene.CreateGameObject("MainCamera", &body->transform());
  eye->SetTag("MainCamera");
  // Local to the body, so the eye follows it: feet at y 0.5 put the eye at 2.1.
  eye->transform().SetLocalPosition(vec3(0, 1.6f, 0));
  rig.camera = eye->AddComponent<Engine::Camera>();
  rig.camera->isMain = true;
  rig.camera->fieldOfView = 65.0f;
  eye->AddComponent<Engine::AudioListener>();

  // On-screen controls: the joystick on the left, jump and flying on the right.
  auto controls = scene.CreateGameObject("Controls")->AddComponent<Engine::Canvas>();
  auto root = controls->rectTransform();
  auto pad = Panel(scene, "Joystick", root.Get(), vec2(0, 0), vec2(200, 200), vec2(40, 40), kHudPanel);
  auto stick = pad->gameObject().AddComponent<Engine::Joystick>();
  auto knob = Panel(scene, "JoystickHandle", pad.Get(), vec2(0.5f), vec2(80, 80), vec2(0),
                    {0.9f, 0.92f, 0.95f, 0.6f});
  // Without this the knob could take the touch that should reach the Joystick on the pad beneath
  // it.
  knob->GetComponent<Engine::Image>()->raycastTarget = false;
  stick->handle = knob;

  auto jump = MakeButton(scene, "JumpButton", root.Get(), vec2(120, 120), vec2(-40, 40), "Jump");
  auto fly = MakeButton(scene, "FlyModeButton", root.Get(), vec2(120, 56), vec2(-40, 180), "Fly");
  auto on = Panel(scene, "FlyModeEnableCheck", fly->GetComponent<RectTransform>().Get(), vec2(0, 0.5f),
                  vec2(14, 14), vec2(10, -7), {0.35f, 0.9f, 0.4f, 1});
  auto off = Panel(scene, "FlyModeDisableCheck", fly->GetComponent<RectTransform>().Get(),
                   vec2(0, 0.5f), vec2(14, 14), vec2(10, -7), {0.55f, 0.55f, 0.6f, 1});
  // The marks are children of the fly button and lie on top of it; they must not catch its
  // presses.
  on->GetComponent<Engine::Image>()->raycastTarget = false;
  off->GetComponent<Engine::Image>()->raycastTarget = false;
  // Flying is off at the start, so of the two marks in the same place only the "disable" one is
  // left showing.
  on->gameObject().SetActive(false);
  // Rising and sinking get a column of their own, 140 further left than jump, so all three can
  // show without overlapping. The two are 70 high and 80 apart, which leaves a gap of 10.
  auto up = MakeButton(scene, "FlyUpButton", root.Get(), vec2(100, 70), vec2(-180, 120), "Up");
  auto down = MakeButton(scene, "FlyDownButton", root.Get(), vec2(100, 70), vec2(-180, 40), "Down");
  auto upPress = up->gameObject().AddComponent<UI::PressedButton>();
  auto downPress = down->gameObject().AddComponent<UI::PressedButton>();
  // Flying by keyboard on desktop: F toggles, E and Q rise and sink.
  for (auto [control, key] : {std::pair{&fly->gameObject(), Engine::KeyCode::F},
                              std::pair{&up->gameObject(), Engine::KeyCode::E},
                              std::pair{&down->gameObject(), Engine::KeyCode::Q}})
    control->AddComponent<Engine::KeyBinding>()->key = key;
  // Hidden until flying starts. The controller still gets their PressedButton components below, so
  // it holds references to objects that begin inactive.
  up->gameObject().SetActive(false);
  down->gameObject().SetActive(false);

  // Comes after the controls because it is wired to the finished pieces: eye, mover, footsteps,
  // stick, buttons and marks.
  auto p = body->AddComponent<Controller::PlayerController>();
  p->cameraTransform = eye;
  p->characterController = mover;
  p->walkSound = steps;
  p->moveSpeed = 5.0f;
  p->jumpHeight = 2.0f;
  // Signed, with y pointing up: a positive value would push the player off the ground.
  p->gravity = -9.81f;
  p->moveJoystick = stick;
  p->jumpButton = jump;
  p->toggleFlyModeButton = fly;
  p->flyUpButton = upPress;
  p->flyDownButton = downPress;
  p->flyModeEnableCheck = on->gameObject().Self();
  p->flyModeDisableCheck = off->gameObject().Self();
  // `phone` is used only here: true forces Phone, false forces Desktop, and empty leaves
  // platformOverride untouched.
  if (phone) p->platformOverride = *phone ? Engine::PlatformKind::Phone : Engine::PlatformKind::Desktop;
  rig.player = p;

  // The no-internet panel covers everything while no network is reachable.
  auto cover = scene.CreateGameObject("NoInternetCanvas")->AddComponent<Engine::Canvas>();
  // Canvases of a lower order stay beneath it, such as the pause menu's at 60.
  cover->sortingOrder = 100;
  auto panel = RectTransform::Create(scene, "NoInternetPanel", cover->rectTransform().Get());
  // Anchors at opposite corners (0 and 1) with no extra size stretch the panel over the whole
  // canvas, whatever the window's size; Panel above gives a fixed size instead.
  panel->Set(vec2(0), vec2(1), vec2(0.5f), vec2(0));
  panel->gameObject().AddComponent<Engine::Image>()->color = {0.04f, 0.05f, 0.08f, 0.92f};
  HudCaption(scene, panel.Get(), "No internet connection", 34);
  panel->gameObject().SetActive(false);
  // The checker sits on an object of its own, so hiding the panel does not deactivate the checker
  // along with it.
  auto watch = scene.CreateGameObject("InternetChecker")->AddComponent<InternetChecker>();
  watch->noInternetPanel = panel->gameObject().Self();
  return rig;
}

}  // namespace Quarrystead::Scenes
