// Ads in the game scene: the services the ad facade works with (remote values
// from --remote-config or QUARRY_REMOTE_CONFIG, the local mediation, analytics
// in the user's state folder or --analytics), and the interstitial scheduler
// with its countdown panel, above the game and below the ad card. The facade
// and the scheduler are made once per run and survive scene loads.
#pragma once

#include "Engine/Core/Scene.h"
#include "Engine/Services/LocalAdMediation.h"
#include "Engine/UI/Text.h"
#include "Scripts/Ad/AdInterstitial.h"

#include <memory>
#include <string>

namespace Quarrystead::Scenes {

struct AdRunEnd;

struct AdParts {
  Engine::Ref<Ad::AdInterstitial> scheduler;
  Engine::Ref<Engine::GameObject> countdownPanel;
  Engine::Ref<Engine::Text> countdownText;
  // The run's mediation (made at the facade's set-up); none with another service.
  std::shared_ptr<Engine::LocalAdMediation> mediation;
  // Held by the build that handed the facade its services: when the last copy
  // goes (before the scene, which is made first), the run's ads end.
  std::shared_ptr<const AdRunEnd> run;
};

struct AdOptions {
  std::string remoteConfig;  // an address or file; empty: QUARRY_REMOTE_CONFIG, else none
  std::string analytics;     // empty: the state folder's quarrystead/analytics.jsonl
  bool noAds = false;        // the mediation is off: nothing is ever ready
  std::chrono::milliseconds timeout{3000};  // connect and read time-outs of a fetch
};

AdParts BuildAds(Engine::Scene& scene, const AdOptions& options = {});

// Ends the run's ads when it goes: the facade lets go of its services (and
// waits for their workers) and the scheduler's handle is cleared.
struct AdRunEnd {
  AdRunEnd() = default;
  AdRunEnd(const AdRunEnd&) = delete;
  AdRunEnd& operator=(const AdRunEnd&) = delete;
  ~AdRunEnd();
};

}  // namespace Quarrystead::Scenes
