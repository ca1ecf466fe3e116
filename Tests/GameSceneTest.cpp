// The game scene as the game builds it, run on the null renderer: what its
// start does, and an on-screen layout that fits every window.
#include "Engine/Input/Input.h"
#include "Engine/Render/NullRenderer.h"
#include "Engine/Input/ScriptedInputSource.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/Graphic.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Engine/World/StandardServices.h"
#include "Scenes/GameScene.h"
#include "Scripts/Ad/Ad.h"
#include "Scripts/BuildSystem/Slot.h"
#include "Scripts/UI/ItemButton.h"

#include "Engine/Core/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>

namespace {

struct GameWorld {
  explicit GameWorld(int width = 1280, int height = 720, bool phone = false,
                     Quarrystead::Scenes::GameSceneOptions options = {}) {
    input.SetSource(script);
    input.SetScreenSize(width, height);
    options.phone = phone;
    game = Quarrystead::Scenes::BuildGameScene(scene, options);
  }
  Engine::Scene scene{Engine::StandardServices};
  std::shared_ptr<Engine::ScriptedInputSource> script = std::make_shared<Engine::ScriptedInputSource>();
  Engine::Input& input = scene.input();
  Quarrystead::Scenes::GameScene game;
};

}  // namespace

// One selection, the inventory's own at start: a scene that selected too would
// fire the grid's event twice whenever slot 0 holds a block.
TEST(GameScene, TheStartSelectsSlotZeroOnce) {
  GameWorld w;
  ASSERT_TRUE(w.game.error.empty()) << w.game.error;
  auto& inventory = *w.game.inventory.inventory;
  auto& first = *inventory.quickSlots[0];
  EXPECT_NE(first.outline->color, first.selectedColor) << "nothing is selected before the start";
  first.isWeapon = false;
  first.SetBlockData(w.game.blocks.blockDatas[0]);
  int opened = 0;
  inventory.openInventoryEvents.AddListener([&opened] { ++opened; });
  w.scene.Step(2);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(first.outline->color, first.selectedColor);
  EXPECT_EQ(w.game.building.manager->currentBlockPrefab(), w.game.blocks.blockDatas[0]->blockPrefab);
}

