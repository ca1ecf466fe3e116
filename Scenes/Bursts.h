// Particle burst templates for CreateParticles: short, non-looping sprays that
// the burst's own timer removes.
#pragma once

#include "Engine/Core/Template.h"
#include "Engine/Math/Math.h"

#include <string>

namespace Quarrystead::Scenes {

struct BurstLook {
  Engine::vec4 colorA, colorB;  // each particle's colour lies between these
  float minSpeed, maxSpeed;
  float minSize, maxSize;
  float gravity;  // times the world's
  float rate;     // particles a second over the quarter-second burst
};

Engine::TemplateRef BurstTemplate(const std::string& name, const BurstLook& look);

}  // namespace Quarrystead::Scenes
