// Frame order, lifecycle calls, destruction timing and references of the engine core.
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Engine;

namespace {

std::vector<std::string>* gTrace = nullptr;
void Trace(const std::string& s) {
  if (gTrace) gTrace->push_back(s);
}

struct Recorder : Component {
  std::string id = "r";
  void Awake() override { Trace(id + ".Awake"); }
  void OnEnable() override { Trace(id + ".OnEnable"); }
  void OnDisable() override { Trace(id + ".OnDisable"); }
  void Start() override { Trace(id + ".Start"); }
  void Update() override { Trace(id + ".Update"); }
  void LateUpdate() override { Trace(id + ".LateUpdate"); }
  void OnDestroy() override { Trace(id + ".OnDestroy"); }
};

struct RoutineProbe : Component {
  Routine Waits() {
    Trace("routine.begin");
    co_await NextFrame{};
    Trace("routine.nextFrame");
    co_await EndOfFrame{};
    Trace("routine.endOfFrame");
  }
  void Start() override { StartRoutine(Waits()); }
  void Update() override { Trace("probe.Update"); }
  void LateUpdate() override { Trace("probe.LateUpdate"); }
};

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override { gTrace = &trace; }
  void TearDown() override { gTrace = nullptr; }
  std::vector<std::string> trace;
  Scene scene;
};

}  // namespace

TEST_F(CoreTest, LifecycleRunsAwakeAtOnceAndStartBeforeFirstUpdate) {
  auto o = scene.CreateGameObject("a");
  o->AddComponent<Recorder>();
  EXPECT_EQ(trace, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  scene.Frame(1 / 60.f);
  EXPECT_EQ(trace, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.Update",
                                             "r.LateUpdate"}));
}

TEST_F(CoreTest, RoutinesResumeAfterUpdatesAndAfterTheFrameIsDrawn) {
  auto o = scene.CreateGameObject("a");
  o->AddComponent<RoutineProbe>();
  struct Drawer : SceneRenderer {
    void DrawScene(Scene&) override { Trace("draw"); }
  } drawer;
  scene.SetRenderer(&drawer);
  scene.Frame(1 / 60.f);
  scene.Frame(1 / 60.f);
  EXPECT_EQ(trace, (std::vector<std::string>{
                       "routine.begin", "probe.Update", "probe.LateUpdate", "draw",  // frame 1
                       "probe.Update", "routine.nextFrame", "probe.LateUpdate", "draw",
                       "routine.endOfFrame"}));
}

TEST_F(CoreTest, DisabledComponentGetsNoCallsAndStartsWhenFirstEnabled) {
  auto o = scene.CreateGameObject("a");
  auto r = o->AddComponent<Recorder>();
  r->SetEnabled(false);
  scene.Step(2);
  trace.clear();
  r->SetEnabled(true);
  scene.Frame(1 / 60.f);
  EXPECT_EQ(trace, (std::vector<std::string>{"r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"}));
}

