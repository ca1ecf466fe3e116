// The player's settings: the file read at start (a damaged one warns once and
// gives the defaults), changes stepped within their ranges, saved and applied.
#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Scripts/UI/GameSettings.h"
#include "Scripts/UI/SettingsMenu.h"
#include "Tests/Support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace Quarrystead::UI;

namespace {

// Each test works in a temp folder named after itself, so one test's files can't be read by
// another. It is wiped before the test as well as after, because a run that was cut short may have
// left files behind.
struct SettingsFile : ::testing::Test {
  fs::path dir = fs::temp_directory_path() /
                 ("quarry-settings-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  // Built from dir, so it has to be declared after it. The tail matches what DefaultSettingsPath
  // adds to the config folder, which the first test compares.
  std::string path = (dir / "quarrystead" / "settings.json").string();
  void SetUp() override { fs::remove_all(dir); }
  void TearDown() override { fs::remove_all(dir); }
  // SetUp leaves no folder, so the parents are made first. The stream is a temporary that closes
  // at the end of its statement, so a load right after sees the whole text.
  void Write(const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
  }
};

}  // namespace

TEST_F(SettingsFile, TheFileLivesInTheUsersConfigFolderAndWithNoFolderNothingIsWritten) {
  Testing::ScopedEnv env;
  env.Set("XDG_CONFIG_HOME", dir.c_str());
  EXPECT_EQ(DefaultSettingsPath(), path);
  env.Set("XDG_CONFIG_HOME", nullptr).Set("HOME", nullptr);
  EXPECT_EQ(DefaultSettingsPath(), "");
  Engine::LogCapture log;
  EXPECT_FALSE(SaveGameSettings(DefaultSettingsPath(), GameSettings{}));
  const auto warnings = log.Texts(Engine::LogLevel::Warning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("the settings cannot be saved"), std::string::npos) << warnings[0];
  // With an empty path, a name made by adding ".new" would land in the working directory; none may
  // be left there.
  EXPECT_FALSE(fs::exists(".new"));
}

TEST_F(SettingsFile, SavedSettingsReadBackAndAMissingFileGivesTheDefaultsQuietly) {
  Engine::LogCapture log;
  EXPECT_EQ(LoadGameSettings(path), GameSettings{});
  const GameSettings s{2.5f, 90.0f, 0.3f, true, true, true};
  // Nothing has created the folder yet, so this passes only if saving makes the missing parents
  // itself.
  ASSERT_TRUE(SaveGameSettings(path, s));
  EXPECT_EQ(LoadGameSettings(path), s);
  EXPECT_TRUE(log.Lines().empty());
  Write(R"({"fieldOfView": 80})");  // what a file leaves out keeps its default (drag look too)
  GameSettings partial;
  partial.fieldOfView = 80.0f;
  EXPECT_EQ(LoadGameSettings(path), partial);
}

TEST_F(SettingsFile, ADamagedFileWarnsOnceWithItsLineAndGivesTheDefaults) {
  struct Case {
    const char* text;
    int line;
  };
  const Case cases[] = {
      {"{\n  \"fieldOfView\": 80,\n  oops\n}", 3},
      {"[1, 2]", 1},
      {"{\n\"masterVolume\": 0.5,\n\"fieldOfView\": 500\n}", 3},
      {"{\n\"mouseLookSensitivity\": -1\n}", 2},
      {"{\"fullScreen\": \"yes\"}", 1},
      {"{\n\"mouseLookSensitivity\": 2,\n\"mouseLook\": \"Captured\"\n}", 3},
      {"{\"fieldOfView\": 80, \"mouseLook\": true}", 1},
      {"", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Write(c.text);
    Engine::LogCapture log;
    EXPECT_EQ(LoadGameSettings(path), GameSettings{});
    const auto warnings = log.Texts(Engine::LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the warning begins with the path and line.
    EXPECT_EQ(warnings[0].rfind(path + ":" + std::to_string(c.line) + ": ", 0), 0u) << warnings[0];
  }
}

TEST_F(SettingsFile, TheMenuStepsWithinRangesSavesAndApplies) {
  Engine::Scene scene;
  auto menu = scene.CreateGameObject("Settings")->AddComponent<SettingsMenu>();
  menu->path = path;
  GameSettings applied;
  int applies = 0;
  menu->apply = [&](const GameSettings& s) {
    applied = s;
    ++applies;
  };
  // More steps than the range holds, so the last ones push against the maximum and must stay
  // there.
  for (int i = 0; i < 30; ++i) menu->Change(Setting::FieldOfView, 1);
  EXPECT_EQ(applied.fieldOfView, kFieldOfViewRange.max);
  // Three steps in one call, which apply only once.
  menu->Change(Setting::MasterVolume, -3);
  EXPECT_NEAR(applied.masterVolume, 0.7f, 1e-5f);
  for (int i = 0; i < 20; ++i) menu->Change(Setting::LookSensitivity, -1);
  EXPECT_EQ(applied.lookSensitivity, kLookSensitivityRange.min);
  menu->Change(Setting::ShowFrameRate);
  EXPECT_TRUE(applied.showFrameRate);
  // 30 + 1 + 20 + 1 calls: a step that is stopped at the limit still applies.
  EXPECT_EQ(applies, 52);
  EXPECT_EQ(LoadGameSettings(path), applied);
  EXPECT_EQ(menu->ValueText(Setting::MasterVolume), "70%");
  EXPECT_EQ(menu->ValueText(Setting::ShowFrameRate), "On");
}

// `--mouse-look` wins over the saved choice for its run: shown and applied, but
// saving another change keeps the file's choice; the page's own choice is saved.
TEST_F(SettingsFile, TheRunsOwnMouseLookIsAppliedButOnlyThePagesChoiceIsSaved) {
  Write(R"({"mouseLook": "captured"})");
  Engine::Scene scene;
  auto menu = scene.CreateGameObject("Settings")->AddComponent<SettingsMenu>();
  menu->path = path;
  menu->settings = LoadGameSettings(path);
  menu->capturedMouseThisRun = false;
  // Starts as the opposite of the expected value, so the check after Refresh fails if apply was
  // not called.
  bool captured = true;
  menu->apply = [&](const GameSettings& s) { captured = s.capturedMouse; };
  menu->Refresh();
  EXPECT_FALSE(captured);
  EXPECT_EQ(menu->ValueText(Setting::MouseLook), "Drag");
  menu->Change(Setting::MasterVolume, -1);
  EXPECT_FALSE(captured);
  EXPECT_TRUE(LoadGameSettings(path).capturedMouse) << "the run's choice is not saved";
  // The first switch starts from the Drag in force for this run, not from the saved captured, so
  // it gives captured and then drag. From here on the file follows the page.
  for (const bool expected : {true, false}) {
    menu->Change(Setting::MouseLook);
    EXPECT_EQ(captured, expected);
    EXPECT_EQ(menu->ValueText(Setting::MouseLook), expected ? "Captured" : "Drag");
    EXPECT_EQ(LoadGameSettings(path).capturedMouse, expected);
  }
}
