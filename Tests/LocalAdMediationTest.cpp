// The local ad mediation: loads on real time with a fill, the card and its
// close control, rewarded completion, failed shows, banners, and events that
// arrive in the frame after the call that raised them.
#include "Engine/Core/Scene.h"
#include "Engine/Input/Input.h"
#include "Engine/Input/ScriptedInputSource.h"
#include "Engine/Services/LocalAdMediation.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/World/StandardServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Engine;

namespace {

// Every event is written to one list as text, so the tests can compare the exact order of events
// and not just whether they came.
struct Mediation : ::testing::Test {
  Scene scene{StandardServices};
  Input& input = scene.input();
  std::shared_ptr<LocalAdMediation> ads;
  std::vector<std::string> events;

  void SetUp() override {
    input.SetSource(std::make_shared<ScriptedInputSource>());
    input.SetScreenSize(800, 600);
  }
  // A test may call this more than once; the new mediation then replaces the one held here, and
  // its listeners write to the same list. Events arrive a frame late, so listeners added after
  // Create still miss nothing.
  void Make(LocalAdSettings s = {}) {
    ads = LocalAdMediation::Create(scene, s, [this] { events.push_back("initialized"); });
    ads->onInterstitialOpening.AddListener([this](AdInfo) { events.push_back("interstitial opening"); });
    ads->onInterstitialClosed.AddListener([this] { events.push_back("interstitial closed"); });
    ads->onInterstitialLoaded.AddListener([this] { events.push_back("interstitial loaded"); });
    ads->onRewardedLoaded.AddListener([this] { events.push_back("rewarded loaded"); });
    ads->onRewardedOpening.AddListener([this](AdInfo) { events.push_back("rewarded opening"); });
    ads->onRewardedClosed.AddListener([this] { events.push_back("rewarded closed"); });
    ads->onRewardedCompleted.AddListener([this] { events.push_back("rewarded completed"); });
    ads->onLoadFailed.AddListener([this](AdFormat f, std::string) { events.push_back(std::string(Name(f)) + " load failed"); });
    ads->onShowFailed.AddListener([this](AdFormat f, std::string) { events.push_back(std::string(Name(f)) + " show failed"); });
  }
  // Turns seconds into whole frames at 60 a second. The added half rounds to the nearest frame, so
  // 0.9 gives 54 and a product just below a whole number does not lose a frame.
  void Seconds(float s) { scene.Step(static_cast<int>(s * 60.0f + 0.5f)); }
  bool Shown(const std::string& name) { return static_cast<bool>(scene.Find(name)); }
  // Empties the list as it returns it, so the next call sees only what came afterwards.
  std::vector<std::string> Take() { return std::exchange(events, {}); }
};

}  // namespace

TEST_F(Mediation, AnInterstitialLoadsOnRealTimeShowsItsCardAndClosesAfterTwoSeconds) {
  Make();
  scene.time().timeScale = 0.0f;  // the game's pause does not hold the service up
  ads->Load(AdFormat::Interstitial);
  // 54 frames are too few for the load; the 12 that follow bring it to 66, about 1.1 seconds, and
  // the ad is ready. The one-second load ends between the two checks.
  Seconds(0.9f);
  EXPECT_FALSE(ads->IsReady(AdFormat::Interstitial));
  Seconds(0.2f);
  EXPECT_TRUE(ads->IsReady(AdFormat::Interstitial));
  EXPECT_EQ(Take(), (std::vector<std::string>{"initialized", "interstitial loaded"}));

  EXPECT_FALSE(Shown("AdOverlay"));
  ads->Show(AdFormat::Interstitial);
  EXPECT_TRUE(Shown("AdOverlay"));
  // The card is up at once, but its event waits for the next frame, so a caller is never called
  // back from inside Show.
  EXPECT_TRUE(Take().empty());  // delivered in the next frame
  scene.Step(1);
  EXPECT_EQ(Take(), std::vector<std::string>{"interstitial opening"});
  EXPECT_FALSE(ads->IsReady(AdFormat::Interstitial));  // shown ads are used up

  auto close = scene.Find("CloseAdButton")->GetComponent<Button>();
  // A click before the two seconds are over must do nothing. After one frame and 1.5 seconds the
  // card is still open; a further 0.6 seconds passes the limit and the same button works.
  close->Click();
  Seconds(1.5f);
  EXPECT_TRUE(Shown("AdOverlay"));
  EXPECT_FALSE(ads->closeUsable());
  Seconds(0.6f);
  EXPECT_TRUE(ads->closeUsable());
  close->Click();
  // The card goes away within the click, while the closed event again waits for a frame.
  EXPECT_FALSE(Shown("AdOverlay"));
  scene.Step(1);
  EXPECT_EQ(Take(), std::vector<std::string>{"interstitial closed"});
  EXPECT_FALSE(ads->Close());  // nothing open any more
}