TEST_F(CoreTest, InactiveObjectDefersAwakeUntilActivated) {
  auto o = scene.CreateGameObject("a");
  o->SetActive(false);
  o->AddComponent<Recorder>();
  scene.Step(1);
  EXPECT_TRUE(trace.empty());
  o->SetActive(true);
  EXPECT_EQ(trace, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
}

TEST_F(CoreTest, DestructionTakesEffectAtTheEndOfTheFrameAndHandlesTestFalse) {
  auto o = scene.CreateGameObject("doomed");
  auto r = o->AddComponent<Recorder>();
  scene.Step(1);
  struct Killer : Component {
    Ref<GameObject> target;
    bool sawAliveAfterDestroy = false;
    void Update() override {
      if (!target) return;
      scene().Destroy(*target);
      sawAliveAfterDestroy = static_cast<bool>(target);
    }
  };
  auto k = scene.CreateGameObject("killer")->AddComponent<Killer>();
  k->target = o;
  scene.Step(2);  // Start of the killer, then its first Update destroys
  EXPECT_TRUE(k->sawAliveAfterDestroy);
  EXPECT_FALSE(o);
  EXPECT_FALSE(r);
  EXPECT_FALSE(o.IsNull());  // still names what it named
  EXPECT_EQ(trace.back(), "r.OnDestroy");
  EXPECT_EQ(scene.ObjectCount(), 1u);
  EXPECT_EQ(scene.ComponentCount(), 1u);
  // The object is freed: reading through the handle stops the program.
  EXPECT_DEATH((void)o->name(), "destroyed");
  EXPECT_DEATH((void)r->enabled(), "destroyed");
}

TEST_F(CoreTest, DelayedDestroyFollowsGameTimeAndStandsStillAtTimeScaleZero) {
  auto o = scene.CreateGameObject("a");
  scene.Destroy(*o, 0.5f);
  scene.time().timeScale = 0.0f;
  scene.Step(120);
  EXPECT_TRUE(o);
  scene.time().timeScale = 1.0f;
  scene.Step(29);
  EXPECT_TRUE(o);
  scene.Step(1);
  EXPECT_FALSE(o);
}

TEST_F(CoreTest, ObjectsCreatedDuringAFrameStartInTheNextFrame) {
  struct Spawner : Component {
    void Update() override {
      if (spawned) return;
      spawned = true;
      auto r = scene().CreateGameObject("child")->AddComponent<Recorder>();
      r->id = "c";
    }
    bool spawned = false;
  };
  scene.CreateGameObject("s")->AddComponent<Spawner>();
  scene.Frame(1 / 60.f);
  EXPECT_EQ(trace, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));  // renamed after Awake
  scene.Frame(1 / 60.f);
  EXPECT_EQ(trace[2], "c.Start");
  EXPECT_EQ(trace[3], "c.Update");
}

TEST_F(CoreTest, TemplateBuildWakesComponentsTogetherAtTheFinalPose) {
  struct PoseReader : Component {
    vec3 seen{-1};
    bool sawSibling = false;
    void Awake() override {
      seen = transform().position();
      sawSibling = static_cast<bool>(gameObject().GetComponent<Recorder>());
    }
  };
  Template t{"thing", {}, {}, vec3(1), [](GameObject& g) {
               g.AddComponent<PoseReader>();
               g.AddComponent<Recorder>();
             }};
  auto o = scene.Instantiate(t, vec3(3, 4, 5), Math::kIdentity);
  auto p = o->GetComponent<PoseReader>();
  EXPECT_EQ(p->seen, vec3(3, 4, 5));
  EXPECT_TRUE(p->sawSibling);
  EXPECT_EQ(o->name(), "thing");
}

TEST_F(CoreTest, TagsFindLiveActiveObjects) {
  auto a = scene.CreateGameObject("a");
  auto b = scene.CreateGameObject("b");
  a->SetTag("Outline");
  b->SetTag("Outline");
  b->SetActive(false);
  EXPECT_EQ(scene.FindGameObjectsWithTag("Outline").size(), 1u);
  scene.Destroy(*a);
  scene.Step(1);
  EXPECT_TRUE(scene.FindGameObjectsWithTag("Outline").empty());
  b->SetActive(true);
  EXPECT_TRUE(scene.FindWithTag("Outline") == b);
}

TEST_F(CoreTest, LoadSceneKeepsOnlySurvivorsAndRestartsSceneTime) {
  auto keep = scene.CreateGameObject("keep");
  keep->DontDestroyOnLoad();
  auto child = scene.CreateGameObject("child", &keep->transform());
  auto gone = scene.CreateGameObject("gone");
  scene.Step(10);
  bool built = false;
  scene.LoadScene([&](Scene& s) {
    built = true;
    s.CreateGameObject("fresh");
  });
  scene.Step(1);
  EXPECT_TRUE(built);
  EXPECT_TRUE(keep);
  EXPECT_TRUE(child);
  EXPECT_FALSE(gone);
  EXPECT_TRUE(scene.Find("fresh"));
  EXPECT_DOUBLE_EQ(scene.time().timeSinceLevelLoad, 0.0);
  EXPECT_GT(scene.time().time, 0.1);
}

