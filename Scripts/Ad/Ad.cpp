// The ad facade: set-up, the remote values, the ad handlers and the banner.
#include "Scripts/Ad/Ad.h"

#include "Engine/Audio/AudioMixer.h"
#include "Engine/Core/Log.h"
#include "Scripts/Ad/AdInterstitial.h"
#include "Scripts/Ad/AdText.h"

#include <atomic>
#include <cmath>
#include <mutex>

namespace Quarrystead::Ad {

using Engine::Log::Info;

// Fronts the ad mediation, remote configuration and analytics services with static calls that
// share one State. The first operation or event access runs SetUp, which builds the manager, asks
// for both ad formats, attaches the handlers and starts the remote check. That check answers on a
// worker thread and starts a fetch; its result comes back to the main thread, is activated and
// fills the public values. Mediation callbacks pause the scene, ask for the next ad and pass on
// rewards. Provide has to come before set-up, and EndRun clears the state for another run.
std::function<void(const std::string&)> Ad::rewarded;
std::function<void()> Ad::AnyRewardedReallyCompleted;
bool Ad::noAd = false;
bool Ad::noAdIinterstitial = false;
bool Ad::configAlredyInitialized = false;
double Ad::interstitialTime = 60.0;
double Ad::countInterstitialOnFocus = 0.0;
bool Ad::enableBanner = false;

namespace {

constexpr double kDefaultInterstitialTime = 60.0;
constexpr double kDefaultCountInterstitialOnFocus = 0.0;

// The facade's private state.
struct State {
  AdServices services;
  bool setUp = false;
  // Empty until the first show; ShowInterstitial stores "None" to mean that no reward is due,
  // ShowReward the id to hand out.
  std::optional<std::string> rewardName;
  std::shared_ptr<Engine::AdMediation> manager;
  std::mutex appMutex;  // `app` is stored by a worker thread
  std::shared_ptr<Engine::RemoteApp> app;
  std::shared_ptr<Engine::BannerView> bannerView;
  bool isAdShowCount = false;
  // True from the opening callback to the end of the closed one, so listeners called while closing
  // still see the interstitial as open.
  bool interShow = false;
  bool rewardedOpen = false;
  std::atomic<bool> checked{false};        // the dependency check has answered
  std::shared_ptr<Engine::ServiceTask> fetch;  // guarded by appMutex
  Engine::Event<> rewardedLoaded, interstitialShown, configInitialized, interstitialShowFailed;
};

State& Keep() {
  static State s;
  return s;
}

State& S() {
  // The log first, so it outlives the state: the remote service's workers may
  // still write while the state goes at exit.
  static State& s = (Engine::Log::Logger(), Keep());
  return s;
}

// Bumped by every new run; continuations of an earlier run do nothing.
std::atomic<unsigned> run{0};

}  // namespace

bool Ad::Provide(AdServices services) {
  // The scene pointer marks a hand-over as made, so services given without a scene can still be
  // replaced until set-up. EndRun clears both conditions for the next run.
  if (S().setUp || S().services.scene != nullptr) return false;
  S().services = std::move(services);
  return true;
}

Engine::Event<>& Ad::RewardedLoaded() {
  SetUp();
  return S().rewardedLoaded;
}
Engine::Event<>& Ad::InterstitialShown() {
  SetUp();
  return S().interstitialShown;
}
Engine::Event<>& Ad::configInitialized() {
  SetUp();
  return S().configInitialized;
}
Engine::Event<>& Ad::InterstitialShowFailed() {
  SetUp();
  return S().interstitialShowFailed;
}

// ---------------------------------------------------------------- set-up

void Ad::SetUp() {
  State& s = S();
  if (s.setUp) return;
  // Set before the calls below, because RequestInterstitial and RequestRewardedAd call SetUp
  // themselves and would recurse without end.
  s.setUp = true;
  noAd = noAdIinterstitial = configAlredyInitialized = enableBanner = false;
  interstitialTime = kDefaultInterstitialTime;
  countInterstitialOnFocus = kDefaultCountInterstitialOnFocus;
  Info("Ad loading");
  s.manager = GetAdManager();
  RequestInterstitial();
  RequestRewardedAd();
  AttachHandlers();
  RemoteInitialize();
}

void Ad::EndRun() {
  // The bump comes first, so that a callback arriving late sees a different number: a check
  // started in run 0 finds 1 and returns.
  ++run;
  State& s = S();
  // The remote service waits for its workers here, before anything else goes.
  s.services.remoteConfig.reset();
  s.services = {};
  s.manager.reset();
  s.bannerView.reset();
  {
    // Locked only now: the dependency callback takes appMutex on its worker too, so holding it
    // during the wait above could deadlock.
    std::lock_guard lock(s.appMutex);
    s.app.reset();
    s.fetch.reset();
  }
  s.checked = false;
  s.rewardName.reset();
  s.isAdShowCount = s.interShow = s.rewardedOpen = false;
  s.rewardedLoaded.RemoveAllListeners();
  s.interstitialShown.RemoveAllListeners();
  s.configInitialized.RemoveAllListeners();
  s.interstitialShowFailed.RemoveAllListeners();
  s.setUp = false;
  rewarded = nullptr;
  AnyRewardedReallyCompleted = nullptr;
  noAd = noAdIinterstitial = configAlredyInitialized = enableBanner = false;
  interstitialTime = kDefaultInterstitialTime;
  countInterstitialOnFocus = kDefaultCountInterstitialOnFocus;
}

std::shared_ptr<Engine::AdMediation> Ad::GetAdManager() {
  // The service's own configuration decides formats and identifiers.
  const auto& build = S().services.buildManager;
  return build ? build([] {}) : nullptr;
}

void Ad::AttachHandlers() {
  auto& m = S().manager;
  if (!m) return;
  m->onInterstitialOpening.AddListener(Manager_OnInterstitialAdOpening);
  m->onInterstitialClosed.AddListener(Manager_OnInterstitialAdClosed);
  m->onRewardedLoaded.AddListener(ManagerOnOnRewardedAdLoaded);
  m->onRewardedOpening.AddListener(Manager_OnRewardedAdOpening);
  m->onRewardedClosed.AddListener(Manager_OnRewardedAdClosed);
  m->onRewardedCompleted.AddListener(Manager_OnRewardedAdCompleted);
  // Not a facade rule of its own: lets the scheduler end a pause for an ad that never opens.
  m->onShowFailed.AddListener([](Engine::AdFormat f, const std::string& why) {
    if (f != Engine::AdFormat::Interstitial) return;
    Engine::Log::Warning("[ads] the interstitial could not be shown: {}", why);
    S().interstitialShowFailed.Invoke();
  });
}

// ---------------------------------------------------------------- remote values

void Ad::RemoteInitialize() {
  Engine::RemoteConfig* config = S().services.remoteConfig.get();
  auto unavailable = [](Engine::DependencyStatus status) {
    Engine::Log::Error("Could not resolve all remote service dependencies: {}", Engine::Name(status));
  };
  if (config == nullptr) return unavailable(Engine::DependencyStatus::UnavailableMissing);
  const unsigned mine = run;
  // Runs on a worker thread: it only keeps the application and starts the fetch.
  config->CheckAndFixDependenciesAsync([config, mine, unavailable](Engine::DependencyStatus status) {
    if (run != mine) return;
    if (status != Engine::DependencyStatus::Available) {
      unavailable(status);
      // With no fetch stored, this alone makes remoteSettled answer true after a refused check.
      S().checked = true;
      return;
    }
    {
      std::lock_guard lock(S().appMutex);
      S().app = config->DefaultApp();
    }
    Fetch(config);
    // Set after Fetch has stored its task: the other way round, remoteSettled could find checked
    // true and no task, and answer true before the fetch had begun.
    S().checked = true;
  });
}

std::shared_ptr<Engine::ServiceTask> Ad::FetchDataAsync() { return Fetch(S().services.remoteConfig.get()); }

std::shared_ptr<Engine::ServiceTask> Ad::Fetch(Engine::RemoteConfig* config) {
  if (config == nullptr) return Engine::ServiceTask::Done(Engine::TaskOutcome::Cancelled);
  Info("Fetching data...");
  const unsigned mine = run;
  auto fetch = config->FetchAsync(std::chrono::seconds(0));
  {
    std::lock_guard lock(S().appMutex);
    S().fetch = fetch;
  }
  // The caller gets the task of the continuation, while the stored one is the fetch itself, so
  // remoteSettled can turn true before FetchComplete has run.
  return config->ContinueWithOnMainThread(fetch, [mine](Engine::TaskOutcome o) {
    if (run == mine) FetchComplete(o);
  });
}

void Ad::FetchComplete(Engine::TaskOutcome outcome) {
  Engine::RemoteConfig* config = S().services.remoteConfig.get();
  if (config == nullptr) return;
  // The outcome is only logged; what happens next depends on the status in Info(), and only
  // Success leads to activation.
  switch (outcome) {
    case Engine::TaskOutcome::Cancelled: Info("Fetch canceled."); break;
    case Engine::TaskOutcome::Faulted: Info("Fetch encountered an error."); break;
    case Engine::TaskOutcome::Completed: Info("Fetch completed successfully!"); break;
  }
  const Engine::FetchInfo info = config->Info();
  switch (info.lastFetchStatus) {
    case Engine::LastFetchStatus::Pending: Info("Latest Fetch call still pending."); return;
    case Engine::LastFetchStatus::Failure:
      if (!info.detail.empty()) Engine::Log::Warning("[remote config] {}", info.detail);
      if (info.lastFetchFailureReason == Engine::FetchFailureReason::Throttled)
        Info("Fetch throttled until {}", GeneralDateTime(info.throttledEndTime));
      else if (info.lastFetchFailureReason == Engine::FetchFailureReason::Error)
        Info("Fetch failed for unknown reason");
      return;
    case Engine::LastFetchStatus::Success: {
      const unsigned mine = run;
      const auto fetchTime = info.fetchTime;
      // fetchTime is captured by value because info is gone when the continuation runs. The
      // activation outcome is not looked at, so ActivationDone runs whatever it is.
      config->ContinueWithOnMainThread(config->ActivateAsync(), [mine, fetchTime](Engine::TaskOutcome) {
        if (run == mine) ActivationDone(fetchTime);
      });
      return;
    }
  }
}

void Ad::ActivationDone(Engine::WallClock::time_point fetchTime) {
  // A later FetchDataAsync in the same run may activate new data, but the public values stay as
  // first applied.
  if (configAlredyInitialized) return;  // applied once per run
  Info("Remote data loaded and ready (last fetch time {}).", GeneralDateTime(fetchTime));
  RemoteGetConfig();
}

void Ad::RemoteGetConfig() {
  Engine::RemoteConfig& config = *S().services.remoteConfig;
  // A value that is not a finite number would make the int conversions of the
  // scheduler undefined: it keeps what it had, with a warning.
  auto number = [&config](const char* key, double& into) {
    const auto v = config.GetDouble(key);
    // A missing key keeps the present value: with no InterstitialTime the interval stays at its
    // default 60, and a remote NaN leaves 60 too.
    if (!v) return;
    if (std::isfinite(*v))
      into = *v;
    else
      Engine::Log::Warning("Remote value {} is not a finite number; keeping {}", key, GeneralNumber(into));
  };
  number(kInterstitialTimeKey, interstitialTime);
  number(kCountInterstitialOnFocusKey, countInterstitialOnFocus);
  if (const auto b = config.GetBool(kEnableBannerKey)) enableBanner = *b;
  Info("Config: ");
  Info("Interstitial Time: {}", GeneralNumber(interstitialTime));
  Info("CountInterstitialOnFocus: {}", GeneralNumber(countInterstitialOnFocus));
  Info("EnableBanner: {}", GeneralBool(enableBanner));
  if (enableBanner) CreateBannerObject();
  // The values must be in place by now, since AdInterstitial reads them from its listener to start
  // the timer. configAlredyInitialized is still false while the listeners run.
  S().configInitialized.Invoke();
  configAlredyInitialized = true;
}

// ---------------------------------------------------------------- ads

void Ad::SetEvent(const std::string& e) {
  SetUp();
  Info("{}", e);
  if (auto& a = S().services.analytics) a->LogEvent(e);
}

void Ad::RequestInterstitial() {
  SetUp();
  if (auto& m = S().manager) m->Load(Engine::AdFormat::Interstitial);
}

void Ad::RequestRewardedAd() {
  SetUp();
  if (auto& m = S().manager) m->Load(Engine::AdFormat::Rewarded);
}

void Ad::ShowInterstitial(bool _isAdShowCount) {
  SetUp();
  // Kept for the closed handler, which counts the ad only if this is true. Readiness is not tested
  // here; AdInterstitial asks InterstitialReady first.
  S().isAdShowCount = _isAdShowCount;
  if (auto& m = S().manager) m->Show(Engine::AdFormat::Interstitial);
  S().rewardName = "None";
}

void Ad::ShowReward(const std::string& id) {
  SetUp();
  SetEvent("Reward");
  // Stored before Show so that the completed handler finds it: ShowReward("coins") ends in
  // rewarded("coins"). The analytics event above marks the request, not a finished ad.
  S().rewardName = id;
  if (auto& m = S().manager) m->Show(Engine::AdFormat::Rewarded);
}

bool Ad::InterstitialReady() {
  SetUp();
  // noAd makes both ready checks answer false, noAdIinterstitial just this one.
  if (noAd || noAdIinterstitial) return false;
  return S().manager && S().manager->IsReady(Engine::AdFormat::Interstitial);
}

bool Ad::RewardedReady() {
  SetUp();
  if (noAd) return false;
  return S().manager && S().manager->IsReady(Engine::AdFormat::Rewarded);
}

void Ad::Pause(bool paused) {
  Engine::Scene* scene = S().services.scene;
  if (scene == nullptr) return;
  // Resuming sets the scale to 1, whatever it was before the ad.
  scene->time().timeScale = paused ? 0.0f : 1.0f;
  scene->audio().SetPaused(paused);
}

void Ad::Manager_OnInterstitialAdOpening(const Engine::AdInfo&) {
  Pause(true);
  S().interShow = true;
}

void Ad::Manager_OnInterstitialAdClosed() {
  State& s = S();
  SetEvent("Interstitial");
  Pause(false);
  RequestInterstitial();
  // Needs both a counting request and a seen opening; clearing the flag keeps a later close from
  // counting again. An ad shown on focus raises adShowCount from 0 to 1, a countdown ad leaves it
  // alone.
  if (s.isAdShowCount && s.interShow) {
    if (auto scheduler = AdInterstitial::Instance) ++scheduler->adShowCount;
    s.isAdShowCount = false;
  }
  // Raised on closing, not on opening, after the pause has ended and the next load was asked for.
  s.interstitialShown.Invoke();
  if (s.rewardName != "None" && rewarded) rewarded(s.rewardName.value_or(""));
  s.interShow = false;
}

void Ad::ManagerOnOnRewardedAdLoaded() { S().rewardedLoaded.Invoke(); }

void Ad::Manager_OnRewardedAdOpening(const Engine::AdInfo&) {
  Pause(true);
  S().rewardedOpen = true;
}

void Ad::Manager_OnRewardedAdClosed() {
  Pause(false);
  S().rewardedOpen = false;
  RequestRewardedAd();
}

void Ad::Manager_OnRewardedAdCompleted() {
  if (rewarded) rewarded(S().rewardName.value_or(""));
  if (AnyRewardedReallyCompleted) AnyRewardedReallyCompleted();
}

// ---------------------------------------------------------------- banner

void Ad::CreateBannerObject() {
  SetUp();
  CreateBanner(Engine::BannerSize::Standard);
}

void Ad::CreateBanner(Engine::BannerSize size) {
  HideBanner();  // an older view is hidden, not released
  S().bannerView = S().manager ? S().manager->GetBannerView(size) : nullptr;
  // Placed before it is shown, so it does not appear elsewhere first. With no manager the view is
  // null and both calls do nothing to it.
  SetBannerPosition(Engine::kBannerTop);
  ShowBanner();
}

void Ad::HideBanner() {
  SetUp();
  if (auto& b = S().bannerView) b->SetActive(false);
}

void Ad::ShowBanner() {
  SetUp();
  if (auto& b = S().bannerView) b->SetActive(true);
}

void Ad::SetBannerPosition(int positionEnum) {
  SetUp();
  if (auto& b = S().bannerView) b->SetPosition(positionEnum);
}

// ---------------------------------------------------------------- views

bool Ad::isSetUp() { return S().setUp; }

bool Ad::remoteSettled() {
  State& s = S();
  if (!s.setUp) return false;
  if (!s.services.remoteConfig) return true;
  if (!s.checked) return false;
  std::lock_guard lock(s.appMutex);
  return !s.fetch || s.fetch->IsDone();
}
// None of these views calls SetUp, so looking at the state does not start the ad services.
bool Ad::interstitialOpen() { return S().interShow; }
bool Ad::rewardedOpen() { return S().rewardedOpen; }
bool Ad::bannerVisible() { return S().bannerView && S().bannerView->active(); }

}  // namespace Quarrystead::Ad
