// Player body, eye and controls, with the values the game plays with.
#include "Scenes/PlayerBuilder.h"

#include "Scenes/HudParts.h"

#include "Engine/Audio/AudioListener.h"
#include "Engine/Physics/Layers.h"
#include "Engine/Platform/Application.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Scripts/Controller/FallRescue.h"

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
  // HudPicture puts the coloured image on the rectangle HudRect made, so callers below can fetch
  // an Engine::Image from the result.
  auto rt = HudRect(scene, name, parent, anchor, size, position);
  HudPicture(*rt, color);
  return rt;
}

Ref<Engine::Button> MakeButton(Engine::Scene& scene, const std::string& name, RectTransform* parent,
                               vec2 size, vec2 position, const std::string& text) {
  // The anchor is fixed at the parent's bottom right corner (1, 0), so a negative x moves the
  // button inwards and a positive y lifts it.
  return HudButton(scene, name, parent, vec2(1, 0), size, position, text, 22);
}

}  // namespace

// Builds in order of need: the body, the eye as its child, the controls, then the controller,
// which takes references to pieces of each. The returned parts carry what a later builder asks
// for, such as the controller, camera and phone flag in PanelHolder.
PlayerParts BuildPlayer(Engine::Scene& scene, const PlayerOptions& options) {
  PlayerParts parts;
  auto body = scene.CreateGameObject("Player");
  // The eye rides on this body, so a ray cast from it could meet the player first; this layer lets
  // rays that honour it pass through.
  body->SetLayer(Engine::kIgnoreRaycastLayer);
  body->transform().SetPosition(options.feet);
  parts.mover = body->AddComponent<Engine::CharacterController>();
  // Lifting the capsule's centre by 1 keeps the body's origin at the feet, which is what
  // options.feet positions.
  parts.mover->SetCenter(vec3(0, 1, 0));
  parts.steps = body->AddComponent<CreateSound>();
  parts.steps->sound = options.footsteps;

  auto eye = scene.CreateGameObject("MainCamera", &body->transform());
  eye->SetTag("MainCamera");
  // Measured from the feet: with the default start at y 0.5 the eye begins at 0.5 + 1.6 = 2.1.
  eye->transform().SetLocalPosition(vec3(0, 1.6f, 0));
  parts.camera = eye->AddComponent<Engine::Camera>();
  parts.camera->isMain = true;
  // A starting value only: the settings in PanelsBuilder.cpp write their own field of view to the
  // camera they are given.
  parts.camera->fieldOfView = 65.0f;
  eye->AddComponent<Engine::AudioListener>();

  // On-screen controls: the joystick on the left, jump and flying on the right.
  parts.controls = HudCanvas(scene, "Controls");
  auto root = parts.controls->rectTransform();
  auto pad = Panel(scene, "Joystick", root.Get(), vec2(0, 0), vec2(200, 200), vec2(40, 40), kHudPanel);
  parts.stick = pad->gameObject().AddComponent<Engine::Joystick>();
  auto knob = Panel(scene, "JoystickHandle", pad.Get(), vec2(0.5f), vec2(80, 80), vec2(0),
                    {0.9f, 0.92f, 0.95f, 0.6f});
  // The knob lies over the pad, so it must let touches through to the pad, which carries the
  // Joystick.
  knob->GetComponent<Engine::Image>()->raycastTarget = false;
  parts.stick->handle = knob;
  // The joystick belongs to the phone scheme; on desktop the keys walk.
  const Engine::Application* app = Engine::Application::Current();
  // A forced choice wins even against the platform: false on a mobile device gives false. With no
  // choice and no running application the result is the desktop scheme.
  const bool phone = options.phone ? *options.phone : (app != nullptr && app->isMobilePlatform());
  // Only the pad is hidden on desktop; the stick still exists and is still handed to the
  // controller below.
  pad->gameObject().SetActive(phone);
  parts.phone = phone;

  parts.jump = MakeButton(scene, "JumpButton", root.Get(), vec2(120, 120), vec2(-40, 40), "Jump");
  auto fly = MakeButton(scene, "FlyModeButton", root.Get(), vec2(120, 56), vec2(-40, 180), "Fly");
  parts.flyToggle = fly;
  auto on = Panel(scene, "FlyModeEnableCheck", fly->GetComponent<RectTransform>().Get(), vec2(0, 0.5f),
                  vec2(14, 14), vec2(10, -7), {0.35f, 0.9f, 0.4f, 1});
  auto off = Panel(scene, "FlyModeDisableCheck", fly->GetComponent<RectTransform>().Get(),
                   vec2(0, 0.5f), vec2(14, 14), vec2(10, -7), {0.55f, 0.55f, 0.6f, 1});
  // Both marks sit on the fly button, so neither may catch a press meant for it.
  on->GetComponent<Engine::Image>()->raycastTarget = false;
  off->GetComponent<Engine::Image>()->raycastTarget = false;
  // The two marks share one spot, so just one should show at a time; the player starts on foot,
  // with the grey one.
  on->gameObject().SetActive(false);
  parts.flyOn = on->gameObject().Self();
  parts.flyOff = off->gameObject().Self();
  // Flying hides the jump button: rising and sinking take its place, so the
  // right column stays clear of the quick slots on narrow (4:3) windows too.
  auto up = MakeButton(scene, "FlyUpButton", root.Get(), vec2(120, 56), vec2(-40, 104), "Up");
  // Up and Down are 56 high and 64 apart, so together they span 64 + 56 = 120, the height of the
  // jump button they replace.
  auto down = MakeButton(scene, "FlyDownButton", root.Get(), vec2(120, 56), vec2(-40, 40), "Down");
  parts.flyUp = up->gameObject().AddComponent<UI::PressedButton>();
  parts.flyDown = down->gameObject().AddComponent<UI::PressedButton>();
  // Flying by keyboard on desktop: F toggles, E and Q rise and sink.
  for (auto [control, key] : {std::pair{&fly->gameObject(), Engine::KeyCode::F},
                              std::pair{&up->gameObject(), Engine::KeyCode::E},
                              std::pair{&down->gameObject(), Engine::KeyCode::Q}})
    HudKey(*control, key);
  // Matches the start on foot: the flying buttons are hidden while jump shows.
  up->gameObject().SetActive(false);
  down->gameObject().SetActive(false);

  auto p = body->AddComponent<Controller::PlayerController>();
  p->cameraTransform = eye;
  p->characterController = parts.mover;
  p->walkSound = parts.steps;
  p->moveSpeed = 5.0f;
  p->jumpHeight = 2.0f;
  // Negative because y points up, as the eye's +1.6 shows.
  p->gravity = -9.81f;
  p->moveJoystick = parts.stick;
  p->jumpButton = parts.jump;
  p->toggleFlyModeButton = parts.flyToggle;
  p->flyUpButton = parts.flyUp;
  p->flyDownButton = parts.flyDown;
  p->flyModeEnableCheck = parts.flyOn;
  p->flyModeDisableCheck = parts.flyOff;
  // Passes on a forced scheme only; when the option is empty, platformOverride keeps its own
  // default.
  if (options.phone)
    p->platformOverride = *options.phone ? Engine::PlatformKind::Phone : Engine::PlatformKind::Desktop;
  parts.controller = p;

  // A fall far below the ground ends back at the start, with a word on screen.
  auto notices = scene.CreateGameObject("NoticeCanvas")->AddComponent<Engine::Canvas>();
  // Below the pause canvas, which PanelsBuilder.cpp puts at 60, so an open pause menu covers the
  // notice.
  notices->sortingOrder = 50;
  auto notice = HudRect(scene, "FellNotice", notices->rectTransform().Get(), vec2(0.5f, 0.75f),
                        vec2(520, 60), vec2(0));
  HudPicture(*notice, kHudPanel, false);
  HudCaption(scene, notice.Get(), "You fell off the world: back to the start", 26);
  notice->gameObject().SetActive(false);
  parts.rescue = body->AddComponent<Controller::FallRescue>();
  // The rescue works on the controller, so it is set up after it.
  parts.rescue->player = p;
  parts.rescue->notice = notice->gameObject().Self();
  return parts;
}

}  // namespace Quarrystead::Scenes
