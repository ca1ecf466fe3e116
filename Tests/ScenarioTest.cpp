// Whole-game runs of the executable with scenario files: placing, holding to
// break, the collapse that follows, and the dump and log that report it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

struct GameRun {
  int exitCode = -1;
  std::string log;  // standard error
};

class Scenario : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("quarry-scenario-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // `env`: more variables for the game, as NAME='value' words.
  GameRun Play(const std::string& script, const std::string& env = "") {
    const fs::path file = dir / "scenario.txt";
    std::ofstream(file) << script;
    return PlayFile(file, env);
  }
  GameRun PlayFile(const fs::path& file, const std::string& env = "") {
    const fs::path err = dir / "stderr.txt";
    // Saved blueprints go to the test's own data folder.
    const std::string command = "XDG_DATA_HOME='" + (dir / "data").string() + "' " +
                                env + " " + std::string("QUARRY_LOG_QUIET=0 SDL_AUDIODRIVER=dummy '") +
                                QUARRY_EXE + "' --headless --width 800 --height 600 --script '" +
                                file.string() + "' 2> '" + err.string() + "'";
    GameRun r;
    const int status = std::system(command.c_str());
    r.exitCode = WEXITSTATUS(status);
    std::ifstream in(err);
    r.log.assign(std::istreambuf_iterator<char>(in), {});
    return r;
  }
  nlohmann::json Dump(const std::string& name) {
    std::ifstream in(dir / name);
    return nlohmann::json::parse(in, nullptr, false);
  }
  // The path of a dump file in the test's folder.
  std::string D(const std::string& name) const { return (dir / (name + ".json")).string(); }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }
  static int InState(const nlohmann::json& dump, const std::string& state) {
    int n = 0;
    for (const auto& b : dump["blocks"]) n += b["state"] == state;
    return n;
  }

  fs::path dir;
};

}  // namespace

TEST_F(Scenario, AHeldFootBringsTheTowerDown) {
  const GameRun r = Play(
      "# a tower of three, its foot in the middle of the view\n"
      "teleport 0 2.1 0\n"
      "look 0 20\n"
      "place stone 0 1 3\n"
      "place Brick 0 2 3\n"
      "place STONE 0 3 3\n"
      "frames 2\n"
      "dump " + (dir / "built.json").string() + "\n"
      "hold 400 300 1.1\n"
      "dump " + (dir / "broken.json").string() + "\n"
      "wait 3.5\n"
      "dump " + (dir / "gone.json").string() + "\n");
  ASSERT_EQ(r.exitCode, 0) << r.log;

  const auto built = Dump("built.json");
  ASSERT_TRUE(built.is_object());
  EXPECT_EQ(built["placedBlocks"], 3);
  EXPECT_EQ(InState(built, "standing"), 3);
  EXPECT_EQ(built["blocks"][1]["kind"], "Brick");
  EXPECT_NEAR(built["camera"]["position"][1].get<double>(), 2.1, 0.01);  // on the ground
  EXPECT_NEAR(built["camera"]["pitch"].get<double>(), 20.0, 1e-3);
  EXPECT_TRUE(built["player"]["grounded"].get<bool>());

  const auto broken = Dump("broken.json");
  EXPECT_EQ(broken["placedBlocks"], 0);
  EXPECT_EQ(InState(broken, "loose"), 2);  // the foot is gone, the rest falls
  EXPECT_EQ(InState(broken, "standing"), 0);

  EXPECT_TRUE(Dump("gone.json")["blocks"].empty());
  EXPECT_EQ(Count(r.log, "[info] Block destroyed!"), 3);
  EXPECT_EQ(Count(r.log, "[info] CheckAllNeighbors"), 1);
  EXPECT_GE(Count(r.log, "[info] Block clicked: Stone"), 60);  // every aiming frame
}

