// The ad facade: set-up order, the remote values and their log lines by fetch
// result, the handlers' pauses and counts, rewards, readiness and the banner.
#include "Scripts/Ad/AdText.h"
#include "Support/AdWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Testing;
using Engine::AdFormat;
using Engine::LogLevel;

namespace {

// Each test drives the static Ad facade against an AdWorld, whose doubles record the calls they
// get and whose log is captured. Ad sets itself up on first use, so a test scripts w.remote before
// calling Settle, then reads the outcome from Ad's fields, the log and w.fake->calls. Ad events
// are fired by hand through w.fake's on... members, standing in for the network's callbacks. The
// options built here turn off local mediation and the scheduler; the test that counts shows turns
// the scheduler back on.
AdWorld::Options Fake() {
  AdWorld::Options o;
  o.localMediation = false;
  o.withScheduler = false;
  return o;
}

// The info lines from "Fetching data..." on.
std::vector<std::string> FetchLines(const Engine::LogCapture& log) {
  // The "Fetching data..." line is itself kept, so it is index 0 of the result and the outcome
  // starts at index 1.
  std::vector<std::string> out;
  bool on = false;
  for (const auto& l : log.Lines()) {
    // The flag only ever turns on, so set-up lines before the fetch are dropped and everything
    // after it is considered. Warnings and errors are still left out by the level check below.
    on |= l.text == "Fetching data...";
    if (on && l.level == LogLevel::Info) out.push_back(l.text);
  }
  return out;
}

}  // namespace

TEST(Ad, SetUpLoadsBeforeAttachingHandlersAndKeepsTheDefaultsUntilTheValuesArrive) {
  AdWorld w(Fake());
  EXPECT_FALSE(Ad::isSetUp());
  Ad::InterstitialReady();  // the first use sets up
  EXPECT_TRUE(Ad::isSetUp());
  EXPECT_EQ(w.log.Lines().front().text, "Ad loading");
  // Asserted rather than expected, because the next two lines index into the list.
  ASSERT_GE(w.fake->calls.size(), 2u);
  // The plain text matters: the fake writes "load interstitial (handled)" for a load made once
  // handlers are attached, so this shows that the first loads came before them.
  EXPECT_EQ(w.fake->calls[0], "load interstitial");
  EXPECT_EQ(w.fake->calls[1], "load rewarded");
  // Settle has not run, so no remote value has arrived and these are still the built-in defaults.
  EXPECT_EQ(Ad::interstitialTime, 60.0);
  EXPECT_EQ(Ad::countInterstitialOnFocus, 0.0);
  EXPECT_FALSE(Ad::enableBanner);
  EXPECT_FALSE(Ad::configAlredyInitialized);
  EXPECT_TRUE(w.fake->banners.empty());
}

TEST(Ad, AppliedValuesAreLoggedAndTheBannerComesBeforeTheCallbacks) {
  AdWorld w(Fake());
  // The fractions check that the values are logged as received, 45.9 and 2.7, without rounding to
  // whole numbers.
  w.remote->values = {{"InterstitialTime", 45.9}, {"CountInterstitialOnFocus", 2.7}, {"EnableBanner", true}};
  w.remote->info.fetchTime = Engine::WallClock::now();
  std::vector<std::string> order;
  // The flag must still be false while listeners run and true once Settle is done, so a listener
  // cannot rely on it to learn that the values are in.
  Ad::configInitialized().AddListener([&] {
    order.push_back(Ad::bannerVisible() ? "callback after the banner" : "callback without a banner");
    EXPECT_FALSE(Ad::configAlredyInitialized);
  });
  Ad::configInitialized().AddListener([&] { order.push_back("second callback"); });
  w.Settle();
  const auto lines = FetchLines(w.log);
  // Seven lines are "Fetching data..." plus the six checked below; an extra or missing info line
  // fails here before any index is used.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[1], "Fetch completed successfully!");
  EXPECT_EQ(lines[2], "Remote data loaded and ready (last fetch time " +
                          Quarrystead::Ad::GeneralDateTime(w.remote->info.fetchTime) + ").");
  EXPECT_EQ(lines[3], "Config: ");
  EXPECT_EQ(lines[4], "Interstitial Time: 45.9");
  EXPECT_EQ(lines[5], "CountInterstitialOnFocus: 2.7");
  EXPECT_EQ(lines[6], "EnableBanner: True");
  EXPECT_EQ(order, (std::vector<std::string>{"callback after the banner", "second callback"}));
  EXPECT_TRUE(Ad::configAlredyInitialized);
  ASSERT_EQ(w.fake->banners.size(), 1u);
  EXPECT_EQ(w.fake->banners[0]->position, Engine::kBannerTop);
  EXPECT_EQ(w.remote->fetches, 1);
}

