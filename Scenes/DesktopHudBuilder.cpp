// The desktop extras, on a canvas of their own above the game's controls.
#include "Scenes/DesktopHudBuilder.h"

#include "Scenes/HudParts.h"

#include "Engine/UI/CloseOnKeys.h"
#include "Engine/UI/KeyToggle.h"
#include "Engine/UI/Text.h"

namespace Quarrystead::Scenes {

using Engine::vec2;

namespace {

// Makes a white text that fills its parent except for a margin of `inset` on every side.
Engine::Ref<Engine::Text> PlainText(Engine::Scene& scene, const std::string& name, Engine::RectTransform* parent,
                                    int size, Engine::TextAnchor alignment, vec2 inset) {
  auto rt = Engine::RectTransform::Create(scene, name, parent);
  // With stretched anchors the size is relative to the parent, hence minus twice the inset: (10,
  // 8) inside the 560 by 84 stats panel leaves 540 by 68 for the text.
  rt->Set(vec2(0), vec2(1), vec2(0.5f), -2.0f * inset);
  auto t = rt->gameObject().AddComponent<Engine::Text>();
  t->fontSize = size;
  t->alignment = alignment;
  t->color = {1, 1, 1, 0.95f};
  // The text takes no pointer hits, so it does not block clicks meant for the game.
  t->raycastTarget = false;
  return t;
}

}  // namespace

// Both results are string literals, so the pointer stays valid for the whole run. The two pages
// differ only in how to look and where a click places; a change to any other line has to be made
// in both. The figures are plain text too: the reach of 12 units repeats
// BuildingOptions::maxPlacementDistance and does not follow it.
const char* ControlsText(bool capturedMouse) {
  return capturedMouse
             ? "Move  W A S D        Jump  Space        Look  move the mouse\n"
               "Place  a click (under 0.2 s) at the crosshair        Break  hold on a block for 1 s\n"
               "Reach  12 units        Fire  hold the right button (slot 1 is the gun)\n"
               "Quick slots  keys 1-6 or the wheel; an empty slot, or its key again, opens the grid\n"
               "Fly  F, then E rises and Q sinks\n"
               "F1 this page   F3 stats   F11 full screen   F12 screenshot   Esc pause menu   I grid   B build"
             : "Move  W A S D        Jump  Space        Look  hold the left button and drag\n"
               "Place  a click (under 0.2 s)        Break  hold on a block for 1 s\n"
               "Reach  12 units        Fire  hold the right button (slot 1 is the gun)\n"
               "Quick slots  keys 1-6 or the wheel; an empty slot, or its key again, opens the grid\n"
               "Fly  F, then E rises and Q sinks\n"
               "F1 this page   F3 stats   F11 full screen   F12 screenshot   Esc pause menu   I grid   B build";
}

DesktopHudParts BuildDesktopHud(Engine::Scene& scene) {
  DesktopHudParts parts;
  parts.canvas = HudCanvas(scene, "DesktopHud", 50);
  auto root = parts.canvas->rectTransform();

  // F3: the figures in the top left corner.
  auto stats = HudRect(scene, "StatsOverlay", root.Get(), vec2(0, 1), vec2(560, 84), vec2(12, -12));
  HudPicture(*stats, {0.02f, 0.03f, 0.05f, 0.7f}, false);
  parts.overlay = stats->gameObject().AddComponent<UI::StatsOverlay>();
  parts.overlay->text = PlainText(scene, "StatsText", stats.Get(), 15, Engine::TextAnchor::UpperLeft, vec2(10, 8));
  stats->gameObject().SetActive(false);
  // The toggle sits on the canvas and not on the panel it switches, so the key does not depend on
  // an object that starts out hidden.
  auto f3 = parts.canvas->gameObject().AddComponent<Engine::KeyToggle>();
  f3->key = Engine::KeyCode::F3;
  f3->target = stats->gameObject().Self();

  // F12: the picture and, for two seconds, where it went.
  auto said = HudRect(scene, "ScreenshotMessage", root.Get(), vec2(0.5f, 1), vec2(900, 34), vec2(0, -12));
  HudPicture(*said, {0.02f, 0.03f, 0.05f, 0.7f}, false);
  // This one is on the canvas for the same reason: its message panel is hidden until there is
  // something to say.
  parts.screenshots = parts.canvas->gameObject().AddComponent<UI::ScreenshotKey>();
  parts.screenshots->message = PlainText(scene, "ScreenshotText", said.Get(), 16, Engine::TextAnchor::MiddleCenter,
                                         vec2(8, 0));
  parts.screenshots->messagePanel = said->gameObject().Self();
  said->gameObject().SetActive(false);

  // F1: the controls over the game.
  auto help = HudRect(scene, "ControlsHelp", root.Get(), vec2(0.5f), vec2(860, 150), vec2(0, 60));
  HudPicture(*help, {0.02f, 0.03f, 0.05f, 0.85f}, false);
  // The page is empty at this point; ShowMouseLook at the end of this function writes its first
  // text.
  parts.controlsText = PlainText(scene, "ControlsText", help.Get(), 18, Engine::TextAnchor::UpperLeft, vec2(22, 18));
  // Closing belongs to the page itself, as there is nothing to close while it is hidden; opening
  // is left to the F1 toggle on the canvas.
  help->gameObject().AddComponent<Engine::CloseOnKeys>();  // Escape
  help->gameObject().SetActive(false);
  parts.help = help->gameObject().Self();
  auto f1 = parts.canvas->gameObject().AddComponent<Engine::KeyToggle>();
  f1->key = Engine::KeyCode::F1;
  f1->target = parts.help;

  // The captured look aims at the screen centre: a cross marks it while that
  // look is in force (the cursor hold shows it).
  auto cross = HudRect(scene, "AimCross", root.Get(), vec2(0.5f), vec2(22), vec2(0));
  // A flat bar of 22 by 2 and an upright one of 2 by 22 share the centre and form the cross. Both
  // are children of one object, so showing or hiding that object is enough.
  for (vec2 size : {vec2(22, 2), vec2(2, 22)})
    HudPicture(*HudRect(scene, "AimBar", cross.Get(), vec2(0.5f), size, vec2(0)), {1, 1, 1, 0.9f}, false);
  cross->gameObject().SetActive(false);
  parts.crosshair = cross->gameObject().Self();
  // The page starts with the drag-to-look text; whoever turns the captured look on calls this
  // again with true.
  ShowMouseLook(parts, false);
  return parts;
}

// Only the text changes here, and parts without a controls text are left alone, so a default
// DesktopHudParts is accepted.
void ShowMouseLook(const DesktopHudParts& parts, bool capturedMouse) {
  if (parts.controlsText) parts.controlsText->text = ControlsText(capturedMouse);
}

}  // namespace Quarrystead::Scenes