TEST_F(Scenario, BadLinesStopTheRunWithTheirLineNumber) {
  struct Case {
    const char* script;
    const char* message;
  };
  const Case cases[] = {{"frames 1\njump 3\n", "scenario.txt:2: unknown command 'jump'"},
                        {"tap 10\n", "scenario.txt:1: malformed 'tap' command"},
                        {"frames 1\n\nplace Cheese 0 1 0\n", "scenario.txt:3: unknown block kind 'Cheese'"}};
  for (const Case& c : cases) {
    const GameRun r = Play(c.script);
    EXPECT_NE(r.exitCode, 0) << c.script;
    EXPECT_NE(r.log.find(c.message), std::string::npos) << r.log;
  }
}

TEST_F(Scenario, ScriptsThatCannotBeReadOrWrittenFailWithOneLine) {
  struct Case {
    std::string script;  // written to scenario.txt; empty: run `file` itself
    fs::path file;
    std::string message;
  };
  const Case cases[] = {
      {"", dir, dir.string() + ": is a folder, not a scenario file"},
      {"", dir / "absent.txt", (dir / "absent.txt").string() + ": cannot be read"},
      {"", "/dev/zero", "/dev/zero:1: line longer than 4096 bytes"},
      {"frames 1\n" + std::string(5000, 'x') + "\n", {}, "scenario.txt:2: line longer than 4096 bytes"},
      {"frames 300\nhold 10 10 35791394\n", {}, "scenario.txt:2: malformed 'hold' command"},
      {"frames 2\ndump /dev/full\n", {}, "scenario.txt:2: cannot write '/dev/full'"},
      {"dump " + (dir / "no" / "such" / "folder.json").string() + "\n", {}, "scenario.txt:1: cannot write"},
  };
  for (const Case& c : cases) {
    const GameRun r = c.script.empty() ? PlayFile(c.file) : Play(c.script);
    EXPECT_EQ(r.exitCode, 1) << c.message;
    EXPECT_NE(r.log.find(c.message), std::string::npos) << r.log;
    // One clear line, nothing else but the start-up lines of the ad service (a
    // plain start has no remote settings: its dependency check fails, as it should).
    EXPECT_EQ(Count(r.log, "\n") - Count(r.log, "[info] Ad loading\n") -
                  Count(r.log, "[error] Could not resolve all remote service dependencies: UnavailableMissing\n"),
              1)
        << r.log;
  }
}

TEST_F(Scenario, AnOccupiedCellIsRefusedWithAWarning) {
  const GameRun r = Play("place Sand 2 1 -3\nplace Glass 2 1 -3\nframes 1\n");
  ASSERT_EQ(r.exitCode, 0) << r.log;
  EXPECT_EQ(Count(r.log, "[warning] Block cannot be placed at (2.00, 1.00, -3.00). There's "
                         "already a block nearby."),
            1);
}

TEST_F(Scenario, ThePlayerSlidesAlongAWallAndCannotWalkThroughIt) {
  std::string script;
  for (int x = -3; x <= 5; ++x) script += "place Stone " + std::to_string(x) + " 1 3\n";
  script += "teleport 0 2.1 0\nlook 30 0\nframes 5\nkeydown W\nwait 1.5\nkeyup W\nframes 2\n";
  script += "dump " + (dir / "walk.json").string() + "\n";
  const GameRun r = Play(script);
  ASSERT_EQ(r.exitCode, 0) << r.log;
  const auto player = Dump("walk.json")["player"];
  const float x = player["position"][0], z = player["position"][2];
  EXPECT_LT(z, 2.0f);  // the wall's face is at z = 2.5, the body half a unit wide
  EXPECT_GT(z, 1.9f);
  EXPECT_GT(x, 2.0f);  // pressed at an angle, it slid along the wall
  EXPECT_TRUE(player["grounded"].get<bool>());
}

