// Whole-game runs of the ads and panels: a timed interstitial from a local
// remote configuration, the pause menu, a show that fails, and a remote
// service that hangs or fails while every frame stays on time.
#include "Tools/ConfigServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Quarrystead::Tools::ConfigServer;
using Quarrystead::Tools::ConfigServerMode;

class AdRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("quarry-adrun-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    config = (dir / "remote.json").string();
    std::ofstream(config) << R"({"InterstitialTime": 5, "CountInterstitialOnFocus": 1, "EnableBanner": false})";
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs the game on `script` (DIR stands for the test's folder); the log is kept.
  int Play(std::string script, const std::string& flags) {
    for (auto at = script.find("DIR"); at != std::string::npos; at = script.find("DIR", at))
      script.replace(at, 3, dir.string());
    std::ofstream(dir / "scenario.txt") << script;
    const std::string command = "QUARRY_LOG_QUIET=0 XDG_CONFIG_HOME='" + (dir / "config").string() + "' XDG_STATE_HOME='" +
                                (dir / "state").string() + "' SDL_AUDIODRIVER=dummy '" + QUARRY_EXE +
                                "' --headless --width 800 --height 600 " + flags + " --script '" +
                                (dir / "scenario.txt").string() + "' 2> '" + (dir / "log.txt").string() + "'";
    const int status = std::system(command.c_str());
    std::ifstream in(dir / "log.txt");
    log.assign(std::istreambuf_iterator<char>(in), {});
    return WEXITSTATUS(status);
  }
  nlohmann::json Dump(const std::string& name) {
    std::ifstream in(dir / name);
    return nlohmann::json::parse(in, nullptr, false);
  }
  bool Logged(const std::string& line) const { return log.find(line) != std::string::npos; }

  fs::path dir;
  std::string config;
  std::string log;
};

}  // namespace

TEST_F(AdRun, ATimedInterstitialCountsDownShowsAndResumesOnClose) {
  // A dump every frame: the values arrive from a worker thread, so the frame
  // they are applied in is read from the run, and everything counts from it.
  const std::string analytics = (dir / "events.jsonl").string();
  constexpr int kFrames = 9 * 60;
  std::string script = "remote wait 5\n";
  for (int i = 0; i < kFrames; ++i) script += "frames 1\ndump DIR/f" + std::to_string(i) + ".json\n";
  script += "ad close\nframes 3\ndump DIR/after.json\n";
  ASSERT_EQ(Play(script, "--remote-config '" + config + "' --analytics '" + analytics + "'"), 0) << log;
  EXPECT_TRUE(Logged("[info] Interstitial Time: 5\n")) << log;
  EXPECT_TRUE(Logged("[info] EnableBanner: False\n"));
  int applied = -1, three = -1, two = -1, one = -1, open = -1;
  for (int i = 0; i < kFrames; ++i) {
    const auto d = Dump("f" + std::to_string(i) + ".json");
    const auto& ads = d["ads"];
    if (applied < 0 && ads["configApplied"] == true) applied = i;
    const std::string shown = ads["countdown"].is_string() ? ads["countdown"].get<std::string>() : "";
    if (three < 0 && shown == "Ad in 3...") {
      three = i;
      EXPECT_EQ(d["timeScale"], 0.0);
    }
    if (two < 0 && shown == "Ad in 2...") two = i;
    if (one < 0 && shown == "Ad in 1...") one = i;
    if (open < 0 && ads["interstitialOpen"] == true) {
      open = i;
      EXPECT_EQ(d["audioPaused"], true);
    }
  }
  ASSERT_GE(applied, 0);
  // Five seconds of play after the values, then one real second per number.
  EXPECT_NEAR(three - applied, 300, 2);
  EXPECT_EQ(two - three, 60);
  EXPECT_EQ(one - two, 60);
  EXPECT_NEAR(open - one, 60, 2);
  EXPECT_TRUE(Logged("[info] Showing advertisement..."));
  const auto after = Dump("after.json");
  EXPECT_EQ(after["timeScale"], 1.0);
  EXPECT_EQ(after["audioPaused"], false);
  EXPECT_EQ(after["ads"]["interstitialOpen"], false);
  EXPECT_TRUE(after["ads"]["countdown"].is_null());
  std::ifstream events(analytics);
  std::string line;
  ASSERT_TRUE(std::getline(events, line));
  EXPECT_EQ(nlohmann::json::parse(line)["name"], "Interstitial");
}

TEST_F(AdRun, ATimedInterstitialThatCannotShowGivesTheGameBack) {
  ASSERT_EQ(Play("remote wait 5\n"
                 "ad fail-show on\n"
                 "wait 8.5\n"
                 "dump DIR/after.json\n",
                 "--remote-config '" + config + "'"),
            0)
      << log;
  const auto after = Dump("after.json");
  EXPECT_EQ(after["timeScale"], 1.0);
  EXPECT_TRUE(after["ads"]["countdown"].is_null());
  EXPECT_TRUE(Logged("[warning] The interstitial was not shown (the show failed); the game goes on."));
}

