// The scene's effects: the dust where a block breaks and the sparks where a
// bullet explodes, and the frame-rate setting that lives beside them.
#pragma once

#include "Engine/Core/Scene.h"
#include "Engine/Math/Math.h"
#include "Scripts/CreateParticles.h"

#include <functional>

namespace Quarrystead::Scenes {

struct EffectParts {
  Engine::Ref<CreateParticles> dust;
  Engine::Ref<CreateParticles> explosions;

  // A puff of dust at a point, for a block kind's break; does nothing once the dust is gone.
  std::function<void(Engine::vec3)> Puff() const;
};

EffectParts BuildEffects(Engine::Scene& scene);

}  // namespace Quarrystead::Scenes
