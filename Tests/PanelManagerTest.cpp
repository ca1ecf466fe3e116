// Named panels: the first match by exact name, reopening the open panel,
// switching between pausing and non-pausing panels, the key rules, and the
// build-menu event.
#include "Engine/Audio/AudioMixer.h"
#include "Engine/Core/Scene.h"
#include "Engine/Input/Input.h"
#include "Engine/Input/ScriptedInputSource.h"
#include "Engine/World/StandardServices.h"
#include "Scripts/UI/PanelManager.h"
#include "Support/AdWorld.h"

#include <gtest/gtest.h>

using Engine::KeyCode;
using Quarrystead::UI::PanelManager;

namespace {

// The fixture registers five hidden panels and counts how often the open events of each run. Tests
// drive the manager directly or through scripted key taps, then compare what is visible, what is
// tracked, and whether the game is paused.
struct Panels : ::testing::Test {
  Engine::Scene scene{Engine::StandardServices};
  std::shared_ptr<Engine::ScriptedInputSource> keys = std::make_shared<Engine::ScriptedInputSource>();
  // This reference is bound to the scene's own input, so scene has to be declared above it.
  Engine::Input& input = scene.input();
  Engine::Ref<PanelManager> manager;
  // Keyed by object name, since two panels share a panel name and would be counted as one.
  std::map<std::string, int> opened;  // open events by panel object

  void SetUp() override {
    input.SetSource(keys);
    manager = scene.CreateGameObject("PanelManager")->AddComponent<PanelManager>();
    // Two panels share the name "Inventory": only the first is ever reached by it.
    Add("Inventory", "InventoryA", KeyCode::I, false);
    Add("BuildMenu", "BuildMenuPanel", KeyCode::B, false);
    Add("Pause", "PausePanel", KeyCode::Escape, true);
    Add("Settings", "SettingsPanel", KeyCode::O, true);
    Add("Inventory", "InventoryB", KeyCode::J, false);
    // One frame passes here, so each test meets the manager after its first frame.
    scene.Step(1);
  }
  void Add(const std::string& name, const std::string& object, KeyCode key, bool pause) {
    auto o = scene.CreateGameObject(object);
    o->SetActive(false);
    Panel p{name, o->Self(), key, pause, Engine::Event<>()};
    // The listener holds its own copy of the object name, because the parameter is gone once Add
    // returns. It is added before the panel is moved into the list.
    p.openEvents->AddListener([this, object] { ++opened[object]; });
    manager->panels.push_back(std::move(p));
  }
  bool Shown(const std::string& object) {
    for (const Panel& p : manager->panels)
      if (p.panelObject->name() == object) return p.panelObject->activeSelf();
    // An object name that matches no panel gives false, just like a hidden panel.
    return false;
  }
  // Reports the object's name, not the panel's, so that InventoryA and InventoryB can be told
  // apart.
  std::string Tracked() { return manager->activePanel() ? manager->activePanel()->panelObject->name() : "none"; }
  // Clock and audio must agree. With one paused and the other not, Paused and Running are both
  // false, so they are not simply opposites.
  bool Paused() { return scene.time().timeScale == 0.0f && scene.audio().paused(); }
  bool Running() { return scene.time().timeScale == 1.0f && !scene.audio().paused(); }
  void Key(KeyCode k) {
    keys->TapKey(keys->frame(), k);
    scene.Step(2);  // down, then up again
  }
};

}  // namespace

TEST_F(Panels, NamesAreExactAndOnlyTheFirstOfTwoIsReached) {
  // A different case, a trailing space, an unknown name and an empty one: none may match a panel
  // or disturb the manager.
  for (const char* name : {"inventory", "Inventory ", "Nothing", ""}) {
    manager->OpenPanel(name);
    manager->ClosePanel(name);
  }
  EXPECT_EQ(Tracked(), "none");
  manager->OpenPanel("Inventory");
  EXPECT_TRUE(Shown("InventoryA"));
  EXPECT_FALSE(Shown("InventoryB"));
  manager->OpenPanel("Nothing");  // an unknown name leaves the tracked panel alone
  EXPECT_EQ(Tracked(), "InventoryA");
  Key(KeyCode::J);  // the second panel's key opens the first
  EXPECT_TRUE(Shown("InventoryA"));
  EXPECT_FALSE(Shown("InventoryB"));
  // One opening by name plus one by the J key, both counted for the first panel.
  EXPECT_EQ(opened["InventoryA"], 2);
}

TEST_F(Panels, OpeningTheOpenPanelShowsItAgainAndRunsItsEvents) {
  manager->OpenPanel("Pause");
  manager->OpenPanel("Pause");
  EXPECT_TRUE(Shown("PausePanel"));
  EXPECT_EQ(Tracked(), "PausePanel");
  EXPECT_EQ(opened["PausePanel"], 2);
  EXPECT_TRUE(Paused());
}