namespace {

// The outermost objects that take pointer hits: the on-screen controls.
void Controls(Engine::GameObject& o, bool inside, std::vector<Engine::GameObject*>& out) {
  if (!o.activeInHierarchy()) return;
  bool hits = false;
  for (auto& c : o.components())
    if (auto* g = dynamic_cast<Engine::Graphic*>(c.get()); g && g->raycastTarget && g->isActiveAndEnabled()) hits = true;
  if (hits && !inside) out.push_back(&o);
  for (Engine::Transform* child : o.transform().children()) Controls(child->gameObject(), inside || hits, out);
}

std::vector<Engine::GameObject*> ScreenControls(Engine::Scene& scene) {
  std::vector<Engine::GameObject*> out;
  for (Engine::Canvas* c : Engine::Canvas::RootCanvases(scene)) Controls(c->gameObject(), false, out);
  return out;
}

bool Overlap(const Engine::Rect& a, const Engine::Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

// From a small window to a 4K screen, in both control schemes and both fly
// modes: every control is on the screen, none covers another, and a control
// keeps its size relative to the screen's shorter side. Resizing the window
// lays everything out again.
TEST(GameScene, TheControlsFitEveryWindowWithoutOverlapping) {
  struct Size {
    int width, height;
  };
  const Size sizes[] = {{640, 400}, {800, 600}, {1024, 768}, {1280, 720}, {1366, 768},
                        {1920, 1080}, {2560, 1440}, {3840, 2160}};
  for (const bool phone : {false, true}) {
    GameWorld w(1280, 720, phone);
    ASSERT_TRUE(w.game.error.empty());
    w.scene.Step(2);
    for (const bool flying : {false, true}) {
      if (w.game.player.controller->isFlying() != flying) w.game.player.controller->ToggleFlyMode();
      for (const Size& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.width << "x" << s.height << (phone ? " phone" : " desktop")
                                        << (flying ? " flying" : ""));
        w.input.SetScreenSize(s.width, s.height);  // as a resize would
        w.scene.Step(1);
        Engine::NullRenderer renderer;
        ASSERT_TRUE(renderer.Render(w.scene));
        EXPECT_GT(renderer.stats().uiQuads, 0u) << "the controls and their captions are drawn";
        const auto controls = ScreenControls(w.scene);
        // Six slots, fire, fly, and jump or rise and sink, the build menu's and the
        // save button, pause; the phone's joystick.
        EXPECT_EQ(controls.size(), (flying ? 13u : 12u) + (phone ? 1u : 0u));
        EXPECT_EQ(w.game.player.stick->gameObject().activeInHierarchy(), phone) << "the joystick is the phone's";
        const Engine::Rect screen{0, 0, float(s.width), float(s.height)};
        for (std::size_t i = 0; i < controls.size(); ++i) {
          const Engine::Rect a = controls[i]->GetComponent<Engine::RectTransform>()->screenRect();
          EXPECT_GE(a.x, screen.x) << controls[i]->name();
          EXPECT_GE(a.y, screen.y) << controls[i]->name();
          EXPECT_LE(a.x + a.width, screen.width + 0.01f) << controls[i]->name();
          EXPECT_LE(a.y + a.height, screen.height + 0.01f) << controls[i]->name();
          for (std::size_t j = i + 1; j < controls.size(); ++j) {
            const Engine::Rect b = controls[j]->GetComponent<Engine::RectTransform>()->screenRect();
            EXPECT_FALSE(Overlap(a, b)) << controls[i]->name() << " and " << controls[j]->name();
          }
        }
        // Captions grow and shrink with their controls.
        auto caption = w.game.player.flyToggle->gameObject().GetComponentInChildren<Engine::Text>();
        ASSERT_TRUE(caption);
        EXPECT_EQ(caption->pixelSize(), std::lround(caption->fontSize * std::min(s.width, s.height) / 720.0f));
        // A quick slot keeps its share of the shorter side at every size.
        const Engine::Rect slot = w.game.inventory.slots[0]->GetComponent<Engine::RectTransform>()->screenRect();
        EXPECT_NEAR(slot.height / float(std::min(s.width, s.height)), 64.0f / 720.0f, 1e-3f);
      }
    }
  }
}

// Desktop ways around the grid: a number key opens it from an empty slot, the
// same key or Escape closes it, the mouse over an entry shows the kind's name,
// and every quick slot shows its key.
TEST(GameScene, TheGridClosesWithItsKeyOrEscapeAndNamesTheEntryUnderTheMouse) {
  GameWorld w;
  w.scene.Step(2);
  auto& panel = *w.game.inventory.panel;
  auto key = [&](Engine::KeyCode k) {
    w.script->TapKey(w.script->frame(), k);
    w.scene.Step(3);
  };
  struct Step {
    Engine::KeyCode key;
    bool open;
  };
  const Step steps[] = {{Engine::KeyCode::Alpha3, true},  {Engine::KeyCode::Alpha3, false},
                        {Engine::KeyCode::Alpha3, true},  {Engine::KeyCode::Escape, false},
                        {Engine::KeyCode::Alpha2, true},  {Engine::KeyCode::Alpha4, true},
                        {Engine::KeyCode::Alpha4, false}};
  for (const Step& s : steps) {
    key(s.key);
    EXPECT_EQ(panel.activeSelf(), s.open) << static_cast<int>(s.key);
  }

  key(Engine::KeyCode::Alpha2);
  ASSERT_TRUE(panel.activeSelf());
  auto entries = w.game.inventory.content->transform().children();
  ASSERT_GE(entries.size(), 2u);
  auto nameOf = [](Engine::Transform* entry) -> Engine::GameObject& {
    return entry->gameObject().GetComponent<Quarrystead::UI::ItemButton>()->nameLabel->gameObject().transform().parent()->gameObject();
  };
  for (std::size_t hovered : {0u, 1u}) {
    const Engine::Rect r = entries[hovered]->gameObject().GetComponent<Engine::RectTransform>()->screenRect();
    w.script->MoveMouse(w.script->frame(), r.center());
    w.scene.Step(2);
    for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(nameOf(entries[i]).activeSelf(), i == hovered) << i;
    EXPECT_EQ(entries[hovered]->gameObject().GetComponent<Quarrystead::UI::ItemButton>()->nameLabel->text,
              w.game.kinds[hovered].name);
  }

  for (std::size_t i = 0; i < w.game.inventory.slots.size(); ++i) {
    std::string shown;
    for (Engine::Transform* child : w.game.inventory.slots[i]->transform().children())
      if (child->gameObject().name() == "Key") shown = child->gameObject().GetComponentInChildren<Engine::Text>()->text;
    EXPECT_EQ(shown, std::to_string(i + 1));
  }
}

// F3 shows the figures, F1 the controls, F12 writes a picture named by date and
// time into the pictures folder and says so for two seconds.
TEST(GameScene, DesktopKeysShowTheOverlayAndTheControlsAndTakeScreenshots) {
  GameWorld w;
  w.scene.Step(2);
  auto& hud = w.game.desktop;
  auto key = [&](Engine::KeyCode k) {
    w.script->TapKey(w.script->frame(), k);
    w.scene.Step(2);
  };
  EXPECT_FALSE(hud.overlay->gameObject().activeSelf());
  key(Engine::KeyCode::F3);
  ASSERT_TRUE(hud.overlay->gameObject().activeSelf());
  w.scene.Step(70);
  const std::string figures = hud.overlay->text->text;
  for (const char* part : {"60 fps", "16.7 ms average", "16.7 ms worst", "position 0.50, 2.", "facing yaw 0.0",
                           "blocks 0 standing, 0 loose", "bodies ", "draw calls"})
    EXPECT_NE(figures.find(part), std::string::npos) << part << " in\n" << figures;
  key(Engine::KeyCode::F3);
  EXPECT_FALSE(hud.overlay->gameObject().activeSelf());

  key(Engine::KeyCode::F1);
  EXPECT_TRUE(hud.help->activeSelf());
  key(Engine::KeyCode::Escape);
  EXPECT_FALSE(hud.help->activeSelf());

  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "quarry-shots-test";
  std::filesystem::remove_all(dir);
  hud.screenshots->folder = dir;
  std::vector<std::string> asked;
  bool drawable = true;
  hud.screenshots->capture = [&](const std::string& path) {
    asked.push_back(path);
    if (drawable) std::ofstream(path) << "png";
    return drawable;
  };
  Engine::LogCapture log;
  key(Engine::KeyCode::F12);
  key(Engine::KeyCode::F12);  // twice in a second: two files all the same
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_NE(asked[0], asked[1]);
  for (const auto& path : asked) {
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::path(path).extension(), ".png");
    EXPECT_EQ(log.Count("Screenshot saved to " + path), 1);
  }
  auto& message = *hud.screenshots->messagePanel;
  EXPECT_TRUE(message.activeSelf());
  EXPECT_EQ(hud.screenshots->message->text, "Screenshot saved to " + asked[1]);
  w.scene.Step(100);  // 1.7 s after the second
  EXPECT_TRUE(message.activeSelf());
  w.scene.Step(25);
  EXPECT_FALSE(message.activeSelf()) << "two seconds, then gone";
  drawable = false;
  key(Engine::KeyCode::F12);
  EXPECT_EQ(hud.screenshots->message->text, "Screenshot not saved");
  EXPECT_EQ(log.Texts(Engine::LogLevel::Warning).size(), 1u);
  std::filesystem::remove_all(dir);
}