TEST_F(Scenario, ThePlayerJumpsOntoABlockAndStandsOnIt) {
  const GameRun r = Play("place Stone 0 1 2\nteleport 0 2.1 0.3\nlook 0 0\nframes 5\n"
                         "keydown W\nkey Space\nwait 0.32\nkeyup W\nwait 1\n"
                         "dump " + (dir / "jump.json").string() + "\n");
  ASSERT_EQ(r.exitCode, 0) << r.log;
  const auto player = Dump("jump.json")["player"];
  EXPECT_NEAR(player["position"][1].get<float>(), 1.5f, 0.05f);  // feet on the block's top
  EXPECT_TRUE(player["grounded"].get<bool>());
}

TEST_F(Scenario, ATowerShotAtItsBaseComesDown) {
  const GameRun r = Play(
      "teleport 0.5 2.1 -5\nlook 0 8\n"
      "place Stone 0 1 3\nplace Stone 1 1 3\nplace Brick 0 2 3\nplace Brick 1 2 3\n"
      "place Stone 0 3 3\nplace Stone 1 3 3\nframes 3\n"
      "press ShootButton\nwait 0.5\nrelease ShootButton\nwait 0.2\n"
      "dump " + (dir / "shot.json").string() + "\n"
      "wait 4\n"
      "dump " + (dir / "after.json").string() + "\n");
  ASSERT_EQ(r.exitCode, 0) << r.log;
  const auto shot = Dump("shot.json");
  EXPECT_EQ(shot["selectedSlot"], 0);  // the gun
  EXPECT_EQ(InState(shot, "standing"), 0);
  EXPECT_EQ(InState(shot, "loose"), 6);
  EXPECT_GT(shot["particleBursts"].get<int>(), 0);  // the explosions' sparks
  EXPECT_TRUE(Dump("after.json")["blocks"].empty());
  EXPECT_EQ(Count(r.log, "[info] Block destroyed!"), 6);
}

TEST_F(Scenario, AnEmptySlotOpensTheGridAndAnEntryFillsTheSlot) {
  const GameRun r = Play("frames 2\nclick Slot2\nframes 1\nclick Item_Planks\nframes 1\n"
                         "dump " + (dir / "slot.json").string() + "\n");
  ASSERT_EQ(r.exitCode, 0) << r.log;
  const auto d = Dump("slot.json");
  EXPECT_EQ(d["selectedSlot"], 2);
  EXPECT_EQ(d["blockToPlace"], "Planks");
}

TEST_F(Scenario, DesktopShortcutsPressTheOnScreenControls) {
  const std::string d1 = (dir / "keys.json").string(), d2 = (dir / "fire.json").string();
  const GameRun r = Play("frames 2\nkey 3\nframes 1\nkey F\nframes 2\nkeydown E\nwait 0.5\nkeyup E\n"
                         "dump " + d1 + "\n"
                         "key 1\nframes 1\nmouse down 1\nwait 0.3\nmouse up 1\n"
                         "dump " + d2 + "\n");
  ASSERT_EQ(r.exitCode, 0) << r.log;
  const auto keys = Dump("keys.json");
  EXPECT_EQ(keys["selectedSlot"], 2);                     // number keys pick quick slots
  EXPECT_TRUE(keys["player"]["flyMode"].get<bool>());     // F is the fly button
  EXPECT_GT(keys["player"]["position"][1].get<float>(), 2.0f);  // E held rises
  const auto fire = Dump("fire.json");
  EXPECT_EQ(fire["selectedSlot"], 0);
  EXPECT_GT(fire["bullets"].get<int>(), 0);  // the right button holds the trigger
}

