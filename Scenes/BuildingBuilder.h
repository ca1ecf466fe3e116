// The building tool: the BuildManager aiming through the player's eye, the
// outline it shows on the aimed cell, and the hold-to-break bar on its canvas.
#pragma once

#include "Engine/Core/Scene.h"
#include "Engine/Render/Camera.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/RectTransform.h"
#include "Scripts/BuildSystem/BuildManager.h"

#include <string>
#include <vector>

namespace Quarrystead::Scenes {

struct BuildingParts {
  Engine::Ref<BuildSystem::BuildManager> manager;
  Engine::Ref<Engine::Canvas> canvas;  // the bar's; none without a bar
  Engine::Ref<Engine::RectTransform> progressBar, progressBarFill;
};

struct BuildingOptions {
  std::vector<std::string> placementLayers{"Default", "Block"};
  float maxPlacementDistance = 12.0f;
  // Without a bar, breaking shows no progress; without an outline look the
  // outline is an invisible marker (tests count them).
  bool progressBar = true;
  bool outlineLook = true;
};

// `eye` may be none (a manager that only keeps the placed list).
BuildingParts BuildBuilding(Engine::Scene& scene, const Engine::Ref<Engine::Camera>& eye,
                            const BuildingOptions& options = {});

}  // namespace Quarrystead::Scenes
