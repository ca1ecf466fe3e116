// The interstitial scheduler with the local mediation: idle until the values
// arrive, the interval on game time and the countdown on real time, the focus
// rule with its limit and cooldown, the singleton across scene loads, and the
// pause that ends when an interstitial never opens.
#include "Support/AdWorld.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

using namespace Testing;
using Engine::LogLevel;

namespace {

// Applies remote values to the world's facade.
void Apply(AdWorld& w, double interstitialTime, double countOnFocus) {
  w.remote->values = {{"InterstitialTime", interstitialTime}, {"CountInterstitialOnFocus", countOnFocus}};
  w.Settle();
  ASSERT_TRUE(Ad::configAlredyInitialized);
}

// A return to the app, as the platform reports it.
void Return(AdWorld& w) {
  w.scene.SendApplicationFocus(false);
  w.scene.SendApplicationFocus(true);
}

}  // namespace

TEST(AdInterstitial, WithTheDefaultsNothingIsEverShown) {
  AdWorld::Options o;
  o.dependency = Engine::DependencyStatus::UnavailableMissing;
  AdWorld idle(o);  // a run where the values never arrive
  idle.Settle();
  EXPECT_FALSE(idle.scheduler->timerRunning());
  EXPECT_EQ(idle.scheduler->maxAdShows(), 0);
  idle.Seconds(1.5);
  Return(idle);
  idle.Seconds(70);
  EXPECT_FALSE(idle.local->openAd());
  EXPECT_FALSE(idle.Shown("AdCountdownPanel"));
}

TEST(AdInterstitial, TheIntervalRunsOnGameTimeAndTheCountdownOnRealTime) {
  AdWorld w;
  Apply(w, 5.9, 0);  // 5 whole seconds
  EXPECT_EQ(w.scheduler->adInterval(), 5);
  // A pausing panel holds the interval for two seconds.
  w.scene.time().timeScale = 0.0f;
  w.Seconds(2);
  w.scene.time().timeScale = 1.0f;
  w.Seconds(4.9);
  EXPECT_FALSE(w.Shown("AdCountdownPanel"));
  w.Seconds(0.2);
  ASSERT_TRUE(w.Shown("AdCountdownPanel"));
  EXPECT_TRUE(w.paused());
  for (const char* text : {"Ad in 3...", "Ad in 2...", "Ad in 1..."}) {
    EXPECT_EQ(w.countdown(), text);
    EXPECT_FALSE(w.local->openAd());
    w.Seconds(1);
  }
  w.Step(2);
  EXPECT_EQ(w.local->openAd(), Engine::AdFormat::Interstitial);
  EXPECT_EQ(w.log.Count("Showing advertisement..."), 1);
  EXPECT_TRUE(w.scheduler->isAdPlaying());
  EXPECT_TRUE(w.Shown("AdCountdownPanel"));  // behind the card until it closes
  w.Seconds(10);
  EXPECT_EQ(w.log.Count("Showing advertisement..."), 1);  // the paused game counts no interval
  ASSERT_TRUE(w.local->Close());
  w.Step(2);
  EXPECT_FALSE(w.Shown("AdCountdownPanel"));
  EXPECT_FALSE(w.paused());
  EXPECT_FALSE(w.scheduler->isAdPlaying());
  EXPECT_EQ(w.analytics->events, std::vector<std::string>{"Interstitial"});
  EXPECT_EQ(w.scheduler->adShowCount, 0);  // timed ones do not count against the limit
  // The next interval counts from the close.
  w.Seconds(4.8);
  EXPECT_FALSE(w.Shown("AdCountdownPanel"));
  w.Seconds(0.4);
  EXPECT_TRUE(w.Shown("AdCountdownPanel"));
}