TEST_F(CoreTest, LookAtTurnsForwardToThePointWithWorldUpAndDetachingKeepsTheWorldPose) {
  auto parent = scene.CreateGameObject("parent");
  parent->transform().SetPositionAndRotation({3, 0, 0}, Math::Euler(0, 90, 0));
  auto child = scene.CreateGameObject("child", &parent->transform());
  child->transform().SetLocalPosition({0, 5, -10});
  const vec3 eye = child->transform().position();
  child->transform().LookAt({3, 2, 0});
  const vec3 f = child->transform().forward();
  EXPECT_NEAR(glm::length(f - glm::normalize(vec3(3, 2, 0) - eye)), 0.0f, 1e-5f);
  EXPECT_NEAR(child->transform().right().y, 0.0f, 1e-5f);  // no roll
  EXPECT_GT(child->transform().up().y, 0.0f);
  const quat turned = child->transform().rotation();
  child->transform().LookAt(eye);  // its own position: nothing to face
  EXPECT_NEAR(std::fabs(glm::dot(child->transform().rotation(), turned)), 1.0f, 1e-6f);

  child->transform().SetParent(nullptr, true);
  parent->transform().SetPosition({50, 0, 0});
  EXPECT_NEAR(glm::length(child->transform().position() - eye), 0.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(glm::dot(child->transform().rotation(), turned)), 1.0f, 1e-6f);
}

TEST_F(CoreTest, PausedUpdatesStopUntilResumedAndThenRunAfterTheOthers) {
  // Update and LateUpdate pause and resume apart.
  struct Pauser : Recorder {
    bool late = false;
    int updates = 0;
    int lateUpdates = 0;
    void Update() override {
      Recorder::Update();
      if (++updates == 2 && !late) PauseUpdates();
    }
    void LateUpdate() override {
      Recorder::LateUpdate();
      if (++lateUpdates == 2 && late) PauseLateUpdates();
    }
    void Resume() { late ? ResumeLateUpdates() : ResumeUpdates(); }
  };
  for (bool late : {false, true}) {
    const std::string hook = late ? ".LateUpdate" : ".Update";
    auto p = scene.CreateGameObject("p")->AddComponent<Pauser>();
    p->id = "p";
    p->late = late;
    auto q = scene.CreateGameObject("q")->AddComponent<Recorder>();
    q->id = "q";
    scene.Step(4);
    EXPECT_EQ(late ? p->lateUpdates : p->updates, 2) << hook;
    EXPECT_EQ(late ? p->updates : p->lateUpdates, 4) << hook;
    trace.clear();
    p->Resume();
    p->Resume();  // once is enough: it is listed once
    scene.Step(1);
    EXPECT_EQ(late ? p->lateUpdates : p->updates, 3) << hook;
    std::vector<std::string> order;
    for (const std::string& t : trace)
      if (t.ends_with(hook)) order.push_back(t);
    EXPECT_EQ(order, (std::vector<std::string>{"q" + hook, "p" + hook})) << hook;
    scene.Destroy(p->gameObject());
    scene.Destroy(q->gameObject());
    scene.Step(1);
  }
}

// Paused before it is added, a component is not updated until it resumes
// (and then runs after the others); its other hook stays paused.
TEST_F(CoreTest, UpdatesPausedAtConstructionNeverRunUntilResumed) {
  struct Asleep : Recorder {
    Asleep() {
      id = "a";
      PauseUpdates();
      PauseLateUpdates();
    }
    void WakeUpdates() { ResumeUpdates(); }
  };
  auto a = scene.CreateGameObject("a")->AddComponent<Asleep>();
  auto q = scene.CreateGameObject("q")->AddComponent<Recorder>();
  q->id = "q";
  scene.Step(2);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "a.Start"), 1);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "a.Update") + std::count(trace.begin(), trace.end(), "a.LateUpdate"), 0);
  trace.clear();
  a->WakeUpdates();
  scene.Step(1);
  EXPECT_EQ(trace, (std::vector<std::string>{"q.Update", "a.Update", "q.LateUpdate"}));
}

