// The connectivity watcher and the no-internet panel it shows over everything
// while no network is reachable.
#pragma once

#include "Engine/Core/Scene.h"
#include "Scripts/InternetChecker.h"

namespace Quarrystead::Scenes {

struct ConnectivityParts {
  Engine::Ref<InternetChecker> checker;
  Engine::Ref<Engine::GameObject> panel;  // hidden while a network is there
};

ConnectivityParts BuildConnectivity(Engine::Scene& scene);

}  // namespace Quarrystead::Scenes
