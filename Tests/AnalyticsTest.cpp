// Analytics: events appended as JSON lines, and a file that cannot be written.
#include "Engine/Core/Log.h"
#include "Engine/Services/Analytics.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

// Events go through JsonlAnalytics to real paths under the temporary folder, and the results are
// read back from the file or from the captured log.
TEST(Analytics, EachEventIsOneJsonLineWithTimeAndName) {
  const fs::path dir = fs::temp_directory_path() / "quarry-analytics-lines";
  // Events are appended, so lines left by an earlier run would break the count of two. Removing
  // the folder also means the logger has to create "deep" itself.
  fs::remove_all(dir);
  const fs::path file = dir / "deep" / "analytics.jsonl";
  Engine::JsonlAnalytics a(file.string());
  a.LogEvent("Interstitial");
  a.LogEvent("open_build_menu");
  // The logger is still alive here, so each event must reach the file without waiting for its
  // destructor.
  std::ifstream in(file);
  std::vector<nlohmann::json> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(nlohmann::json::parse(l));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["name"], "Interstitial");
  EXPECT_EQ(lines[1]["name"], "open_build_menu");
  // 2026-12-23T16:55:01.123Z
  EXPECT_EQ(lines[0]["time"].get<std::string>().size(), 24u);
  EXPECT_EQ(lines[0]["time"].get<std::string>().back(), 'Z');
  fs::remove_all(dir);
}

TEST(Analytics, AFailedWriteIsLoggedOnceAndTheGameGoesOn) {
  const fs::path dir = fs::temp_directory_path() / "quarry-analytics-dir";
  fs::create_directories(dir);
  Engine::LogCapture log;
  Engine::JsonlAnalytics a(dir.string());  // a folder cannot be appended to
  a.LogEvent("Reward");
  // The second failure must add no further warning.
  a.LogEvent("Reward");
  EXPECT_EQ(log.Texts(Engine::LogLevel::Warning).size(), 1u);
  fs::remove_all(dir);
}
