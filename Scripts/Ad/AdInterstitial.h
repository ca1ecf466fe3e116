// AdInterstitial: decides when interstitials show. Every `interstitialTime`
// seconds of play (once the remote values are applied) it pauses the game
// behind a panel counting "Ad in 3...", 2, 1 in real seconds, then shows the
// ad; on return to the app it shows one at once, within the remote limit and
// the cooldown. One scheduler per run: the first survives scene changes.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Event.h"
#include "Engine/UI/Text.h"

namespace Quarrystead::Ad {

class AdInterstitial : public Engine::Component {
 public:
  // The scheduler of the run, or none.
  static Engine::Ref<AdInterstitial> Instance;

  // UI Elements
  Engine::Ref<Engine::GameObject> panel;
  Engine::Ref<Engine::Text> timerText;

  // Least game seconds between two interstitials on return to the app, and
  // the time left until the next is allowed (counts down without a bound).
  float coolDown = 3.0f;
  float _coolDown = 0.0f;
  // Interstitials on return to the app that opened and closed (the facade counts them).
  int adShowCount = 0;
  // Real seconds an interstitial asked for at the end of the countdown may
  // take to open before the pause is given up.
  float openTimeoutSeconds = 5.0f;

  void EnableBanner();
  void TestShowBanner();

  // ---- read-only views (dump, tests) ----
  int adInterval() const { return adInterval_; }
  int maxAdShows() const { return maxAdShows_; }
  bool isAdPlaying() const { return isAdPlaying_; }
  bool timerRunning() const { return showAdCoroutine_.IsRunning(); }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;
  void OnApplicationFocus(bool hasFocus) override;

 private:
  void StartAdTimer();
  Engine::Routine ShowAdRoutine();
  Engine::Routine Countdown();
  Engine::Routine WatchOpening();
  void OnInterstitialShown();
  void OnInterstitialShowFailed();
  void GiveUpPause(const char* why);

  bool isAdPlaying_ = false;
  int adInterval_ = 0;
  int maxAdShows_ = 0;
  Engine::RoutineHandle showAdCoroutine_;
  Engine::RoutineHandle watchOpening_;
  Engine::Event<>::Handle shownHandle_ = 0;
  Engine::Event<>::Handle configHandle_ = 0;
  Engine::Event<>::Handle failedHandle_ = 0;
};

}  // namespace Quarrystead::Ad
