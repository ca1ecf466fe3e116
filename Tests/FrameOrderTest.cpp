// The steps of a scene's frame in the order Scene::Frame runs them, and where
// work posted to the main thread from other threads lands in that order.
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Scene.h"
#include "Engine/Input/Input.h"
#include "Engine/Input/ScriptedInputSource.h"
#include "Engine/World/StandardServices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace Engine;

namespace {

// The switch has no default, so compilers that warn about unhandled enumerators can point at a
// step added without a name here. Such a step would be logged as "?".
const char* Name(FrameStep s) {
  switch (s) {
    case FrameStep::InputSnapshot: return "input";
    case FrameStep::PointerEvents: return "pointers";
    case FrameStep::MainThreadTasks: return "tasks";
    case FrameStep::Physics: return "physics";
    case FrameStep::Starts: return "starts";
    case FrameStep::Updates: return "updates";
    case FrameStep::Routines: return "routines";
    case FrameStep::LateUpdates: return "lateUpdates";
    case FrameStep::Audio: return "audio";
    case FrameStep::Draw: return "draw";
    case FrameStep::EndOfFrameRoutines: return "endOfFrame";
    case FrameStep::TimedDestroys: return "timedDestroys";
    case FrameStep::DestroyQueue: return "destroys";
    case FrameStep::SceneLoad: return "sceneLoad";
  }
  return "?";
}

// A name is added once its step is done, so whatever a task or component logs during a step stands
// before that step's name.
struct StepLog : FrameObserver {
  std::vector<std::string> lines;
  void StepDone(FrameStep s) override { lines.push_back(Name(s)); }
};

// The log pointer must be set before the first frame, since Update uses it without a null check.
// Pointing it at the step log puts both kinds of entry in one sequence.
struct Updater : Component {
  std::vector<std::string>* log = nullptr;
  void Update() override { log->push_back("Update"); }
};

// GoogleTest builds a new fixture for each test, so every test begins with an empty log and a
// scene that has not yet run a frame.
struct FrameOrder : ::testing::Test {
  Scene scene{StandardServices};
  std::shared_ptr<ScriptedInputSource> script = std::make_shared<ScriptedInputSource>();
  StepLog steps;
  void SetUp() override {
    scene.input().SetSource(script);
    scene.SetFrameObserver(&steps);
  }
};

}  // namespace

TEST_F(FrameOrder, EveryStepRunsOnceAFrameInTheOrderFrameSpellsOut) {
  scene.Frame(1 / 60.f);
  // Comparing the whole list catches a missing or repeated step as well as a wrong order.
  EXPECT_EQ(steps.lines,
            (std::vector<std::string>{"input", "pointers", "tasks", "physics", "starts", "updates",
                                      "routines", "lateUpdates", "audio", "draw", "endOfFrame",
                                      "timedDestroys", "destroys", "sceneLoad"}));
}

TEST_F(FrameOrder, ATaskPostedFromAnotherThreadRunsOnTheMainThreadRightAfterTheInputSnapshot) {
  auto u = scene.CreateGameObject("u")->AddComponent<Updater>();
  u->log = &steps.lines;
  // The key goes down in frame 0, the first one run, so the task can see it as newly pressed only
  // if the input snapshot came before it.
  script->KeyDown(0, KeyCode::W);
  const std::thread::id mainThread = std::this_thread::get_id();
  bool ranOnMain = false, sawThisFramesKey = false;
  std::thread other([&] {
    scene.tasks().Post([&] {
      ranOnMain = std::this_thread::get_id() == mainThread;
      sawThisFramesKey = scene.input().GetKeyDown(KeyCode::W);
      steps.lines.push_back("task");
    });
  });
  // Joining first guarantees that the task is already queued when the frame starts, and that the
  // check for an empty log does not race with the other thread.
  other.join();
  EXPECT_TRUE(steps.lines.empty());  // nothing runs until the frame does

  scene.Frame(1 / 60.f);
  // Seven entries reach just far enough: "task" comes before "tasks" because it is logged inside
  // that step, and "Update" likewise precedes "updates", which would be the eighth.
  const std::vector<std::string> head(steps.lines.begin(), steps.lines.begin() + 7);
  EXPECT_EQ(head, (std::vector<std::string>{"input", "pointers", "task", "tasks", "physics",
                                            "starts", "Update"}));
  EXPECT_TRUE(ranOnMain);
  EXPECT_TRUE(sawThisFramesKey);
}

TEST_F(FrameOrder, TasksPostedWhileTasksRunWaitForTheNextFrame_NoneIsLostUnderContention) {
  std::vector<int> order;
  scene.tasks().Post([&] {
    order.push_back(1);
    // Were this inner task run in the same frame, the first check would find 1 and 2 together, and
    // a task that keeps reposting itself could hold up a frame forever.
    scene.tasks().Post([&] { order.push_back(2); });
  });
  scene.Frame(1 / 60.f);
  EXPECT_EQ(order, std::vector<int>{1});
  scene.Frame(1 / 60.f);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));

  // Two threads post while the main thread runs frames: every task runs once,
  // each thread's in the order it posted them.
  constexpr int kEach = 2000;
  // These lists need no lock: the posting threads only queue the tasks, and the main thread does
  // the appending while it runs frames.
  std::vector<int> seen[2];
  std::atomic<int> done{0};
  auto poster = [&](int who) {
    for (int i = 0; i < kEach; ++i) scene.tasks().Post([&seen, who, i] { seen[who].push_back(i); });
    // Raised only after a thread's last Post, so once the count is 2 everything has been queued.
    ++done;
  };
  std::thread a(poster, 0), b(poster, 1);
  while (done < 2) scene.Frame(1 / 60.f);
  a.join();
  b.join();
  // The last posts may arrive after the loop's final frame has taken its tasks, so one more frame
  // collects them.
  scene.Frame(1 / 60.f);
  for (const auto& s : seen) {
    // The size is asserted before indexing; with each value equal to its index, it rules out lost,
    // repeated and reordered tasks.
    ASSERT_EQ(s.size(), static_cast<std::size_t>(kEach));
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(s[i], i);
  }
  EXPECT_EQ(scene.tasks().pendingCount(), 0u);
}

TEST(FrameOrderDeath, ABareSceneHasNoServicesAndSaysHowToGetThem) {
  Scene bare;
  bare.Step(2);  // objects, clocks, routines and tasks need no services
  // EXPECT_DEATH runs the call in a child process and matches its error output, so the test itself
  // survives.
  EXPECT_DEATH(bare.physics(), "no physics world: make it with Engine::StandardServices");
}