TEST_F(Mediation, ARewardedAdCompletesAfterFiveSecondsUnlessClosedEarly) {
  Make();
  // Both passes use the same mediation, so the second also shows that a rewarded ad can be loaded
  // and shown again after an early close.
  for (bool early : {true, false}) {
    SCOPED_TRACE(early ? "closed early" : "watched");
    ads->Load(AdFormat::Rewarded);
    Seconds(1.1f);
    ads->Show(AdFormat::Rewarded);
    // Four seconds stay below the five needed for the reward and 5.1 go just past them.
    Seconds(early ? 4.0f : 5.1f);
    EXPECT_TRUE(ads->Close());
    scene.Step(1);
    std::vector<std::string> expected{"rewarded loaded", "rewarded opening"};
    // Completion comes before closing, so a listener for the closed event can already know whether
    // the reward was earned.
    if (!early) expected.push_back("rewarded completed");
    expected.push_back("rewarded closed");
    auto seen = Take();
    // The initialized event arrives in the first pass only, so it is removed to let both passes
    // share one expected list.
    std::erase(seen, "initialized");
    EXPECT_EQ(seen, expected);
  }
}

TEST_F(Mediation, WithoutFillLoadsFailAndAreTriedAgain) {
  LocalAdSettings s;
  s.fill = false;
  Make(s);
  ads->Load(AdFormat::Interstitial);
  Seconds(1.1f);
  EXPECT_FALSE(ads->IsReady(AdFormat::Interstitial));
  EXPECT_EQ(Take(), (std::vector<std::string>{"initialized", "interstitial load failed"}));
  ads->SetFill(true);
  // No second Load is called: the mediation waits retrySeconds, then loads again for loadSeconds,
  // now with fill. The extra 0.1 seconds keeps the check clear of the exact end.
  Seconds(s.retrySeconds + s.loadSeconds + 0.1f);
  EXPECT_TRUE(ads->IsReady(AdFormat::Interstitial));
}

TEST_F(Mediation, AFailedShowOpensNothing) {
  struct Case {
    const char* name;
    bool load, failShow, enabled;
  };
  // Each row fails for a different reason: no ad was loaded, the ad is ready but the show is made
  // to fail, or ads are off and the load never makes one ready.
  const Case cases[] = {{"nothing loaded", false, false, true},
                        {"fail-show on", true, true, true},
                        {"ads turned off", true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LocalAdSettings s;
    s.failShow = c.failShow;
    s.enabled = c.enabled;
    Make(s);
    if (c.load) ads->Load(AdFormat::Interstitial);
    Seconds(1.1f);
    EXPECT_EQ(ads->IsReady(AdFormat::Interstitial), c.load && c.enabled);
    // Drops the events of starting and loading, which differ between the rows, so only the outcome
    // of Show is compared.
    Take();
    ads->Show(AdFormat::Interstitial);
    scene.Step(1);
    EXPECT_EQ(Take(), std::vector<std::string>{"interstitial show failed"});
    EXPECT_FALSE(ads->openAd());
    EXPECT_FALSE(ads->anyBannerVisible());
  }
}

TEST_F(Mediation, ABannerIsAStripShownWhenAskedAtItsPosition) {
  Make();
  auto banner = ads->GetBannerView(BannerSize::Standard);
  EXPECT_FALSE(banner->active());
  EXPECT_FALSE(ads->anyBannerVisible());
  // The position is set while the banner is still hidden and has to hold once it is shown.
  banner->SetPosition(kBannerTop);
  banner->SetActive(true);
  EXPECT_TRUE(ads->anyBannerVisible());
  const Rect r = scene.Find("AdBanner")->GetComponent<RectTransform>()->screenRect();
  // Screen y grows upwards, so a banner at the top ends at the screen height of 600 and one at the
  // bottom starts at 0. Its centre lies at 400, half of the 800 width.
  EXPECT_FLOAT_EQ(r.y + r.height, 600.0f);
  EXPECT_FLOAT_EQ(r.x + r.width * 0.5f, 400.0f);
  // Moved while visible, and the new rectangle is read without a step, so the change must take
  // effect at once.
  banner->SetPosition(kBannerBottom);
  EXPECT_FLOAT_EQ(scene.Find("AdBanner")->GetComponent<RectTransform>()->screenRect().y, 0.0f);
}