// The settings page's mouse look: choosing captured turns the view with every
// mouse movement, shows the crosshair and holds the cursor once the pause menu
// is closed (never while it is up); choosing drag again gives all that back.
TEST(GameScene, TheMouseLookRowSwitchesTheLookTheCrosshairAndTheHeldCursor) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "quarry-scene-mouselook";
  std::filesystem::remove_all(dir);
  Quarrystead::Scenes::GameSceneOptions options;
  options.panels.settingsPath = (dir / "settings.json").string();
  GameWorld w(1280, 720, false, options);
  ASSERT_TRUE(w.game.error.empty());
  auto& cursor = *w.game.panels.cursor;
  std::vector<bool> holds;  // what the window was asked
  cursor.hold = [&holds](bool on) {
    holds.push_back(on);
    return on;
  };
  auto& controller = *w.game.player.controller;
  auto click = [&](const std::string& name) {
    auto object = w.scene.Find(name);
    ASSERT_TRUE(object) << name;
    const Engine::vec2 centre = object->GetComponent<Engine::RectTransform>()->screenRect().center();
    w.script->PressFinger(w.script->frame(), 0, centre);
    w.script->ReleaseFinger(w.script->frame() + 1, 0, centre);
    w.scene.Step(3);
  };
  // Whether a mouse movement with no button down turns the view.
  auto turnsFreely = [&] {
    const float before = controller.transform().eulerAngles().y;
    w.script->MoveMouseBy(w.script->frame(), {40, 0});
    w.scene.Step(2);
    return std::abs(controller.transform().eulerAngles().y - before) > 1.0f;
  };
  w.scene.Step(2);
  EXPECT_FALSE(turnsFreely());
  EXPECT_FALSE(w.game.desktop.crosshair->activeSelf());
  for (const bool captured : {true, false}) {
    SCOPED_TRACE(captured ? "captured" : "drag");
    click("PauseButton");
    click("SettingsButton");
    click("MouseLookButton");
    EXPECT_EQ(cursor.captured, captured);
    EXPECT_FALSE(cursor.held()) << "the pause menu is chosen with a free cursor";
    EXPECT_FALSE(w.game.desktop.crosshair->activeSelf()) << "nor aimed with the crosshair";
    click("ResumeButton");
    EXPECT_EQ(cursor.held(), captured);
    EXPECT_EQ(w.game.desktop.crosshair->activeSelf(), captured);
    EXPECT_EQ(turnsFreely(), captured);
    EXPECT_NE(w.game.desktop.controlsText->text.find(captured ? "crosshair" : "drag"), std::string::npos);
  }
  EXPECT_EQ(holds, (std::vector<bool>{true, false}));
  std::filesystem::remove_all(dir);
}