TEST_F(Panels, SwitchingPanelsSetsThePauseOfTheOneOpenedLast) {
  struct Step {
    const char* open;
    const char* tracked;
    bool paused;
  };
  const Step steps[] = {{"Pause", "PausePanel", true},       {"Settings", "SettingsPanel", true},
                        {"Inventory", "InventoryA", false},  {"Pause", "PausePanel", true},
                        {"BuildMenu", "BuildMenuPanel", false}};
  // Each step starts from the state the last one left, so the run covers pausing to pausing,
  // pausing to non-pausing and back again.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.open);
    manager->OpenPanel(s.open);
    EXPECT_EQ(Tracked(), s.tracked);
    EXPECT_EQ(Paused(), s.paused);
    EXPECT_EQ(Running(), !s.paused);
    int shown = 0;
    // Each visible panel adds 1, so a sum of 1 proves that the previous panel was hidden.
    for (const Panel& p : manager->panels) shown += p.panelObject->activeSelf();
    EXPECT_EQ(shown, 1);
  }
}

TEST_F(Panels, ClosingIsByNameAndAlwaysLiftsAPausingPanelsPause) {
  manager->OpenPanel("Inventory");
  // Indexes follow the order of the Add calls in SetUp: 1 is BuildMenu and 2 is Pause.
  manager->panels[2].panelObject->SetActive(true);  // shown without the manager
  manager->ClosePanel("Pause");
  EXPECT_FALSE(Shown("PausePanel"));
  EXPECT_EQ(Tracked(), "InventoryA");  // another panel's close leaves it tracked
  EXPECT_TRUE(Shown("InventoryA"));
  scene.time().timeScale = 0.0f;  // someone else paused: closing a pausing panel resumes anyway
  manager->ClosePanel("Settings");
  EXPECT_TRUE(Running());
  manager->CloseAllPanels();
  EXPECT_EQ(Tracked(), "none");
  EXPECT_FALSE(Shown("InventoryA"));
  // With nothing tracked, visible panels stay as they are.
  manager->panels[1].panelObject->SetActive(true);
  manager->CloseAllPanels();
  EXPECT_TRUE(Shown("BuildMenuPanel"));
}

TEST_F(Panels, KeysReopenTheOpenPanelSwitchToAnotherAndSkipUntrackedOnes) {
  Key(KeyCode::Escape);
  EXPECT_EQ(Tracked(), "PausePanel");
  EXPECT_TRUE(Paused());
  Key(KeyCode::Escape);  // not a toggle: closed and opened again
  EXPECT_TRUE(Shown("PausePanel"));
  EXPECT_EQ(opened["PausePanel"], 2);
  EXPECT_TRUE(Paused());
  Key(KeyCode::I);
  EXPECT_EQ(Tracked(), "InventoryA");
  EXPECT_FALSE(Shown("PausePanel"));
  EXPECT_TRUE(Running());
  manager->CloseAllPanels();
  manager->panels[1].panelObject->SetActive(true);  // shown without being tracked
  Key(KeyCode::B);
  EXPECT_EQ(Tracked(), "none");
  // Looking up a missing key in the map creates it with 0, so 0 means that the events have not
  // run.
  EXPECT_EQ(opened["BuildMenuPanel"], 0);
}

TEST_F(Panels, AKeyTheGameHoldsBackDoesNothing) {
  bool building = true;
  // The rule reads building by reference, so changing the variable below lifts the block without
  // setting the rule again.
  manager->keyAllowed = [&building](const Panel& p) { return !(building && p.toggleKey == KeyCode::Escape); };
  Key(KeyCode::Escape);
  EXPECT_EQ(Tracked(), "none");
  EXPECT_TRUE(Running());
  building = false;
  Key(KeyCode::Escape);
  EXPECT_EQ(Tracked(), "PausePanel");
}

TEST_F(Panels, BeforeItsFirstFrameTheManagerLeavesTheScenesPanelsAsTheyAre) {
  auto second = scene.CreateGameObject("Second")->AddComponent<PanelManager>();
  auto shown = scene.CreateGameObject("Shown");
  // The panel is listed while its object is already visible, so the step below shows whether the
  // manager's first frame hides it.
  second->panels.push_back({"Shown", shown->Self(), KeyCode::None, false, std::nullopt});
  scene.Step(1);
  EXPECT_TRUE(shown->activeSelf());
  second->OpenPanel("Shown");  // no open events: nothing to run
  EXPECT_EQ(second->activePanel()->panelName, "Shown");
}

TEST(PanelEvents, OpeningTheBuildMenuIsReported) {
  Testing::AdWorld w(Testing::AdWorld::Options{.localMediation = false, .withScheduler = false});
  auto manager = w.scene.CreateGameObject("PanelManager")->AddComponent<PanelManager>();
  manager->SetEventBuildMenu();
  // Comparing the whole list also fails if the event is sent twice or another one comes with it.
  EXPECT_EQ(w.analytics->events, std::vector<std::string>{"open_build_menu"});
  EXPECT_EQ(w.log.Count("open_build_menu"), 1);
}