// The windowed game keeps its whole log in the state folder and shows the
// console only warnings, unless --log-level asks otherwise; scenario runs
// (above) keep their info lines on standard error.
TEST_F(Scenario, TheWindowedGameLogsToItsStateFolderAndWarnsOnTheConsole) {
  for (const std::string level : {"", "info"}) {
    SCOPED_TRACE(level);
    const fs::path err = dir / "stderr.txt";
    // Leak checks off for this run only: the system GL driver, unloaded at exit,
    // leaves a few blocks of its own behind.
    const std::string command = "XDG_STATE_HOME='" + dir.string() +
                                "' ASAN_OPTIONS=detect_leaks=0 QUARRY_LOG_QUIET=0 SDL_AUDIODRIVER=dummy "
                                "SDL_VIDEODRIVER=offscreen '" +
                                QUARRY_EXE + "' --frames 3 --width 320 --height 200" +
                                (level.empty() ? "" : " --log-level " + level) + " 2> '" + err.string() + "'";
    ASSERT_EQ(WEXITSTATUS(std::system(command.c_str())), 0);
    std::ifstream console(err);
    const std::string shown(std::istreambuf_iterator<char>(console), {});
    std::ifstream file(dir / "quarrystead" / "quarrystead.log");
    const std::string kept(std::istreambuf_iterator<char>(file), {});
    if (kept.find("window on 'offscreen'") == std::string::npos && shown.find("no OpenGL") != std::string::npos)
      GTEST_SKIP() << "no off-screen GL context on this machine";
    EXPECT_NE(kept.find("[info] [app] 320x200 window on 'offscreen'"), std::string::npos) << kept;
    EXPECT_EQ(Count(shown, "[info]") > 0, level == "info") << shown;
  }
}

namespace {

// The lines that build every ghost of a placed blueprint from straight above,
// course by course: `ghosts` as the dump lists them.
std::string TapEveryGhost(const nlohmann::json& ghosts) {
  std::vector<nlohmann::json> order(ghosts.begin(), ghosts.end());
  std::stable_sort(order.begin(), order.end(),
                   [](const nlohmann::json& a, const nlohmann::json& b) { return a["layer"].get<int>() < b["layer"].get<int>(); });
  std::string lines;
  for (const auto& g : order) {
    const auto& p = g["position"];
    const std::string at = std::to_string(p[0].get<float>()) + " " + std::to_string(p[1].get<float>()) + " " +
                           std::to_string(p[2].get<float>());
    lines += "teleport " + std::to_string(p[0].get<float>()) + " " + std::to_string(p[1].get<float>() + 3) + " " +
             std::to_string(p[2].get<float>()) + "\nlook 0 90\ntapworld " + at + "\n";
  }
  return lines;
}

}  // namespace

TEST_F(Scenario, ABlueprintTurnedMovedAndPlacedIsTappedToCompletionAndStandsAsOrdinaryBlocks) {
  const std::string start =
      "key F\n"  // fly, so the taps from above stay where they are put
      "click BuildMenuButton\nclick Build_Small_Hut\nframes 2\ndump " + D("placing") + "\n"
      "click RotateButton\nkeydown W\nwait 0.15\nkeyup W\nframes 1\n"
      "click PlaceButton\nframes 2\ndump " + D("placed") + "\n";
  GameRun r = Play(start);
  ASSERT_EQ(r.exitCode, 0) << r.log;
  const auto placing = Dump("placing.json");
  EXPECT_EQ(placing["mode"], "building");
  EXPECT_EQ(placing["blueprints"].size(), 6u);
  EXPECT_EQ(placing["blueprint"]["state"], "placing");
  EXPECT_EQ(placing["blueprint"]["position"], nlohmann::json({0.0, 0.0, -5.0}));
  const auto placed = Dump("placed.json");
  EXPECT_EQ(placed["mode"], "game");
  const auto& bp = placed["blueprint"];
  EXPECT_EQ(bp["state"], "assembling");
  EXPECT_EQ(bp["rotation"], 90.0);
  EXPECT_EQ(bp["position"][2], -4.0);  // one step ahead of the build camera
  EXPECT_EQ(bp["progressText"], "0/71");
  EXPECT_EQ(bp["layerNow"], 0);
  int visible = 0;
  for (const auto& g : bp["ghosts"]) visible += g["visible"].get<bool>() ? 1 : 0;
  EXPECT_EQ(visible, 15);  // the lowest course only

  r = Play(start + TapEveryGhost(bp["ghosts"]) + "frames 3\ndump " + D("built") + "\n" +
           "teleport 0 7 -4\nlook 0 90\nhold 400 300 1.2\nframes 3\ndump " + D("broken") + "\n");
  ASSERT_EQ(r.exitCode, 0) << r.log;
  const auto built = Dump("built.json");
  EXPECT_EQ(built["blueprint"], nullptr);
  EXPECT_EQ(built["blocks"].size(), 71u);
  for (const auto& b : built["blocks"]) {
    EXPECT_EQ(b["layer"], 6);
    EXPECT_EQ(b["state"], "standing");
  }
  EXPECT_EQ(built["placedBlocks"], 71);
  EXPECT_EQ(Count(r.log, "Blueprint block tapped:"), 71);
  // A handed-over block breaks like any placed one.
  EXPECT_EQ(Dump("broken.json")["blocks"].size(), 70u);
}