TEST(AdInterstitial, RemoteNumbersBecomeWholeCountsSafely) {
  struct Case {
    double time, count;
    int interval, limit;
    int warnings;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {45.9, 2.7, 45, 2, 0},          {-3.5, -0.5, -3, 0, 0},
      {1e12, -1e12, INT_MAX, INT_MIN, 0}, {nan, inf, 60, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    AdWorld w;
    // Set straight on the facade before the scheduler reads them (the facade
    // itself never takes a value that is not finite).
    const auto h = Ad::configInitialized().AddListener([c] {
      Ad::interstitialTime = c.time;
      Ad::countInterstitialOnFocus = c.count;
    });
    // That listener must run before the scheduler's: it subscribes again after it.
    w.scheduler->SetEnabled(false);
    w.scheduler->SetEnabled(true);
    w.Settle();
    Ad::configInitialized().RemoveListener(h);
    EXPECT_EQ(w.scheduler->adInterval(), c.interval);
    EXPECT_EQ(w.scheduler->maxAdShows(), c.limit);
    EXPECT_EQ(static_cast<int>(w.log.Texts(LogLevel::Warning).size()), c.warnings);
  }
}

TEST(AdInterstitial, ReturnsShowAtOnceWithinTheLimitAndTheCooldown) {
  AdWorld w;
  Apply(w, 1000, 2);
  w.Seconds(1.1);  // loaded
  Return(w);
  w.Step(1);
  ASSERT_EQ(w.local->openAd(), Engine::AdFormat::Interstitial);
  EXPECT_TRUE(w.paused());
  EXPECT_FALSE(w.Shown("AdCountdownPanel"));  // no countdown for these
  w.local->Close();
  w.Step(1);
  EXPECT_EQ(w.scheduler->adShowCount, 1);
  EXPECT_FALSE(w.paused());
  // Loaded again after a second, but the cooldown of 3 game seconds still runs.
  w.Seconds(1.5);
  Return(w);
  w.Step(1);
  EXPECT_FALSE(w.local->openAd());
  w.Seconds(1.6);
  Return(w);
  w.Step(1);
  ASSERT_TRUE(w.local->openAd());
  w.local->Close();
  w.Step(1);
  EXPECT_EQ(w.scheduler->adShowCount, 2);
  // The limit of two holds for the rest of the run.
  for (int i = 0; i < 3; ++i) {
    w.Seconds(4);
    Return(w);
    w.Step(1);
    EXPECT_FALSE(w.local->openAd());
  }
  EXPECT_EQ(w.analytics->events.size(), 2u);
}

TEST(AdInterstitial, AnAdThatFailsToShowDoesNotCountAgainstTheLimit) {
  AdWorld::Options o;
  o.local.failShow = true;
  AdWorld w(o);
  Apply(w, 1000, 1);
  w.Seconds(1.1);
  Return(w);
  w.Step(2);
  EXPECT_FALSE(w.local->openAd());
  EXPECT_EQ(w.scheduler->adShowCount, 0);
  EXPECT_FALSE(w.paused());
}

TEST(AdInterstitial, ThePauseEndsWhenTheTimedAdCannotShow) {
  // The service refuses at once; or it takes the request and never opens.
  for (bool refuses : {true, false}) {
    SCOPED_TRACE(refuses ? "show failed" : "never opened");
    AdWorld::Options o;
    o.localMediation = refuses;
    o.local.failShow = true;
    AdWorld w(o);
    Apply(w, 2, 0);
    w.Seconds(2.1 + 3.0);  // the interval and the countdown
    ASSERT_EQ(w.log.Count("Showing advertisement..."), 1);
    w.Step(2);
    if (!refuses) {
      EXPECT_TRUE(w.paused());  // a few real seconds of patience
      w.Seconds(w.scheduler->openTimeoutSeconds);
    }
    EXPECT_FALSE(w.paused());
    EXPECT_FALSE(w.Shown("AdCountdownPanel"));
    EXPECT_FALSE(w.scheduler->isAdPlaying());
    EXPECT_EQ(w.log.Texts(LogLevel::Warning).size(), refuses ? 2u : 1u);  // the service's line too
    // The timer goes on: the next countdown comes an interval later.
    w.Seconds(2.2);
    EXPECT_TRUE(w.Shown("AdCountdownPanel"));
  }
}

TEST(AdInterstitial, WithoutItsPanelTheTimerNeverStarts) {
  AdWorld::Options o;
  o.withScheduler = false;
  AdWorld w(o);
  w.scheduler = w.MakeScheduler(false);
  Apply(w, 5, 2);
  EXPECT_EQ(w.log.Texts(LogLevel::Error), std::vector<std::string>{"Panel or TimerText not assigned in the inspector."});
  EXPECT_FALSE(w.scheduler->timerRunning());
  EXPECT_EQ(w.scheduler->maxAdShows(), 0);
}

TEST(AdInterstitial, TheFirstSchedulerSurvivesSceneLoadsAndLaterOnesRemoveThemselves) {
  AdWorld w;
  // The values are in place before the first frame: the remote answer may be
  // applied in any of the frames below.
  w.remote->values = {{"InterstitialTime", 1.0}, {"CountInterstitialOnFocus", 0.0}};
  auto first = w.scheduler;
  auto second = w.MakeScheduler();
  w.Step(1);
  EXPECT_FALSE(second);
  EXPECT_TRUE(AdInterstitial::Instance.Is(first.Get()));
  w.scene.LoadScene([&](Engine::Scene&) { w.MakeScheduler(); });
  w.Step(2);
  EXPECT_TRUE(first);
  EXPECT_TRUE(first->panel);
  EXPECT_TRUE(AdInterstitial::Instance.Is(first.Get()));
  EXPECT_EQ(w.scene.FindObjectsOfType<AdInterstitial>().size(), 1u);
  // And it still works after the load.
  Apply(w, 1, 0);
  w.Seconds(1.2);
  EXPECT_TRUE(w.Shown("AdCountdownPanel"));
}
