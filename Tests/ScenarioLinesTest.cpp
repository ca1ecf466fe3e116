// Scenario lines read and run inside the test: every bad line refused with one
// clear reason before it can run, bounded runs, gestures planned frame by frame,
// and reports that fail to write said to fail.
#include "App/Scenario.h"
#include "Engine/Core/Component.h"
#include "Engine/Input/Input.h"
#include "Engine/Render/Pixels.h"
#include "Engine/Services/Reachability.h"
#include "Engine/UI/EventSystem.h"
#include "Scenes/GameScene.h"
#include "Engine/World/StandardServices.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using Quarrystead::App::ParseScenarioLine;
using Quarrystead::App::ScenarioLine;

// Pairs a line with how its refusal must begin. The parsing test and the run-time test share it;
// both compare just the start, so a case can stop once the text has named the command and
// argument.
struct BadLine {
  const char* line;
  const char* error;  // the start of the reason given
};

TEST(ScenarioLines, BadLinesAreRefusedWithTheirReason) {
  // Several values sit at an edge. At 60 frames a second a day is 86400 * 60 = 5184000 frames, so
  // 5184001 is one too many, and 35791394 seconds would be 2147483640 frames, just under the
  // largest 32-bit int. 1e30 fits in a float and 1e40 does not, so both kinds of too large are
  // tried.
  const BadLine cases[] = {
      {"jump 3", "unknown command 'jump'"},
      {"\x01\x7f go", "unknown command '\\x01\\x7f'"},
      {"tap 10", "malformed 'tap' command: needs X Y"},
      {"tap 1 2 3", "malformed 'tap' command: needs X Y"},
      {"dump", "malformed 'dump' command: needs FILE"},
      // Durations and counts stop at a day; nothing wraps or overflows.
      {"hold 10 10 35791394", "malformed 'hold' command: T must be a number of seconds from 0 to 86400"},
      {"hold 10 10 1e30", "malformed 'hold' command: T must"},
      {"drag 0 0 9 9 35791394", "malformed 'drag' command: T must"},
      {"wait 4e7", "malformed 'wait' command: T must"},
      {"wait 1e30", "malformed 'wait' command: T must"},
      {"wait 1e40", "malformed 'wait' command: T must"},
      {"wait -1", "malformed 'wait' command: T must"},
      {"wait nan", "malformed 'wait' command: T must"},
      {"wait inf", "malformed 'wait' command: T must"},
      {"frames 5184001", "malformed 'frames' command: N must be a whole number of frames from 0 to 5184000"},
      {"frames 99999999999", "malformed 'frames' command: N must"},
      {"frames -1", "malformed 'frames' command: N must"},
      {"frames 1.5", "malformed 'frames' command: N must"},
      // Numbers must be finite and within reach.
      {"look 3.4e38 0", "malformed 'look' command: YAW must be a number from -1000000 to 1000000"},
      {"look 0 nan", "malformed 'look' command: PITCH must"},
      {"teleport nan 0 0", "malformed 'teleport' command: X must"},
      {"teleport 0 -inf 0", "malformed 'teleport' command: Y must"},
      {"place Stone 0 1 3.4e38", "malformed 'place' command: Z must"},
      {"tap 1e7 0", "malformed 'tap' command: X must"},
      {"mouse move 3.4e38 0", "malformed 'mouse move' command: DX must"},
      {"touch began 0 0 nan", "malformed 'touch' command: Y must"},
      // Words from a fixed list.
      {"touch wiggle 0 1 1", "malformed 'touch' command: PHASE must be one of"},
      {"touch began -1 1 1", "malformed 'touch' command: ID must"},
      {"touch began 1001 1 1", "malformed 'touch' command: ID must"},
      {"mouse down 3", "malformed 'mouse down' command: B must be a mouse button"},
      {"mouse scroll 1 1", "malformed 'mouse' command: needs mouse down [B], mouse up [B] or mouse move DX DY"},
      {"mouse", "malformed 'mouse' command: needs"},
      {"key Banana", "unknown key 'Banana'"},
      {"focus maybe", "malformed 'focus' command"},
      {"network sideways", "malformed 'network' command"},
  };
  for (const BadLine& c : cases) {
    ScenarioLine parsed;
    std::string error;
    EXPECT_FALSE(ParseScenarioLine(c.line, parsed, error)) << c.line;
    // Searching backwards from position 0 can match at the very start and nowhere else: the result
    // is 0 when the reason begins as given, and npos even if the text turns up later.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.line << " gave: " << error;
    // A reason has to fit on one line whatever the input held; the control bytes in the second
    // case must come back as printable escapes.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST(ScenarioLines, GoodLinesFindTheirCommand) {
  // The accepted side of the limits above: 86400 seconds, 0 frames and a yaw of -1000000 are still
  // in range. Leading spaces, a trailing comment, a carriage return from a Windows line ending and
  // a left-out mouse button must not matter either.
  const std::pair<const char*, const char*> cases[] = {
      {"  tap 1 2  # a comment", "tap"},       {"mouse down", "mouse down"},
      {"mouse down 2", "mouse down"},          {"mouse up", "mouse up"},
      {"mouse move -3 4.5", "mouse move"},     {"touch stationary 3 1 1", "touch"},
      {"touch canceled 3 1 1", "touch"},       {"key 1", "key"},
      {"wait 86400", "wait"},                  {"frames 0", "frames"},
      {"hold 1 1 0\r", "hold"},                {"look -1000000 90", "look"},
      {"network offline", "network"},          {"focus false", "focus"},
  };
  for (const auto& [line, name] : cases) {
    ScenarioLine parsed;
    std::string error;
    ASSERT_TRUE(ParseScenarioLine(line, parsed, error)) << line << ": " << error;
    // Fatal, because the next check reads the name through this pointer.
    ASSERT_NE(parsed.command, nullptr) << line;
    EXPECT_EQ(parsed.command->name, name);
  }
  // A line with nothing to do parses successfully but leaves the command null, so true alone does
  // not mean there is a command to use.
  for (const char* blank : {"", "   ", "# only a note", "\t#"}) {
    ScenarioLine parsed;
    std::string error;
    EXPECT_TRUE(ParseScenarioLine(blank, parsed, error));
    EXPECT_EQ(parsed.command, nullptr);
  }
}

// Notes, every frame, how many input events wait in the scripted source.
class PlannedWatch : public Engine::Component {
 public:
  // Not owned, and read without a null check: set it before the first frame runs.
  Engine::ScriptedInputSource* source = nullptr;
  std::size_t most = 0;
  void Update() override { most = std::max(most, source->plannedCount()); }
};

// The game scene as headless runs build it, with a runner over it.
class ScenarioRun : public ::testing::Test {
 protected:
  // Reachability is overridden so the results do not hang on the network of the machine running
  // the tests. A fatal failure in here makes the framework skip the test body, so no test runs on
  // a scene that failed to build.
  void SetUp() override {
    Engine::Reachability::SetOverride(Engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    input.SetSource(script);
    input.SetScreenSize(800, 600);
    Quarrystead::Scenes::GameSceneOptions options;
    options.phone = false;
    game = Quarrystead::Scenes::BuildGameScene(scene, options);
    ASSERT_TRUE(game.error.empty()) << game.error;
  }
  // The override is static state that outlives the fixture; left in place, it would reach later
  // tests in the same process.
  void TearDown() override { Engine::Reachability::ClearOverride(); }

  // Runs a line; the reason it failed, or empty.
  std::string Run(const std::string& line) {
    std::string error;
    return runner.RunLine(line, error) ? std::string() : error;
  }

  // Declaration order matters from here down: members are built in this order, and input, ctx and
  // runner are each made from ones above them.
  Engine::Scene scene{Engine::StandardServices};
  std::shared_ptr<Engine::ScriptedInputSource> script = std::make_shared<Engine::ScriptedInputSource>();
  Engine::Input& input = scene.input();
  Quarrystead::Scenes::GameScene game;
  // Pictures without a window: a small blank image through the PNG writer.
  Quarrystead::App::ScenarioContext ctx{
      scene, *script, game, [](const std::string& path) { return Engine::WritePng(path, Engine::Pixels(4, 4)); }};
  // Works on the fixture's ctx itself, so a test can change a callback there after construction
  // and the next line run sees it.
  Quarrystead::App::ScenarioRunner runner{ctx};
};

TEST_F(ScenarioRun, CommandsRunTheirFrames) {
  // Waiting runs 60 frames a second. A hold takes its time plus one frame (1 s gives 61) and a
  // drag its time plus two (0.5 s gives 32), with at least one frame for the time itself, hence 2
  // and 3 at zero. Keys, looks and mouse moves run no frames of their own.
  const std::pair<const char*, int> cases[] = {
      {"frames 3", 3},        {"wait 0.5", 30},      {"tap 10 10", 3},
      {"hold 10 10 0", 2},    {"hold 10 10 1", 61},  {"drag 0 0 50 50 0", 3},
      {"drag 0 0 50 50 0.5", 32}, {"click JumpButton", 2}, {"key A", 0},
      {"look 90 10", 0},      {"mouse move 5 5", 0},
  };
  for (const auto& [line, frames] : cases) {
    // All cases share one scene and its frame count keeps growing, so each is measured as a
    // difference.
    const int before = scene.time().frameCount;
    EXPECT_EQ(Run(line), "") << line;
    EXPECT_EQ(scene.time().frameCount - before, frames) << line;
  }
}

TEST_F(ScenarioRun, ALongDragIsPlannedFrameByFrame) {
  auto watch = scene.CreateGameObject("Watch")->AddComponent<PlannedWatch>();
  watch->source = script.get();
  ASSERT_EQ(Run("frames 1"), "");
  // Twenty seconds is about 1200 frames, so a gesture queued up front would show as a count in the
  // hundreds.
  ASSERT_EQ(Run("drag 100 100 700 500 20"), "");
  EXPECT_LE(watch->most, 1u);  // never the whole gesture ahead of time
  EXPECT_TRUE(script->finished());  // and the finger was lifted at the end
}

TEST_F(ScenarioRun, FailuresAtRunTimeNameTheirCause) {
  // The folder is absent, so the file cannot be opened at all. /dev/full below opens normally and
  // fails once data is written, which catches a writer that checks the opening alone.
  const std::string missing = "/nonexistent-folder/out";
  const BadLine cases[] = {
      {"place Cheese 0 1 0", "unknown block kind 'Cheese'"},
      {"select cheese", "unknown block kind 'cheese'"},
      {"click NoSuchButton", "no control named 'NoSuchButton'"},
      {"dump /dev/full", "cannot write '/dev/full'"},
      {"screenshot /dev/full", "could not write '/dev/full'"},
  };
  // The streamed text is evaluated only when the check fails, so a passing case runs its line
  // once.
  for (const BadLine& c : cases) EXPECT_EQ(Run(c.line).rfind(c.error, 0), 0u) << c.line << ": " << Run(c.line);
  EXPECT_EQ(Run("dump " + missing + ".json"), "cannot write '" + missing + ".json'");
  EXPECT_EQ(Run("screenshot " + missing + ".png"), "could not write '" + missing + ".png'");
  // An empty callback stands for a run without a renderer, and the command must say so instead of
  // calling it.
  ctx.screenshot = nullptr;
  EXPECT_EQ(Run("screenshot shot.png"), "screenshot needs the renderer, which this run does not have");
}

TEST_F(ScenarioRun, TheDumpCountsObjectsAndBodies) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("quarry-dump-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".json");
  ASSERT_EQ(Run("place Stone 0 1 3"), "");
  ASSERT_EQ(Run("place Stone 0 2 3"), "");
  ASSERT_EQ(Run("frames 2"), "");
  ASSERT_EQ(Run("dump " + file.string()), "");
  std::ifstream in(file);
  // With exceptions turned off, a missing or malformed file gives a discarded value, which the
  // is_object check turns into a plain test failure.
  const auto doc = nlohmann::json::parse(in, nullptr, false);
  std::filesystem::remove(file);
  ASSERT_TRUE(doc.is_object());
  // No frame runs between the dump and these checks, so the live scene still has the counts that
  // were written.
  EXPECT_EQ(doc["objects"], scene.ObjectCount());
  EXPECT_EQ(doc["bodies"], scene.physics().BodyCount());
  EXPECT_GE(doc["bodies"].get<int>(), 3);  // the ground and the two blocks
}

}  // namespace

TEST_F(ScenarioRun, TheDumpReportsFrameAndDrawTimesOnceEach) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("quarry-times-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".json");
  auto read = [&] {
    std::ifstream in(file);
    return nlohmann::json::parse(in, nullptr, false);
  };
  // Has to come before ctx.draw is set below.
  EXPECT_EQ(Run("render 3"), "render needs the renderer, which this run does not have");
  // Draws that take 1, 2, ... 100 ms, each sending a triangle more.
  int drawn = 0;
  ctx.draw = [&](Quarrystead::App::DrawnFrame& f) {
    ++drawn;
    // In order: milliseconds, triangles, draw calls. The three differ in the last draw, so swapped
    // fields would show in the dump.
    f = {double(drawn), std::size_t(drawn), 7};
    return true;
  };
  ASSERT_EQ(Run("frames 4"), "");
  const int frames = scene.time().frameCount;
  ASSERT_EQ(Run("render 100"), "");
  EXPECT_EQ(scene.time().frameCount, frames);  // drawing runs no frames
  ASSERT_EQ(Run("dump " + file.string()), "");
  auto doc = read();
  ASSERT_TRUE(doc.is_object());
  // Still 4 after the 100 draws: drawing is not counted as frames.
  EXPECT_EQ(doc["frameMs"]["frames"], 4);
  // These are real timings that vary by machine, so only their order can be checked.
  EXPECT_LE(doc["frameMs"]["median"].get<double>(), doc["frameMs"]["worst"].get<double>());
  EXPECT_EQ(doc["render"]["frames"], 100);
  // The median is a value that was measured, the 50th of 1 to 100, not the average 50.5 of the
  // middle two; likewise p99 is the 99th.
  EXPECT_EQ(doc["render"]["medianMs"], 50.0);
  EXPECT_EQ(doc["render"]["p99Ms"], 99.0);
  // Matches the last draw's count; a sum over the draws would be 5050.
  EXPECT_EQ(doc["render"]["triangles"], 100);
  EXPECT_EQ(doc["render"]["drawCalls"], 7);
  // Reported once: the next dump has neither.
  ASSERT_EQ(Run("dump " + file.string()), "");
  doc = read();
  std::filesystem::remove(file);
  EXPECT_FALSE(doc.contains("frameMs"));
  EXPECT_FALSE(doc.contains("render"));
}
