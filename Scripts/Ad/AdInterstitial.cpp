// The interval routine, its countdown, the focus rule and the singleton.
#include "Scripts/Ad/AdInterstitial.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Scripts/Ad/Ad.h"
#include "Scripts/Ad/AdText.h"

#include <cmath>

namespace Quarrystead::Ad {

// Runs the interval and focus rules for interstitials on top of the Ad facade. OnEnable listens to
// three facade events: applied remote values start the timer routine, while a closed or failed ad
// ends the pause. The routine waits, pauses the game, counts down, asks for the ad and starts a
// watch for its opening. isAdPlaying_ holds from that request until the pause ends, which keeps
// the loop from starting another countdown over a running ad.
Engine::Ref<AdInterstitial> AdInterstitial::Instance;

void AdInterstitial::Awake() {
  if (!Instance) {
    Instance = Self<AdInterstitial>();
    gameObject().DontDestroyOnLoad();
  } else {
    scene().Destroy(gameObject());
  }
}

void AdInterstitial::OnDestroy() {
  // A duplicate destroyed by Awake must not clear the reference to the first scheduler.
  if (Instance.Is(this)) Instance = nullptr;
}

void AdInterstitial::OnEnable() {
  const auto self = Self<AdInterstitial>();
  shownHandle_ = Ad::InterstitialShown().AddListener([self] {
    if (self) self->OnInterstitialShown();
  });
  configHandle_ = Ad::configInitialized().AddListener([self] {
    if (self) self->StartAdTimer();
  });
  failedHandle_ = Ad::InterstitialShowFailed().AddListener([self] {
    if (self) self->OnInterstitialShowFailed();
  });
}

void AdInterstitial::OnDisable() {
  Ad::InterstitialShown().RemoveListener(shownHandle_);
  Ad::configInitialized().RemoveListener(configHandle_);
  Ad::InterstitialShowFailed().RemoveListener(failedHandle_);
}

void AdInterstitial::Update() { _coolDown -= time().deltaTime; }

void AdInterstitial::StartAdTimer() {
  if (!panel || !timerText) {
    Engine::Log::Error("Panel or TimerText not assigned in the inspector.");
    return;
  }
  // Truncation toward zero, made safe: a value that is not finite keeps the
  // default, a huge one stops at the int range.
  auto whole = [](double value, int fallback, const char* name) {
    if (!std::isfinite(value))
      Engine::Log::Warning("{} is not a finite number; using {}", name, fallback);
    return TruncateToInt(value, fallback);
  };
  // A remote 45.9 gives an interval of 45 seconds.
  adInterval_ = whole(Ad::interstitialTime, 60, kInterstitialTimeKey);
  maxAdShows_ = whole(Ad::countInterstitialOnFocus, 0, kCountInterstitialOnFocusKey);
  // Without this a second start would leave two loops asking for ads.
  if (showAdCoroutine_.IsRunning()) showAdCoroutine_.Stop();
  showAdCoroutine_ = StartRoutine(ShowAdRoutine());
}

Engine::Routine AdInterstitial::ShowAdRoutine() {
  for (;;) {
    co_await Engine::WaitForSeconds{static_cast<float>(adInterval_)};
    co_await Engine::WaitUntil{&Ad::InterstitialReady};
    // The previous ad is still under way, so another full interval goes by first.
    if (isAdPlaying_) continue;
    if (panel) panel->SetActive(true);
    // Game time stops here, which is why Countdown waits in real seconds.
    scene().time().timeScale = 0.0f;
    co_await Countdown();
    Ad::ShowInterstitial(false);
    isAdPlaying_ = true;
    Engine::Log::Info("Showing advertisement...");
    watchOpening_ = StartRoutine(WatchOpening());
  }
}

Engine::Routine AdInterstitial::Countdown() {
  for (int n = 3; n >= 1; --n) {
    if (timerText) timerText->text = fmt::format("Ad in {0}...", n);
    co_await Engine::WaitForSecondsRealtime{1.0f};
  }
}

// Nothing in the ad rules ends the pause of an interstitial that never opens;
// this does, after a few real seconds.
Engine::Routine AdInterstitial::WatchOpening() {
  const double until = time().realtimeSinceStartup + openTimeoutSeconds;
  while (!Ad::interstitialOpen()) {
    if (time().realtimeSinceStartup >= until) {
      GiveUpPause("it did not open");
      co_return;
    }
    co_await Engine::NextFrame{};
  }
}

void AdInterstitial::OnInterstitialShowFailed() {
  // Failures outside a countdown ad have no pause to end, and an ad that did open ends through the
  // closed event instead.
  if (!isAdPlaying_ || Ad::interstitialOpen()) return;
  if (watchOpening_.IsRunning()) watchOpening_.Stop();
  GiveUpPause("the show failed");
}

void AdInterstitial::GiveUpPause(const char* why) {
  Engine::Log::Warning("The interstitial was not shown ({}); the game goes on.", why);
  if (panel) panel->SetActive(false);
  scene().time().timeScale = 1.0f;
  isAdPlaying_ = false;
}

void AdInterstitial::OnInterstitialShown() {
  // The facade raises this event on closing, so the ad is over and the pause can go.
  if (watchOpening_.IsRunning()) watchOpening_.Stop();
  if (panel) panel->SetActive(false);
  scene().time().timeScale = 1.0f;
  isAdPlaying_ = false;
}

void AdInterstitial::OnApplicationFocus(bool hasFocus) {
  // With maxAdShows_ at 2, counts 0 and 1 let an ad through and 2 does not; the default 0 allows
  // none.
  if (adShowCount < maxAdShows_ && hasFocus && Ad::InterstitialReady() && _coolDown <= 0.0f) {
    // Starts on asking, whether or not the ad opens, so quick focus changes do not ask again.
    _coolDown = coolDown;
    Ad::ShowInterstitial(true);
  }
}

void AdInterstitial::EnableBanner() { Ad::CreateBannerObject(); }
void AdInterstitial::TestShowBanner() { Ad::ShowBanner(); }

}  // namespace Quarrystead::Ad