// Once a class is known to have no Update or LateUpdate its components are no
// longer listed, switched on or off: a subclass that has them, or a class that
// has them and starts switched off, must still be called.
TEST_F(CoreTest, ClassesWithoutUpdatesDropOutButTheirSubclassesAndSwitchedOffOthersStillRun) {
  struct Quiet : Component {};
  struct Loud : Quiet {
    void Update() override { Trace("loud.Update"); }
    void LateUpdate() override { Trace("loud.LateUpdate"); }
  };
  scene.CreateGameObject("a")->AddComponent<Quiet>();
  scene.Step(2);  // Quiet's empty hooks have run
  auto offQuiet = scene.CreateGameObject("b")->AddComponent<Quiet>();
  offQuiet->SetEnabled(false);
  auto loud = scene.CreateGameObject("c")->AddComponent<Loud>();
  loud->SetEnabled(false);
  auto late = scene.CreateGameObject("d")->AddComponent<Recorder>();
  late->id = "rec";
  late->gameObject().SetActive(false);
  trace.clear();
  scene.Step(3);
  EXPECT_TRUE(trace.empty());
  offQuiet->SetEnabled(true);
  loud->SetEnabled(true);
  late->gameObject().SetActive(true);
  scene.Step(1);
  EXPECT_EQ(trace, (std::vector<std::string>{"rec.OnEnable", "rec.Start", "loud.Update", "rec.Update",
                                             "loud.LateUpdate", "rec.LateUpdate"}));
}

// Whether a component is listed for per-frame calls is read from its class when
// it is added: hooks declared in a base between it and Component, kept private,
// or overloaded must still be called, in creation order.
TEST_F(CoreTest, UpdatesDeclaredInABasePrivatelyOrOverloadedAreCalled) {
  struct Base : Component {
    std::string id;
    void Update() override { Trace(id + ".Update"); }
  };
  struct Leaf : Base {};
  class Private : public Component {
    void LateUpdate() override { Trace("private.LateUpdate"); }
  };
  struct Overloaded : Component {
    void Update(int) {}
    void Update() override { Trace("overloaded.Update"); }
  };
  struct Quiet : Component {};
  scene.CreateGameObject("q")->AddComponent<Quiet>();
  scene.CreateGameObject("l")->AddComponent<Leaf>()->id = "leaf";
  scene.CreateGameObject("p")->AddComponent<Private>();
  scene.CreateGameObject("o")->AddComponent<Overloaded>();
  scene.Step(2);
  EXPECT_EQ(trace, (std::vector<std::string>{"leaf.Update", "overloaded.Update", "private.LateUpdate",
                                             "leaf.Update", "overloaded.Update", "private.LateUpdate"}));
}

// A class with neither Start nor updates of its own is never queued for the
// start pass; one whose Start comes from a base, is kept private or is
// overloaded still starts, in the order components were added, and a class
// with late updates but no Start still waits for the start pass before its first.
TEST_F(CoreTest, StartsDeclaredInABasePrivatelyOrOverloadedRunAndLateUpdatesWaitForTheStartPass) {
  struct Base : Component {
    std::string id;
    void Start() override { Trace(id + ".Start"); }
  };
  struct Leaf : Base {};
  class Private : public Component {
    void Start() override { Trace("private.Start"); }
  };
  struct Overloaded : Component {
    void Start(int) {}
    void Start() override { Trace("overloaded.Start"); }
  };
  struct Quiet : Component {};
  struct LateOnly : Component {
    void LateUpdate() override { Trace("lateOnly.LateUpdate"); }
  };
  // Added during the updates, before this frame's late updates.
  struct Adder : Component {
    void Update() override {
      if (!added) gameObject().AddComponent<LateOnly>();
      added = true;
    }
    bool added = false;
  };
  auto o = scene.CreateGameObject("o");
  o->AddComponent<Quiet>();
  o->AddComponent<Leaf>()->id = "leaf";
  o->AddComponent<Quiet>();
  o->AddComponent<Private>();
  o->AddComponent<Overloaded>();
  o->AddComponent<Adder>();
  scene.Step(1);
  EXPECT_EQ(trace, (std::vector<std::string>{"leaf.Start", "private.Start", "overloaded.Start"}));
  trace.clear();
  scene.Step(2);
  EXPECT_EQ(trace, (std::vector<std::string>{"lateOnly.LateUpdate", "lateOnly.LateUpdate"}));
}

