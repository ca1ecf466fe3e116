// A sphere of particles thrown out over a quarter of a second.
#include "Scenes/Bursts.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Effects/ParticleSystem.h"
#include "Engine/Effects/ParticleSystemRenderer.h"

namespace Quarrystead::Scenes {

// Returns a recipe, not a live effect: the settings are applied to each object built from it.
Engine::TemplateRef BurstTemplate(const std::string& name, const BurstLook& look) {
  auto t = std::make_shared<Engine::Template>();
  t->name = name;
  // The look is captured by copy because the template outlives the caller's argument.
  t->build = [look](Engine::GameObject& o) {
    auto fx = o.AddComponent<Engine::ParticleSystem>();
    fx->main.duration = 0.25f;
    fx->main.looping = false;
    // Emission ends at 0.25 s and a particle lives at most 0.7 s, so the last can fade as late as
    // 0.95 s.
    fx->main.startLifetime = Engine::MinMaxCurve::Between(0.3f, 0.7f);
    fx->main.startSpeed = Engine::MinMaxCurve::Between(look.minSpeed, look.maxSpeed);
    fx->main.startSize = Engine::MinMaxCurve::Between(look.minSize, look.maxSize);
    fx->main.startColor = Engine::MinMaxGradient::Between(look.colorA, look.colorB);
    fx->main.gravityModifier = look.gravity;
    fx->main.simulationSpace = Engine::ParticleSimulationSpace::World;
    fx->shape.shapeType = Engine::ParticleShapeType::Sphere;
    fx->shape.radius = 0.3f;
    // A rate of 160 over 0.25 s gives about 40 particles, and 240 gives about 60.
    fx->emission.rateOverTime = look.rate;
    fx->sizeOverLifetime.enabled = true;
    o.AddComponent<Engine::ParticleSystemRenderer>();
  };
  return t;
}

}  // namespace Quarrystead::Scenes