TEST_F(AdRun, ThePauseMenuPausesAndResumesAndKeysOpenPanels) {
  ASSERT_EQ(Play("remote wait 5\n"
                 "frames 30\n"
                 "dump DIR/start.json\n"
                 "key Escape\n"
                 "frames 2\n"
                 "dump DIR/paused.json\n"
                 "click ResumeButton\n"
                 "frames 2\n"
                 "key I\n"
                 "frames 2\n"
                 "dump DIR/inventory.json\n"
                 "click PauseButton\n"
                 "click SettingsButton\n"
                 "click VolumeDownButton\n"
                 "frames 2\n"
                 "dump DIR/settings.json\n",
                 ""),
            0)
      << log;
  // No address: the one error line, and the defaults.
  EXPECT_TRUE(Logged("[error] Could not resolve all remote service dependencies: UnavailableMissing"));
  const auto start = Dump("start.json");
  EXPECT_TRUE(start["panel"].is_null());
  EXPECT_EQ(start["ads"]["interstitialTime"], 60.0);
  EXPECT_EQ(start["ads"]["configApplied"], false);
  const auto paused = Dump("paused.json");
  EXPECT_EQ(paused["panel"], "Pause");
  EXPECT_EQ(paused["timeScale"], 0.0);
  EXPECT_EQ(paused["audioPaused"], true);
  const auto inventory = Dump("inventory.json");
  EXPECT_EQ(inventory["panel"], "Inventory");
  EXPECT_EQ(inventory["timeScale"], 1.0);
  EXPECT_EQ(Dump("settings.json")["panel"], "Pause");
  std::ifstream saved(dir / "config" / "quarrystead" / "settings.json");
  const auto settings = nlohmann::json::parse(saved, nullptr, false);
  EXPECT_NEAR(settings["masterVolume"].get<double>(), 0.9, 1e-5);
}

TEST_F(AdRun, AServerThatHangsOrFailsLeavesEveryFrameOnTimeAndTheDefaults) {
  for (ConfigServerMode mode : {ConfigServerMode::Slow, ConfigServerMode::ServerError}) {
    SCOPED_TRACE(mode == ConfigServerMode::Slow ? "hangs" : "HTTP 500");
    ConfigServer server({config, mode, 30, 30.0});
    ASSERT_GT(server.Start(), 0);
    // The failing server answers at once: its answer is awaited, then frames run.
    // The hanging one is never waited for: every frame runs while it hangs.
    const std::string wait = mode == ConfigServerMode::ServerError ? "remote wait 5\n" : "";
    ASSERT_EQ(Play(wait + "frames 6000\n"
                   "dump DIR/during.json\n",
                   "--remote-config " + server.Url()),
              0)
        << log;
    const auto during = Dump("during.json");
    if (mode == ConfigServerMode::ServerError) {
      EXPECT_GE(server.requests(), 1);
    }
    EXPECT_EQ(during["ads"]["configApplied"], false);
    EXPECT_EQ(during["ads"]["interstitialTime"], 60.0);
    // A frame of this small world takes a few milliseconds, even on a loaded
    // machine far below a second; a frame that waited for the fetch would take
    // its whole time-out (3 s) or the server's 30.
    EXPECT_LT(during["frameMs"]["worst"].get<double>(), 1000.0) << during["frameMs"];
    if (mode == ConfigServerMode::ServerError) {
      EXPECT_TRUE(Logged("[info] Fetch failed for unknown reason"));
    }
  }
}

// The saved mouse look is the run's unless `--mouse-look` says otherwise, and
// that word is for its run only: another change saved keeps the file's choice.
TEST_F(AdRun, TheSavedMouseLookIsUsedAndTheCommandLineWinsForItsRunOnly) {
  fs::create_directories(dir / "config" / "quarrystead");
  std::ofstream(dir / "config" / "quarrystead" / "settings.json") << R"({"mouseLook": "captured"})";
  const std::string script =
      "frames 2\n"
      "dump DIR/start.json\n"
      "key Escape\n"
      "frames 2\n"
      "click SettingsButton\n"
      "click VolumeDownButton\n"
      "frames 2\n";
  ASSERT_EQ(Play(script, ""), 0) << log;
  EXPECT_EQ(Dump("start.json")["player"]["mouseLook"], "captured");
  ASSERT_EQ(Play(script, "--mouse-look drag"), 0) << log;
  EXPECT_EQ(Dump("start.json")["player"]["mouseLook"], "drag");
  std::ifstream saved(dir / "config" / "quarrystead" / "settings.json");
  const auto settings = nlohmann::json::parse(saved, nullptr, false);
  EXPECT_EQ(settings["mouseLook"], "captured");
  EXPECT_NEAR(settings["masterVolume"].get<double>(), 0.8, 1e-5);
}
