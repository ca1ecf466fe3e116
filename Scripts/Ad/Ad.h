// Ad: the static facade over the ad mediation, remote configuration and
// analytics services. It sets itself up on first use (the mediation manager,
// the first loads, its handlers, the remote fetch), pauses the game while a
// full-screen ad is open, counts interstitials on return to the app, publishes
// the three remote values once they are applied, and hands out rewards.
#pragma once

#include "Engine/Core/Event.h"
#include "Engine/Core/Scene.h"
#include "Engine/Services/AdMediation.h"
#include "Engine/Services/Analytics.h"
#include "Engine/Services/RemoteConfig.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Quarrystead::Ad {

// What the facade works with; handed over by the scene before the first use.
struct AdServices {
  // Whose time scale and audio a full-screen ad pauses.
  Engine::Scene* scene = nullptr;
  // Builds the mediation manager with an initialization-complete callback.
  std::function<std::shared_ptr<Engine::AdMediation>(std::function<void()> onInitialized)> buildManager;
  std::shared_ptr<Engine::RemoteConfig> remoteConfig;
  std::shared_ptr<Engine::Analytics> analytics;
};

// The remote keys and the types their values must have.
inline constexpr const char* kInterstitialTimeKey = "InterstitialTime";
inline constexpr const char* kCountInterstitialOnFocusKey = "CountInterstitialOnFocus";
inline constexpr const char* kEnableBannerKey = "EnableBanner";

class Ad {
 public:
  Ad() = delete;

  // The services of the run. Only the first hand-over before set-up counts;
  // later ones (a scene built again) are ignored and answer false.
  static bool Provide(AdServices services);

  // ---- public state ----
  static std::function<void(const std::string&)> rewarded;
  static std::function<void()> AnyRewardedReallyCompleted;
  static bool noAd;
  static bool noAdIinterstitial;
  static bool configAlredyInitialized;
  static double interstitialTime;
  static double countInterstitialOnFocus;
  static bool enableBanner;
  // Events; reaching one sets the facade up.
  static Engine::Event<>& RewardedLoaded();
  static Engine::Event<>& InterstitialShown();
  static Engine::Event<>& configInitialized();
  // Raised when the mediation reports that an interstitial could not be shown,
  // so whoever paused the game for it can end the pause.
  static Engine::Event<>& InterstitialShowFailed();

  // ---- operations (each sets the facade up on first use) ----
  static void SetEvent(const std::string& e);
  static void RequestInterstitial();
  static void RequestRewardedAd();
  static void ShowInterstitial(bool _isAdShowCount);
  static void ShowReward(const std::string& id);
  static bool InterstitialReady();
  static bool RewardedReady();
  static void CreateBannerObject();
  static void ShowBanner();
  static void HideBanner();
  static void SetBannerPosition(int positionEnum);
  static std::shared_ptr<Engine::ServiceTask> FetchDataAsync();

  // The run is over (before its scene goes): lets go of the services, waits
  // for their workers, and returns every value to before set-up.
  static void EndRun();

  // ---- read-only views (dump, tests) ----
  static bool isSetUp();
  static bool interstitialOpen();
  static bool rewardedOpen();
  static bool bannerVisible();
  // The remote values' fetch has come back (its handling is on its way to the
  // main thread), or there will be none: the dependency check said no. Scenario
  // runs wait for this so that their frames do not race the worker thread.
  static bool remoteSettled();

 private:
  static void SetUp();
  static std::shared_ptr<Engine::AdMediation> GetAdManager();
  static void RemoteInitialize();
  static std::shared_ptr<Engine::ServiceTask> Fetch(Engine::RemoteConfig* config);
  static void FetchComplete(Engine::TaskOutcome outcome);
  static void ActivationDone(Engine::WallClock::time_point fetchTime);
  static void RemoteGetConfig();
  static void CreateBanner(Engine::BannerSize size);
  static void AttachHandlers();
  static void Pause(bool paused);

  static void Manager_OnInterstitialAdOpening(const Engine::AdInfo& info);
  static void Manager_OnInterstitialAdClosed();
  static void ManagerOnOnRewardedAdLoaded();
  static void Manager_OnRewardedAdOpening(const Engine::AdInfo& info);
  static void Manager_OnRewardedAdClosed();
  static void Manager_OnRewardedAdCompleted();
};

}  // namespace Quarrystead::Ad