TEST_F(Scenario, ACancelledBlueprintLeavesNothingBehindAndTapworldRefusesPointsItCannotSee) {
  GameRun r = Play("frames 3\ndump " + D("before") + "\nclick BuildMenuButton\nclick Build_Castle\nframes 1\n"
                   "click CancelButton\nframes 2\ndump " + D("after") + "\n");
  ASSERT_EQ(r.exitCode, 0) << r.log;
  const auto before = Dump("before.json"), after = Dump("after.json");
  EXPECT_EQ(after["mode"], "game");
  EXPECT_EQ(after["blueprint"], nullptr);
  EXPECT_EQ(after["blocks"].size(), 0u);
  EXPECT_EQ(after["objects"], before["objects"]);
  EXPECT_EQ(after["bodies"], before["bodies"]);

  struct Case {
    const char* script;
    const char* message;
  };
  const Case cases[] = {{"frames 1\ntapworld 0 1 -20\n", "scenario.txt:2: (0, 1, -20) is behind the camera"},
                        {"tapworld 400 1 10\n", "scenario.txt:1: (400, 1, 10) is off the screen"}};
  for (const Case& c : cases) {
    r = Play(c.script);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.log.find(c.message), std::string::npos) << r.log;
  }
}

// The desktop keys in a whole run: F3 brings up the overlay and F12 saves a
// picture of it into the pictures folder's Quarrystead/, saying where.
TEST_F(Scenario, F3ShowsTheOverlayAndF12SavesAPictureOfIt) {
  const fs::path pictures = dir / "Pictures";
  const fs::path file = dir / "scenario.txt";
  std::ofstream(file) << "frames 2\nkey F3\nframes 70\nkey F12\nframes 2\n";
  const fs::path err = dir / "stderr.txt";
  const std::string command = "XDG_PICTURES_DIR='" + pictures.string() +
                              "' QUARRY_LOG_QUIET=0 SDL_AUDIODRIVER=dummy '" + QUARRY_EXE +
                              "' --headless --width 640 --height 400 --script '" + file.string() + "' 2> '" +
                              err.string() + "'";
  ASSERT_EQ(WEXITSTATUS(std::system(command.c_str())), 0);
  std::ifstream in(err);
  const std::string log(std::istreambuf_iterator<char>(in), {});
  std::vector<fs::path> saved;
  if (fs::exists(pictures / "Quarrystead"))
    for (const auto& e : fs::directory_iterator(pictures / "Quarrystead")) saved.push_back(e.path());
  if (saved.empty() && log.find("Screenshot not saved") != std::string::npos)
    GTEST_SKIP() << "no off-screen GL context on this machine";
  ASSERT_EQ(saved.size(), 1u) << log;
  EXPECT_EQ(saved[0].extension(), ".png");
  EXPECT_GT(fs::file_size(saved[0]), 1000u);
  EXPECT_EQ(Count(log, "[info] Screenshot saved to " + saved[0].string()), 1) << log;
}

