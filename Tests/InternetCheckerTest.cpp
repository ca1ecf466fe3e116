// The connectivity watch: the flag before the first frame, the panel following
// the platform's report frame by frame, a disabled watcher, and Instance.
#include "Support/PlayerWorld.h"

#include <gtest/gtest.h>

using Engine::NetworkReachability;
using Testing::PlayerWorld;

// A default world already reads online right after construction, as a later test asserts, so the
// starting value can be seen only in a world that has run no frames.
TEST(InternetChecker, TheFlagIsFalseUntilTheWatchersFirstFrame) {
  PlayerWorld::Options o;
  o.settleFrames = 0;
  PlayerWorld w(o);
  EXPECT_FALSE(InternetChecker::IsInternetAvailable());
  // Instance is already set though no frame has run, so it can be used one frame earlier than the
  // flag.
  EXPECT_TRUE(InternetChecker::Instance.Is(w.checker.Get()));
  w.Step(1);
  EXPECT_TRUE(InternetChecker::IsInternetAvailable());
}

TEST(InternetChecker, ThePanelAndTheFlagFollowTheReportInTheNextFrame) {
  PlayerWorld w;
  struct Report {
    NetworkReachability network;
    bool online;
  };
  // Offline and online rows alternate, and a default world starts online, so every row is a real
  // change and none passes on a leftover value. Carrier data and local network both count as
  // online.
  const Report reports[] = {
      {NetworkReachability::NotReachable, false},
      {NetworkReachability::ReachableViaCarrierDataNetwork, true},
      {NetworkReachability::NotReachable, false},
      {NetworkReachability::ReachableViaLocalAreaNetwork, true},
  };
  for (const Report& r : reports) {
    SCOPED_TRACE(Engine::Reachability::Name(r.network));
    // Read before the override because the expected state differs from row to row. The report
    // alone must not move the panel; only the step after it may.
    const bool panelBefore = w.panel->activeSelf();
    Engine::Reachability::SetOverride(r.network);
    EXPECT_EQ(w.panel->activeSelf(), panelBefore);  // nothing before the frame
    w.Step(1);
    EXPECT_EQ(InternetChecker::IsInternetAvailable(), r.online);
    EXPECT_EQ(w.panel->activeSelf(), !r.online);
  }
}

TEST(InternetChecker, ThePanelCannotBeDismissedWhileOffline) {
  PlayerWorld::Options o;
  o.network = NetworkReachability::NotReachable;
  PlayerWorld w(o);
  ASSERT_TRUE(w.panel->activeSelf());
  // The report stays NotReachable here, so a watcher that acted only on changes would leave the
  // panel hidden. It has to put the panel back from the current state in the next frame.
  w.panel->SetActive(false);
  w.Step(1);
  EXPECT_TRUE(w.panel->activeSelf());
}

TEST(InternetChecker, ADisabledWatcherLeavesFlagAndPanelAsTheyWere) {
  for (const bool wholeObject : {true, false}) {
    SCOPED_TRACE(wholeObject ? "object inactive" : "component disabled");
    PlayerWorld w;
    ASSERT_TRUE(InternetChecker::IsInternetAvailable());
    if (wholeObject)
      w.checker->gameObject().SetActive(false);
    else
      w.checker->SetEnabled(false);
    Engine::Reachability::SetOverride(NetworkReachability::NotReachable);
    // Several frames, so that a late reaction would show as well as an immediate one.
    w.Step(3);
    EXPECT_TRUE(InternetChecker::IsInternetAvailable());
    EXPECT_FALSE(w.panel->activeSelf());
  }
}

TEST(InternetChecker, InstanceIsTheLastCreated_AndTheFlagOutlivesIt) {
  PlayerWorld w;
  auto second = w.scene().CreateGameObject("Second")->AddComponent<InternetChecker>();
  EXPECT_TRUE(InternetChecker::Instance.Is(second.Get()));
  Engine::Reachability::SetOverride(NetworkReachability::NotReachable);
  w.Step(1);
  EXPECT_FALSE(InternetChecker::IsInternetAvailable());
  // Both watchers have to go. A survivor would see the network come back below and set the flag to
  // true.
  w.scene().Destroy(w.checker->gameObject());
  w.scene().Destroy(second->gameObject());
  w.Step(1);  // gone at the end of this frame
  Engine::Reachability::SetOverride(NetworkReachability::ReachableViaLocalAreaNetwork);
  w.Step(2);
  EXPECT_FALSE(InternetChecker::Instance);
  // The network is reachable again, so a running watcher would have made this true. The flag still
  // holds the false written while the second watcher was alive.
  EXPECT_FALSE(InternetChecker::IsInternetAvailable());
}
