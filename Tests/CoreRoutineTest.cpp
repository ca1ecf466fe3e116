// Timed routines: every kind of wait, awaiting another routine, stopping,
// ending with the owner's object, and their frames' slabs.
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Scene.h"
#include "Engine/Core/SmallPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

using namespace Engine;

namespace {

struct Host : Component {
  std::vector<std::string> log;
  int frameOf(const std::string& what) const;
};

Routine Seconds(Host* h, float s) {
  co_await WaitForSeconds{s};
  h->log.push_back("seconds@" + std::to_string(h->time().frameCount));
}
Routine Realtime(Host* h, float s) {
  co_await WaitForSecondsRealtime{s};
  h->log.push_back("real@" + std::to_string(h->time().frameCount));
}
Routine Until(Host* h, const bool* flag) {
  co_await WaitUntil{[flag] { return *flag; }};
  h->log.push_back("until@" + std::to_string(h->time().frameCount));
}
Routine Child(Host* h) {
  h->log.push_back("child.begin");
  co_await NextFrame{};
  h->log.push_back("child.end");
}
Routine Parent(Host* h) {
  h->log.push_back("parent.begin");
  co_await Child(h);
  h->log.push_back("parent.end@" + std::to_string(h->time().frameCount));
}
Routine Forever(Host* h) {
  for (;;) {
    co_await NextFrame{};
    h->log.push_back("tick");
  }
}

// Locals that live across waits are kept in the routine's frame, 16-aligned
// where their type asks for it.
template <int N>
Routine Holding(Host* h, int id, int frames) {
  alignas(16) std::array<int, N> mine;
  mine.fill(id);
  for (int f = 0; f < frames; ++f) co_await NextFrame{};
  const bool kept = std::all_of(mine.begin(), mine.end(), [id](int v) { return v == id; });
  const bool aligned = reinterpret_cast<std::uintptr_t>(mine.data()) % 16 == 0;
  h->log.push_back(kept && aligned ? "kept" : "overwritten or misaligned");
}

struct RoutineTest : ::testing::Test {
  Scene scene;
  Ref<Host> host = scene.CreateGameObject("host")->AddComponent<Host>();
};

}  // namespace

TEST_F(RoutineTest, GameSecondsFollowTheScaledClockAndZeroStillWaitsAFrame) {
  host->StartRoutine(Seconds(host.Get(), 0.0f));
  host->StartRoutine(Seconds(host.Get(), 0.5f));
  scene.Step(1);
  EXPECT_EQ(host->log, std::vector<std::string>{"seconds@1"});
  scene.time().timeScale = 0.0f;
  scene.Step(100);
  EXPECT_EQ(host->log.size(), 1u);
  scene.time().timeScale = 1.0f;
  scene.Step(30);
  EXPECT_EQ(host->log.back(), "seconds@130");
}

TEST_F(RoutineTest, RealSecondsRunWhilePaused) {
  scene.time().timeScale = 0.0f;
  host->StartRoutine(Realtime(host.Get(), 0.5f));
  scene.Step(30);
  EXPECT_EQ(host->log, std::vector<std::string>{"real@30"});
}

TEST_F(RoutineTest, WaitUntilIsTestedOncePerLaterFrame) {
  bool flag = true;  // already true: still resumes only in the next frame
  host->StartRoutine(Until(host.Get(), &flag));
  EXPECT_TRUE(host->log.empty());
  scene.Step(1);
  EXPECT_EQ(host->log, std::vector<std::string>{"until@1"});
  flag = false;
  host->StartRoutine(Until(host.Get(), &flag));
  scene.Step(5);
  flag = true;
  scene.Step(1);
  EXPECT_EQ(host->log.back(), "until@7");
}

TEST_F(RoutineTest, AwaitingAnotherRoutineResumesWhenItEnds) {
  host->StartRoutine(Parent(host.Get()));
  EXPECT_EQ(host->log, (std::vector<std::string>{"parent.begin", "child.begin"}));
  scene.Step(1);
  EXPECT_EQ(host->log, (std::vector<std::string>{"parent.begin", "child.begin", "child.end",
                                                 "parent.end@1"}));
}

TEST_F(RoutineTest, HandleStopsOneRoutine) {
  auto h = host->StartRoutine(Forever(host.Get()));
  scene.Step(2);
  EXPECT_TRUE(h.IsRunning());
  h.Stop();
  scene.Step(2);
  EXPECT_FALSE(h.IsRunning());
  EXPECT_EQ(host->log.size(), 2u);
}

TEST_F(RoutineTest, RoutinesEndWhenTheirObjectIsDeactivatedOrDestroyed) {
  struct Case {
    bool destroy;
  };
  for (Case c : {Case{false}, Case{true}}) {
    Scene s;
    auto o = s.CreateGameObject("o");
    auto h = o->AddComponent<Host>();
    auto r = h->StartRoutine(Forever(h.Get()));
    s.Step(1);
    if (c.destroy)
      s.Destroy(*o);
    else
      o->SetActive(false);
    s.Step(1);
    if (!c.destroy) o->SetActive(true);  // reactivation does not bring it back
    s.Step(3);
    EXPECT_FALSE(r.IsRunning());
    if (c.destroy)
      EXPECT_FALSE(h);  // freed: a resume now would write into freed memory
    else
      EXPECT_LE(h->log.size(), 2u);
  }
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectIsRefused) {
  host->gameObject().SetActive(false);
  auto r = host->StartRoutine(Forever(host.Get()));
  EXPECT_FALSE(r.IsRunning());
}

// Frames of several sizes (the largest past the pooled ones) start and end in
// a mixed order, one is made and dropped unstarted: each keeps its locals, a
// handle outlives its routine, and a second burst takes no more slab memory
// than the first left.
TEST_F(RoutineTest, FramesKeepTheirLocalsAndBurstsDoNotGrowThePool) {
  std::vector<RoutineHandle> handles;
  auto burst = [&] {
    handles.clear();
    host->log.clear();
    for (int i = 0; i < 3000; ++i) {
      const int frames = 1 + i % 4;
      switch (i % 4) {
        case 0: handles.push_back(host->StartRoutine(Holding<1>(host.Get(), i, frames))); break;
        case 1: handles.push_back(host->StartRoutine(Holding<20>(host.Get(), i, frames))); break;
        case 2: handles.push_back(host->StartRoutine(Holding<100>(host.Get(), i, frames))); break;
        default: handles.push_back(host->StartRoutine(Holding<200>(host.Get(), i, frames))); break;
      }
    }
    for (std::size_t i = 0; i < handles.size(); i += 5) handles[i].Stop();
    { Routine neverStarted = Holding<20>(host.Get(), -1, 1); }
    scene.Step(5);
    EXPECT_EQ(std::count(host->log.begin(), host->log.end(), "kept"), 2400);
    EXPECT_EQ(host->log.size(), 2400u);
    for (auto& h : handles) EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(scene.routines().Count(), 0u);
  };
  burst();
  const std::size_t slabs = PoolSlabBytes();
  burst();
  EXPECT_LE(PoolSlabBytes(), slabs);
  handles.front().Stop();  // long after its routine ended: nothing to stop
  EXPECT_FALSE(handles.front().IsRunning());
}