// The tap a new player met: the ground under it used to round a cell up.
TEST_F(Scenario, TheGroundTapThatFloatedPlacesOnTheGround) {
  const std::string d = (dir / "tap.json").string();
  const GameRun r = Play("frames 2\nteleport 5.99 2.1 4.23\nlook 351.4 47.7\nselect stone\nframes 1\n"
                         "tap 400 300\nframes 3\ndump " + d + "\n");
  ASSERT_EQ(r.exitCode, 0) << r.log;
  const auto blocks = Dump("tap.json")["blocks"];
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0]["position"][1], 1.0);
}

TEST_F(Scenario, ASavedStructureComesBackInTheBuildMenuOfTheNextRunAndAFailedSaveSaysWhy) {
  const std::string build =
      "frames 2\nplace Stone 0 1 3\nplace Stone 1 1 3\nplace Stone 1 2 3\nplace Glass 1 3 3\nframes 3\n"
      "teleport 1 2 -1\nlook 0 0\n";
  const std::string save = "keydown LeftControl\nkey S\nframes 2\nkeyup LeftControl\ntype My_Tower\n"
                           "click SaveConfirmButton\nframes 2\n";
  GameRun r = Play(build + save + "dump " + D("saved") + "\n" +
                   // The same name again asks first; the second press replaces it.
                   "click SaveBlueprintButton\ntype My_Tower\nclick SaveConfirmButton\ndump " + D("asked") + "\n" +
                   "click SaveConfirmButton\nframes 1\n" +
                   // Nothing typed: the default name.
                   "click SaveBlueprintButton\nclick SaveConfirmButton\nframes 1\ndump " + D("default") + "\n");
  ASSERT_EQ(r.exitCode, 0) << r.log;
  const auto names = [](const nlohmann::json& d) { return d["blueprints"].get<std::vector<std::string>>(); };
  const auto saved = Dump("saved.json");
  ASSERT_EQ(names(saved).size(), 7u);
  EXPECT_EQ(names(saved).back(), "My Tower");  // in the menu at once
  EXPECT_EQ(saved["timeScale"], 1.0);          // typing paused the game; saving resumed it
  EXPECT_EQ(Dump("asked.json")["timeScale"], 0.0);  // still asking
  EXPECT_EQ(Count(r.log, "Blueprint 'My Tower' saved to"), 2);
  EXPECT_EQ(names(Dump("default.json")).back(), "Blueprint 1");
  EXPECT_EQ(names(Dump("default.json")).size(), 8u);  // the replaced one kept its entry
  const fs::path file = dir / "data" / "quarrystead" / "blueprints" / "My_Tower.json";
  ASSERT_TRUE(fs::exists(file));

  // The next run reads it back, and it builds like a shipped one.
  r = Play("frames 2\ndump " + D("next") + "\nclick BuildMenuButton\nclick Build_My_Tower\nframes 2\ndump " +
           D("placing") + "\n");
  ASSERT_EQ(r.exitCode, 0) << r.log;
  EXPECT_EQ(names(Dump("next.json")).size(), 8u);
  const auto placing = Dump("placing.json");
  EXPECT_EQ(placing["blueprint"]["name"], "My Tower");
  ASSERT_EQ(placing["blueprint"]["ghosts"].size(), 4u);
  std::set<std::string> kinds;
  for (const auto& g : placing["blueprint"]["ghosts"]) kinds.insert(g["kind"]);
  EXPECT_EQ(kinds, (std::set<std::string>{"Stone", "Glass"}));

  // A folder that cannot be made: a message, and the game goes on.
  std::ofstream(dir / "file") << "not a folder";
  r = Play(build + save + "frames 2\ndump " + D("failed") + "\n", "XDG_DATA_HOME='" + (dir / "file").string() + "'");
  ASSERT_EQ(r.exitCode, 0) << r.log;
  EXPECT_NE(r.log.find("[error] Blueprint 'My Tower' could not be saved:"), std::string::npos) << r.log;
  EXPECT_EQ(names(Dump("failed.json")).size(), 6u);
  EXPECT_EQ(Dump("failed.json")["timeScale"], 1.0);
}
