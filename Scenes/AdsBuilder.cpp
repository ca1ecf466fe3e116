// The ad services of the run and the scheduler's countdown panel.
#include "Scenes/AdsBuilder.h"

#include "Engine/Services/HttpRemoteConfig.h"
#include "Engine/Platform/UserFolders.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Scenes/HudParts.h"
#include "Scripts/Ad/Ad.h"

#include <cstdlib>

namespace Quarrystead::Scenes {

using Engine::vec2;

namespace {

// Analytics records go to the state folder; with no folder known, nowhere (the
// recorder says once that it cannot write).
std::string DefaultAnalyticsPath() {
  const auto state = Engine::UserFolders::State();
  return state.empty() ? std::string() : (state / "quarrystead" / "analytics.jsonl").string();
}

// The mediation the facade builds at its set-up, kept for the scenario's controls.
std::weak_ptr<Engine::LocalAdMediation>& RunMediation() {
  static std::weak_ptr<Engine::LocalAdMediation> m;
  return m;
}

// True when this build handed the facade its services.
bool ProvideServices(Engine::Scene& scene, const AdOptions& o) {
  if (Ad::Ad::isSetUp()) return false;
  Ad::AdServices s;
  s.scene = &scene;
  Engine::RemoteConfigSettings remote;
  remote.address = o.remoteConfig;
  if (remote.address.empty())
    if (const char* env = std::getenv("QUARRY_REMOTE_CONFIG")) remote.address = env;
  remote.connectTimeout = remote.readTimeout = o.timeout;
  remote.schema = {{Ad::kInterstitialTimeKey, Engine::RemoteValueType::Number},
                   {Ad::kCountInterstitialOnFocusKey, Engine::RemoteValueType::Number},
                   {Ad::kEnableBannerKey, Engine::RemoteValueType::Boolean}};
  Engine::Scene* target = &scene;
  s.remoteConfig = std::make_shared<Engine::HttpRemoteConfig>(
      remote, [target](std::function<void()> f) { target->tasks().Post(std::move(f)); });
  s.analytics = std::make_shared<Engine::JsonlAnalytics>(
      o.analytics.empty() ? DefaultAnalyticsPath() : o.analytics);
  Engine::LocalAdSettings ads;
  ads.enabled = !o.noAds;
  s.buildManager = [target, ads](std::function<void()> done) {
    auto m = Engine::LocalAdMediation::Create(*target, ads, std::move(done));
    RunMediation() = m;
    return std::shared_ptr<Engine::AdMediation>(m);
  };
  return Ad::Ad::Provide(std::move(s));
}

}  // namespace

AdParts BuildAds(Engine::Scene& scene, const AdOptions& options) {
  AdParts parts;
  if (ProvideServices(scene, options)) parts.run = std::make_shared<const AdRunEnd>();
  // The scheduler's object carries the countdown, so both survive scene loads.
  auto object = scene.CreateGameObject("AdInterstitial");
  auto canvas = object->AddComponent<Engine::Canvas>();
  canvas->sortingOrder = 900;  // above the game, below the ad card
  canvas->referenceResolution = kHudReference;
  auto panel = HudRect(scene, "AdCountdownPanel", canvas->rectTransform().Get(), vec2(0.5f), vec2(0), vec2(0));
  panel->Set(vec2(0), vec2(1), vec2(0.5f), vec2(0));
  HudPicture(*panel, {0.02f, 0.03f, 0.05f, 0.55f});
  auto box = HudRect(scene, "AdCountdownBox", panel.Get(), vec2(0.5f), vec2(420, 150), vec2(0));
  HudPicture(*box, {0.05f, 0.06f, 0.09f, 0.94f});
  auto label = HudRect(scene, "AdCountdownText", box.Get(), vec2(0.5f), vec2(400, 130), vec2(0));
  auto text = label->gameObject().AddComponent<Engine::Text>();
  text->fontSize = 48;
  text->alignment = Engine::TextAnchor::MiddleCenter;
  text->raycastTarget = false;
  panel->gameObject().SetActive(false);

  auto scheduler = object->AddComponent<Ad::AdInterstitial>();
  scheduler->panel = panel->gameObject().Self();
  scheduler->timerText = text;
  // A later scene's copy removes itself: the run's first scheduler stays.
  parts.scheduler = Ad::AdInterstitial::Instance ? Ad::AdInterstitial::Instance : scheduler;
  parts.countdownPanel = parts.scheduler->panel;
  parts.countdownText = parts.scheduler->timerText;
  parts.mediation = RunMediation().lock();
  return parts;
}

AdRunEnd::~AdRunEnd() {
  Ad::Ad::EndRun();
  Ad::AdInterstitial::Instance = nullptr;
}

}  // namespace Quarrystead::Scenes