// A final class is found by its exact type, a base through any class derived
// from it; a destroyed one is skipped for the next of its kind.
TEST_F(CoreTest, GetComponentFindsTheFirstLiveMatchOfFinalAndBaseClasses) {
  struct Base : Component {};
  struct Derived : Base {};
  struct Sealed final : Component {
    int n = 0;
  };
  auto o = scene.CreateGameObject("o");
  o->AddComponent<Derived>();
  auto first = o->AddComponent<Sealed>();
  first->n = 1;
  o->AddComponent<Sealed>()->n = 2;
  EXPECT_TRUE(o->GetComponent<Base>());
  EXPECT_FALSE(o->GetComponent<Recorder>());
  EXPECT_EQ(o->GetComponent<Sealed>()->n, 1);
  EXPECT_EQ(o->GetComponents<Sealed>().size(), 2u);
  scene.Destroy(*first);
  scene.Step(1);
  ASSERT_TRUE(o->GetComponent<Sealed>());
  EXPECT_EQ(o->GetComponent<Sealed>()->n, 2);
  EXPECT_FALSE(scene.CreateGameObject("empty")->GetComponent<Sealed>());
}

TEST_F(CoreTest, FocusChangesReachEveryClassWithAFocusHookInCreationOrder) {
  struct Quiet : Component {};
  struct Hooked : Component {
    std::string id;
    // Declared protected, as most hooks are.
   protected:
    void OnApplicationFocus(bool f) override { Trace(id + (f ? ".focus" : ".blur")); }
  };
  struct Inherits : Hooked {};  // the hook comes from its base
  auto first = scene.CreateGameObject("a")->AddComponent<Inherits>();
  first->id = "first";
  auto second = scene.CreateGameObject("b")->AddComponent<Hooked>();
  second->id = "second";
  second->gameObject().AddComponent<Quiet>();
  auto gone = scene.CreateGameObject("c")->AddComponent<Hooked>();
  gone->id = "gone";
  auto off = scene.CreateGameObject("d")->AddComponent<Hooked>();
  off->id = "off";
  // Added later to the first object: creation order counts, not the object's.
  auto late = first->gameObject().AddComponent<Hooked>();
  late->id = "late";
  scene.Step(1);
  scene.Destroy(*gone);
  off->SetEnabled(false);
  scene.Step(1);
  trace.clear();
  scene.SendApplicationFocus(false);
  scene.SendApplicationFocus(true);
  EXPECT_EQ(trace, (std::vector<std::string>{"first.blur", "second.blur", "late.blur", "first.focus",
                                             "second.focus", "late.focus"}));
}

TEST_F(CoreTest, ObjectsOfOneNameShareItYetEachRenamesAndOutlivesTheOthersAlone) {
  auto a = scene.CreateGameObject("Stone");
  auto b = scene.CreateGameObject("Stone");
  EXPECT_EQ(&a->name(), &b->name());  // one copy
  b->SetName("Brick");
  EXPECT_EQ(a->name(), "Stone");
  EXPECT_EQ(b->name(), "Brick");
  // The last holder of a name going frees it; the name is made afresh when used again.
  scene.Destroy(*a);
  scene.Step(1);
  auto c = scene.CreateGameObject(std::string(40, 'x'));  // longer than a string keeps inline
  auto d = scene.CreateGameObject("Stone");
  EXPECT_EQ(d->name(), "Stone");
  EXPECT_EQ(c->name(), std::string(40, 'x'));
  EXPECT_EQ(scene.Find("Stone"), d);
  EXPECT_FALSE(scene.Find("Brick") == d);
  d->SetName("");
  EXPECT_EQ(d->name(), "");
  EXPECT_EQ(b->name(), "Brick");
}