TEST(Ad, AFetchThatDoesNotSucceedLogsItsResultAndKeepsTheDefaults) {
  using O = Engine::TaskOutcome;
  using S = Engine::LastFetchStatus;
  using R = Engine::FetchFailureReason;
  struct Case {
    const char* name;
    O outcome;
    S status;
    R reason;
    std::vector<std::string> lines;
  };
  // One end time goes into every case, but only the throttled one may print it. The expected text
  // is made with the same formatter as the log line, so the test does not depend on the local time
  // zone.
  const auto end = Engine::WallClock::now() + std::chrono::hours(1);
  const std::string until = "Fetch throttled until " + Quarrystead::Ad::GeneralDateTime(end);
  // The outcome gives the first line and the status with its reason gives the second. An invalid
  // fetch has no second line, and a cancelled one reports the pending status instead of a failure.
  const Case cases[] = {
      {"error", O::Faulted, S::Failure, R::Error, {"Fetch encountered an error.", "Fetch failed for unknown reason"}},
      {"throttled", O::Faulted, S::Failure, R::Throttled, {"Fetch encountered an error.", until}},
      {"invalid", O::Faulted, S::Failure, R::Invalid, {"Fetch encountered an error."}},
      {"cancelled", O::Cancelled, S::Pending, R::None, {"Fetch canceled.", "Latest Fetch call still pending."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each case gives it an empty log and a service that has not been asked yet.
    AdWorld w(Fake());
    w.remote->outcome = c.outcome;
    w.remote->info = {c.status, c.reason, end, {}, {}};
    // A value is on offer although the fetch does not succeed. Without it, interstitialTime
    // staying at 60 would not show that the values were left alone.
    w.remote->values = {{"InterstitialTime", 5.0}};
    int callbacks = 0;
    Ad::configInitialized().AddListener([&] { ++callbacks; });
    w.Settle();
    std::vector<std::string> expected{"Fetching data..."};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(FetchLines(w.log), expected);
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(Ad::interstitialTime, 60.0);
    EXPECT_FALSE(Ad::configAlredyInitialized);
  }
}

TEST(Ad, AnUnavailableServiceGivesOneErrorAndNoFetch) {
  AdWorld w(Fake());
  w.remote->status = Engine::DependencyStatus::UnavailableInvalid;
  Ad::SetEvent("first use");
  w.Settle();
  // Comparing the whole list also rules out a second error.
  EXPECT_EQ(w.log.Texts(LogLevel::Error),
            std::vector<std::string>{"Could not resolve all remote service dependencies: UnavailableInvalid"});
  EXPECT_EQ(w.log.Count("Fetching data..."), 0);
  EXPECT_EQ(w.remote->fetches, 0);
}

TEST(Ad, ARemoteValueThatIsNotFiniteKeepsItsDefaultWithOneWarning) {
  AdWorld w(Fake());
  w.remote->values = {{"InterstitialTime", std::numeric_limits<double>::quiet_NaN()},
                      {"CountInterstitialOnFocus", std::numeric_limits<double>::infinity()}};
  Ad::SetEvent("first use");
  w.Settle();
  EXPECT_EQ(Ad::interstitialTime, 60.0);
  EXPECT_EQ(Ad::countInterstitialOnFocus, 0.0);
  // One warning for each of the two bad values, not one for the pair.
  EXPECT_EQ(w.log.Texts(LogLevel::Warning).size(), 2u);
  // The log shows the value in force, so the rejected NaN appears as the default 60.
  EXPECT_EQ(w.log.Count("Interstitial Time: 60"), 1);
  // Rejected values do not stop the set-up: the configuration still counts as applied.
  EXPECT_TRUE(Ad::configAlredyInitialized);
}

TEST(Ad, ClosingAnInterstitialResumesRequestsTheNextAndCountsOnlyAnOpenedCountedOne) {
  struct Case {
    bool counted, opened;
    int added;
  };
  // The count goes up only when both conditions hold: counted and opened adds 1, while missing
  // either one adds 0.
  for (const Case c : {Case{true, true, 1}, Case{false, true, 0}, Case{true, false, 0}}) {
    SCOPED_TRACE(std::string(c.counted ? "counted" : "not counted") + (c.opened ? ", opened" : ", never opened"));
    AdWorld::Options o = Fake();
    // The count under test, adShowCount, lives on the scheduler.
    o.withScheduler = true;
    AdWorld w(o);
    std::string rewardedWith = "not called";
    Ad::rewarded = [&](const std::string& id) { rewardedWith = id; };
    int shown = 0;
    Ad::InterstitialShown().AddListener([&] { ++shown; });
    Ad::ShowInterstitial(c.counted);
    if (c.opened) {
      w.fake->onInterstitialOpening.Invoke({});
      EXPECT_TRUE(w.paused());
      EXPECT_TRUE(w.scene.audio().paused());
      EXPECT_TRUE(Ad::interstitialOpen());
    }
    // Clears the set-up loads and the show, so the list compared below holds only what the close
    // itself asks for.
    w.fake->calls.clear();
    w.scene.time().timeScale = 0.0f;  // a pausing panel beneath: the close resumes anyway
    w.fake->onInterstitialClosed.Invoke();
    EXPECT_FALSE(w.paused());
    EXPECT_FALSE(w.scene.audio().paused());
    EXPECT_EQ(w.fake->calls, std::vector<std::string>{"load interstitial (handled)"});
    // The event, the log line and the InterstitialShown call each come exactly once, even in the
    // case where the ad never opened.
    EXPECT_EQ(w.analytics->events, std::vector<std::string>{"Interstitial"});
    EXPECT_EQ(w.log.Count("Interstitial"), 1);
    EXPECT_EQ(w.scheduler->adShowCount, c.added);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(rewardedWith, "not called");  // an interstitial earns nothing
    EXPECT_FALSE(Ad::interstitialOpen());
  }
}

TEST(Ad, ARewardIsAnnouncedAtOnceAndGrantedOnCompletion) {
  AdWorld w(Fake());
  std::vector<std::string> seen;
  Ad::rewarded = [&](const std::string& id) { seen.push_back("rewarded " + id); };
  Ad::AnyRewardedReallyCompleted = [&] { seen.push_back("any completed"); };
  int loaded = 0;
  Ad::RewardedLoaded().AddListener([&] { ++loaded; });
  Ad::ShowReward("gems");
  EXPECT_EQ(w.analytics->events, std::vector<std::string>{"Reward"});
  // The event is recorded and the show requested before any callback has come back from the
  // service.
  EXPECT_EQ(w.fake->calls.back(), "show rewarded");
  w.fake->onRewardedLoaded.Invoke();
  EXPECT_EQ(loaded, 1);
  w.fake->onRewardedOpening.Invoke({});
  EXPECT_TRUE(w.paused());
  w.fake->onRewardedCompleted.Invoke();
  // Loading and opening grant nothing; completion calls rewarded with the id given to ShowReward,
  // and only then the general callback.
  EXPECT_EQ(seen, (std::vector<std::string>{"rewarded gems", "any completed"}));
  w.fake->calls.clear();
  w.fake->onRewardedClosed.Invoke();
  EXPECT_FALSE(w.paused());
  // Closing a rewarded ad asks for the next rewarded one and leaves the interstitial alone.
  EXPECT_EQ(w.fake->calls, std::vector<std::string>{"load rewarded (handled)"});
}

TEST(Ad, NoAdAnswersNotReadyWithoutAskingYetShowsStillReachTheService) {
  AdWorld w(Fake());
  Ad::SetEvent("first use");  // set-up clears the flags
  Ad::noAd = true;
  // Compared as a difference, since the service may already have been asked before the flag was
  // set.
  const int asked = w.fake->readyQuestions;
  EXPECT_FALSE(Ad::InterstitialReady());
  EXPECT_FALSE(Ad::RewardedReady());
  EXPECT_EQ(w.fake->readyQuestions, asked);
  Ad::noAd = false;
  // This flag blocks interstitials alone, so the rewarded question goes through again.
  Ad::noAdIinterstitial = true;
  EXPECT_FALSE(Ad::InterstitialReady());
  EXPECT_TRUE(Ad::RewardedReady());
  // noAdIinterstitial is still set here: the flags change the readiness answers but do not stop a
  // show.
  Ad::ShowInterstitial(false);
  Ad::ShowReward("x");
  // The second call from the end; the reward show follows it as the last one.
  EXPECT_EQ(w.fake->calls.end()[-2], "show interstitial");
  EXPECT_EQ(w.fake->calls.back(), "show rewarded");
}

TEST(Ad, BannerCallsWaitForABannerAndANewOneHidesTheOld) {
  AdWorld w(Fake());
  // With no banner these three calls do nothing to one, yet the first use still sets Ad up, which
  // is where the two loads below come from.
  Ad::ShowBanner();
  Ad::SetBannerPosition(3);
  Ad::HideBanner();
  EXPECT_EQ(w.fake->calls, (std::vector<std::string>{"load interstitial", "load rewarded"}));
  Ad::CreateBannerObject();
  Ad::CreateBannerObject();
  ASSERT_EQ(w.fake->banners.size(), 2u);
  // The first banner is hidden, not removed from the fake's list, so its state can still be read.
  EXPECT_FALSE(w.fake->banners[0]->visible);
  EXPECT_TRUE(w.fake->banners[1]->visible);
  Ad::HideBanner();
  EXPECT_FALSE(Ad::bannerVisible());
}
