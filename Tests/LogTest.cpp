// The log's file: every line kept in a fresh file per run, earlier runs moved
// aside, rotation once the file is full; levels by name; lines nothing takes.
#include "Engine/Core/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Returns the whole file, or an empty string if it cannot be opened, so a missing file shows up as
// a failed search for its text.
std::string Read(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(Log, AFileKeepsEveryLineAndEachRunStartsAFreshOne) {
  const fs::path dir = fs::temp_directory_path() / "quarry-log-test" / "made" / "here";
  // Removes the whole quarry-log-test folder, so files from an earlier run cannot pass for rotated
  // ones, and AddFile has to create the nested folders itself.
  fs::remove_all(dir.parent_path().parent_path());
  const fs::path file = dir / "quarrystead.log";
  ASSERT_TRUE(Engine::Log::AddFile(file.string(), 4096, 2));
  Engine::Log::Info("Block clicked: {}", "Stone");
  Engine::Log::Warning("careful");
  // Closing comes before reading so that both lines are in the file. It also detaches the file,
  // which is why the next line must not appear in it.
  Engine::Log::CloseFiles();
  Engine::Log::Info("after the file was closed");
  const std::string first = Read(file);
  EXPECT_NE(first.find("[info] Block clicked: Stone"), std::string::npos) << first;
  EXPECT_NE(first.find("[warning] careful"), std::string::npos);
  EXPECT_EQ(first.find("after the file"), std::string::npos);

  // The next run: the first moves to .1, and a full file rotates again.
  ASSERT_TRUE(Engine::Log::AddFile(file.string(), 4096, 2));
  // With its level tag and line end each line takes at least 28 bytes, so 200 lines need more than
  // 5600 and pass the 4096 limit. That forces a rotation on top of the one made when the file was
  // opened.
  for (int i = 0; i < 200; ++i) Engine::Log::Info("line {} of a long run", i);
  Engine::Log::CloseFiles();
  EXPECT_LE(fs::file_size(file), 4096u);
  EXPECT_TRUE(fs::exists(dir / "quarrystead.1.log"));
  EXPECT_TRUE(fs::exists(dir / "quarrystead.2.log"));
  EXPECT_FALSE(fs::exists(dir / "quarrystead.3.log")) << "only two older files are kept";
  // The newest line has to be in the current file; rotation may push out only older ones.
  EXPECT_NE(Read(file).find("line 199 of a long run"), std::string::npos);
  fs::remove_all(dir.parent_path().parent_path());
}

TEST(Log, AFileThatCannotBeOpenedIsAWarningNotAFailure) {
  Engine::LogCapture log;
  EXPECT_FALSE(Engine::Log::AddFile("/proc/no/such/place/quarrystead.log"));
  // One warning and no more, and it names the path, so a user can tell which file was refused.
  ASSERT_EQ(log.Texts(Engine::LogLevel::Warning).size(), 1u);
  EXPECT_NE(log.Texts(Engine::LogLevel::Warning)[0].find("/proc/no/such/place/quarrystead.log"), std::string::npos);
}

TEST(Log, LevelsAreReadByName) {
  struct Case {
    const char* name;
    bool ok;
    std::optional<Engine::LogLevel> level;
  };
  const Case cases[] = {{"info", true, Engine::LogLevel::Info},       {"WARNING", true, Engine::LogLevel::Warning},
                        {"warn", true, Engine::LogLevel::Warning},    {"error", true, Engine::LogLevel::Error},
                        {"off", true, std::nullopt},                  {"loud", false, Engine::LogLevel::Info},
                        {"", false, Engine::LogLevel::Info}};
  for (const Case& c : cases) {
    // Starts at Info so that a refused name shows the level was left alone. For "off" the call
    // succeeds and empties the optional, which means no level at all and not a failure.
    std::optional<Engine::LogLevel> level = Engine::LogLevel::Info;
    EXPECT_EQ(Engine::Log::ParseLevel(c.name, level), c.ok) << c.name;
    EXPECT_EQ(level, c.level) << c.name;
  }
}

namespace {
// Counts the times it is formatted.
struct Counted {
  // A pointer, so that copies made on the way to the formatter still count in the test's own
  // variable.
  int* formatted;
};
}  // namespace

template <>
struct fmt::formatter<Counted> : fmt::formatter<int> {
  // Counts first and then prints the new count, so the text itself tells which formatting it was:
  // the first gives 1, the second 2.
  auto format(const Counted& c, format_context& ctx) const { return fmt::formatter<int>::format(++*c.formatted, ctx); }
};

TEST(Log, ALineNothingTakesIsNotFormattedAndEveryTakerGetsItsLevels) {
  // With the console off and no file or capture attached, even an error has no taker, so the
  // arguments must not be formatted.
  Engine::Log::SetConsoleLevel(std::nullopt);
  int formatted = 0;
  Engine::Log::Info("nobody reads {}", Counted{&formatted});
  Engine::Log::Error("nobody reads {} either", Counted{&formatted});
  EXPECT_EQ(formatted, 0);
  {
    Engine::LogCapture log;
    Engine::Log::Info("line {}", Counted{&formatted});
    Engine::Log::Warning("line {}", Counted{&formatted});
    EXPECT_EQ(formatted, 2);
    EXPECT_EQ(log.Count("line 1"), 1);
    EXPECT_EQ(log.Texts(Engine::LogLevel::Warning), std::vector<std::string>{"line 2"});
  }
  // A console that takes warnings and errors only.
  Engine::Log::SetConsoleLevel(Engine::LogLevel::Warning);
  // When this variable starts with '1' the console is silent whatever its level, so the expected
  // answer for warnings depends on the environment the tests run in.
  const bool quiet = std::getenv("QUARRY_LOG_QUIET") != nullptr && *std::getenv("QUARRY_LOG_QUIET") == '1';
  EXPECT_FALSE(Engine::Log::Wanted(Engine::LogLevel::Info));
  EXPECT_EQ(Engine::Log::Wanted(Engine::LogLevel::Warning), !quiet);
  // The console level belongs to the whole process and is not undone at the end of a scope, so it
  // is set back to Info for the tests that run later.
  Engine::Log::SetConsoleLevel(Engine::LogLevel::Info);
}