// With captured saved, the cursor is held only while the player plays: every
// panel or mode worked with a pointer frees it (and leaves the view to drags,
// without the crosshair), and going back to the game holds it again. The
// phone scheme keeps drag look whatever is saved.
TEST(GameScene, TheCapturedLookHoldsOnlyWhileThePlayerPlays) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "quarry-scene-capturedstates";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "settings.json") << R"({"mouseLook": "captured"})";
  Quarrystead::Scenes::GameSceneOptions options;
  options.panels.settingsPath = (dir / "settings.json").string();
  GameWorld w(1280, 720, false, options);
  ASSERT_TRUE(w.game.error.empty()) << w.game.error;
  auto& cursor = *w.game.panels.cursor;
  int asked = 0;
  cursor.hold = [&asked](bool on) {
    ++asked;
    return on;
  };
  auto& panels = *w.game.panels.manager;
  auto& construction = *w.game.blueprints.construction;
  auto& saver = *w.game.blueprints.saver;
  // A block in front of the eye, for the save panel to take.
  auto& builder = *w.game.building.manager;
  builder.SetBlockPrefab(*w.game.Kind("Stone"));
  builder.TryPlaceBlock({1, 1, 3});
  w.game.player.controller->PutAt({1, 1, -1});
  w.game.player.controller->SetView(0, 10);
  // An interstitial loaded for the ad row.
  Quarrystead::Ad::Ad::RequestInterstitial();
  w.scene.Step(90);
  ASSERT_TRUE(Quarrystead::Ad::Ad::InterstitialReady());

  struct Case {
    const char* state;
    std::function<void()> enter, leave;
  };
  auto panel = [&panels](const char* name) {
    return Case{name, [&panels, name] { panels.OpenPanel(name); }, [&panels, name] { panels.ClosePanel(name); }};
  };
  const Case cases[] = {
      panel("Pause"),
      panel("BuildMenu"),
      panel("Inventory"),
      {"building mode", [&] { construction.StartBuilding(0); }, [&] { construction.CancelBuild(); }},
      {"save panel", [&] { saver.OpenSavePanel(); }, [&] { saver.CancelSave(); }},
      {"ad", [] { Quarrystead::Ad::Ad::ShowInterstitial(false); },
       [&] { ASSERT_TRUE(w.game.ads.mediation && w.game.ads.mediation->Close()); }},
  };
  auto inForce = [&](bool on) {
    EXPECT_EQ(cursor.engaged(), on);
    EXPECT_EQ(cursor.held(), on);
    EXPECT_EQ(w.game.player.controller->lookWithoutButton, on);
    EXPECT_EQ(w.game.desktop.crosshair->activeSelf(), on);
  };
  w.scene.Step(2);
  inForce(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    c.enter();
    w.scene.Step(2);
    inForce(false);
    c.leave();
    w.scene.Step(2);
    inForce(true);
  }
  EXPECT_TRUE(saver.isOpen() == false && !construction.isBuildingMode());
  EXPECT_EQ(asked, 1 + 2 * int(std::size(cases))) << "one request a change, none a frame";

  GameWorld phone(1280, 720, true, options);
  phone.game.panels.cursor->hold = [&asked](bool on) {
    ++asked;
    return on;
  };
  phone.scene.Step(2);
  EXPECT_FALSE(phone.game.panels.cursor->engaged());
  EXPECT_FALSE(phone.game.player.controller->lookWithoutButton);
  EXPECT_FALSE(phone.game.desktop.crosshair->activeSelf()) << "the phone scheme shows no crosshair";
  EXPECT_NE(phone.game.desktop.controlsText->text.find("drag"), std::string::npos);
  EXPECT_EQ(asked, 1 + 2 * int(std::size(cases))) << "the phone's cursor is never held";
  std::filesystem::remove_all(dir);
}
