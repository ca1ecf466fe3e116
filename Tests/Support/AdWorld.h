// The ad facade and the interstitial scheduler in a small scene for tests:
// the local mediation (or a fake that records calls), a fake remote
// configuration with values and a fetch result set by the test, analytics
// that remember event names, and the countdown panel with its label.
#pragma once

#include "Engine/Audio/AudioMixer.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/Input/Input.h"
#include "Engine/Input/ScriptedInputSource.h"
#include "Engine/Services/LocalAdMediation.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Engine/World/StandardServices.h"
#include "Scripts/Ad/Ad.h"
#include "Scripts/Ad/AdInterstitial.h"
#include "Support/MainThreadInbox.h"

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace Testing {

using Quarrystead::Ad::Ad;
using Quarrystead::Ad::AdInterstitial;

// A remote configuration whose answers the test decides.
class FakeRemoteConfig : public Engine::RemoteConfig {
 public:
  explicit FakeRemoteConfig(Engine::MainThreadPost post) : post_(std::move(post)) {}

  Engine::DependencyStatus status = Engine::DependencyStatus::Available;
  Engine::TaskOutcome outcome = Engine::TaskOutcome::Completed;
  Engine::FetchInfo info{Engine::LastFetchStatus::Success};
  std::map<std::string, std::variant<double, bool>> values;
  int fetches = 0;
  // Atomic because the worker thread sets it while the test thread polls it in Settle().
  std::atomic<bool> checked = false;  // the check's continuation has run

  // The worker writes to this object, and destroying a std::thread that is still joinable ends the
  // program, so the thread is joined first.
  ~FakeRemoteConfig() override {
    if (worker_.joinable()) worker_.join();
  }
  void CheckAndFixDependenciesAsync(std::function<void(Engine::DependencyStatus)> c) override {
    // The status is copied on the calling thread, so a test must set it before the check is asked
    // for, and later changes do not reach the worker. Ask once per instance: assigning over a
    // thread not yet joined ends the program.
    worker_ = std::thread([this, c, s = status] {
      c(s);
      // Set only after the continuation returns, so whatever it posted is already queued when
      // Settle() sees the flag.
      checked = true;
    });
  }
  std::shared_ptr<Engine::RemoteApp> DefaultApp() const override {
    return std::make_shared<Engine::RemoteApp>();
  }
  std::shared_ptr<Engine::ServiceTask> FetchAsync(std::chrono::seconds) override {
    // The duration is ignored, so every request counts as a fetch and gets the outcome set at that
    // moment.
    ++fetches;
    return Engine::ServiceTask::Done(outcome);
  }
  Engine::FetchInfo Info() const override { return info; }
  std::shared_ptr<Engine::ServiceTask> ActivateAsync() override {
    active_ = true;
    return Engine::ServiceTask::Done(Engine::TaskOutcome::Completed);
  }
  std::optional<double> GetDouble(const std::string& key) const override {
    auto it = values.find(key);
    // Values stay hidden until ActivateAsync() has run, even when the test filled them in earlier.
    // The stored type must match too: an entry holding true gives no value here, not 1.0.
    if (!active_ || it == values.end() || !std::holds_alternative<double>(it->second)) return std::nullopt;
    return std::get<double>(it->second);
  }
  std::optional<bool> GetBool(const std::string& key) const override {
    auto it = values.find(key);
    if (!active_ || it == values.end() || !std::holds_alternative<bool>(it->second)) return std::nullopt;
    return std::get<bool>(it->second);
  }
  std::shared_ptr<Engine::ServiceTask> ContinueWithOnMainThread(const std::shared_ptr<Engine::ServiceTask>& t,
                                                                std::function<void(Engine::TaskOutcome)> f) override {
    // Work sent through the poster waits in its queue until the test thread drains it.
    return t->ContinueWithOnMainThread(post_, std::move(f));
  }

 private:
  Engine::MainThreadPost post_;
  std::thread worker_;
  bool active_ = false;
};

// A mediation that records what it is asked and opens only when told.
class FakeMediation : public Engine::AdMediation {
 public:
  std::vector<std::string> calls;
  bool ready = true;
  int readyQuestions = 0;

  void Load(Engine::AdFormat f) override {
    // Whether the facade's handlers were attached when the load was asked.
    calls.push_back(std::string("load ") + Engine::Name(f) +
                    (onInterstitialOpening.listenerCount() ? " (handled)" : ""));
  }
  bool IsReady(Engine::AdFormat) const override {
    // The interface makes this query const, so the count needs the cast. It is well defined as
    // long as the mediation itself is not created const.
    ++const_cast<FakeMediation*>(this)->readyQuestions;
    return ready;
  }
  void Show(Engine::AdFormat f) override { calls.push_back(std::string("show ") + Engine::Name(f)); }
  std::shared_ptr<Engine::BannerView> GetBannerView(Engine::BannerSize) override {
    calls.push_back("banner");
    // The banner writes into the mediation's own list, so its events fall in order among the loads
    // and shows. It holds a reference, so it must not be used after the mediation is gone.
    auto b = std::make_shared<Banner>(calls);
    banners.push_back(b);
    return b;
  }
  struct Banner : Engine::BannerView {
    explicit Banner(std::vector<std::string>& c) : log(c) {}
    std::vector<std::string>& log;
    bool visible = false;
    // Stays -1 until a position has been set.
    int position = -1;
    void SetPosition(int code) override {
      position = code;
      log.push_back("banner position " + std::to_string(code));
    }
    void SetActive(bool v) override {
      visible = v;
      log.push_back(v ? "banner shown" : "banner hidden");
    }
    bool active() const override { return visible; }
  };
  std::vector<std::shared_ptr<Banner>> banners;
};

class RecordingAnalytics : public Engine::Analytics {
 public:
  std::vector<std::string> events;
  void LogEvent(const std::string& name) override { events.push_back(name); }
};

// The facade and the scheduler's Instance are static, so only one of these worlds should exist at
// a time.
class AdWorld {
 public:
  struct Options {
    bool localMediation = true;
    Engine::LocalAdSettings local;
    bool withScheduler = true;
    bool provide = true;  // hand the services to the facade
    Engine::DependencyStatus dependency = Engine::DependencyStatus::Available;
  };

  AdWorld() : AdWorld(Options{}) {}
  explicit AdWorld(Options o) {
    Ad::EndRun();
    input.SetSource(std::make_shared<Engine::ScriptedInputSource>());
    input.SetScreenSize(800, 600);
    remote = std::make_shared<FakeRemoteConfig>(inbox.poster());
    // Set before the services are handed over, since the check copies the status when it starts.
    remote->status = o.dependency;
    analytics = std::make_shared<RecordingAnalytics>();
    Quarrystead::Ad::AdServices s;
    s.scene = &scene;
    s.remoteConfig = remote;
    s.analytics = analytics;
    if (o.localMediation) {
      // The options are captured by copy because the builder may run after the constructor's
      // argument is gone. Until it runs, local is null.
      s.buildManager = [this, o](std::function<void()> done) {
        local = Engine::LocalAdMediation::Create(scene, o.local, std::move(done));
        return local;
      };
    } else {
      fake = std::make_shared<FakeMediation>();
      // The completion callback is dropped, so with the fake nothing reports that the start-up has
      // finished.
      s.buildManager = [this](std::function<void()>) { return fake; };
    }
    // Comes before the scheduler is made, so the facade already has its services when that
    // component is added.
    if (o.provide) Ad::Provide(s);
    if (o.withScheduler) scheduler = MakeScheduler();
  }
  ~AdWorld() {
    Ad::EndRun();
    AdInterstitial::Instance = nullptr;  // while its scene still stands
  }

  // A scheduler on its own object, with the countdown panel and label under it.
  Engine::Ref<AdInterstitial> MakeScheduler(bool withPanel = true) {
    auto o = scene.CreateGameObject("AdInterstitial");
    auto canvas = o->AddComponent<Engine::Canvas>();
    auto panel = Engine::RectTransform::Create(scene, "AdCountdownPanel", canvas->rectTransform().Get());
    auto label = Engine::RectTransform::Create(scene, "AdCountdownText", panel.Get());
    auto text = label->gameObject().AddComponent<Engine::Text>();
    panel->gameObject().SetActive(false);
    auto s = o->AddComponent<AdInterstitial>();
    // Without this wiring the panel and label still exist in the scene, but the scheduler has no
    // reference to them.
    if (withPanel) {
      s->panel = panel->gameObject().Self();
      s->timerText = text;
    }
    // The constructor stores this result in scheduler; a direct call does not, so countdown()
    // keeps reading the earlier one.
    return s;
  }

  // One frame, after the main thread's posted work (as the frame would run it).
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      inbox.Drain();
      scene.Frame(kDt);
    }
  }
  // Rounds to the nearest frame: 0.33 s is 19.8 frames, which becomes 20 where plain truncation
  // would give 19.
  void Seconds(double s) { Step(static_cast<int>(s * 60.0 + 0.5)); }
  // Waits for the dependency check's worker, then applies what it started.
  void Settle() {
    // The result is ignored, so a timeout goes unreported here. If no check was started, this
    // waits out the full two seconds.
    inbox.DrainUntil([this] { return remote->checked.load(); }, 2.0);
    // A drain runs only what was queued when it began, so callbacks posted by other callbacks need
    // these further frames.
    Step(2);
  }
  bool paused() { return scene.time().timeScale == 0.0f; }
  bool Shown(const std::string& name) { return static_cast<bool>(scene.Find(name)); }
  std::string countdown() { return scheduler && scheduler->timerText ? scheduler->timerText->text : ""; }

  // Must agree with the 60 frames per second that Seconds() counts with.
  static constexpr float kDt = 1.0f / 60.0f;

  Engine::LogCapture log;
  // Declared before remote, so it is destroyed later: a worker joined when remote is released can
  // still post here.
  MainThreadInbox inbox;
  Engine::Scene scene{Engine::StandardServices};
  // Bound to the scene's own input, so it has to be declared after scene.
  Engine::Input& input = scene.input();
  std::shared_ptr<FakeRemoteConfig> remote;
  std::shared_ptr<RecordingAnalytics> analytics;
  std::shared_ptr<Engine::LocalAdMediation> local;
  std::shared_ptr<FakeMediation> fake;
  Engine::Ref<AdInterstitial> scheduler;
};

}  // namespace Testing
