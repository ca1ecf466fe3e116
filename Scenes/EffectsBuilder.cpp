// Dust and sparks as particle bursts, with the looks the game plays with.
#include "Scenes/EffectsBuilder.h"

#include "Scenes/Bursts.h"
#include "Scripts/TargetFramerate.h"

namespace Quarrystead::Scenes {

std::function<void(Engine::vec3)> EffectParts::Puff() const {
  return [dust = dust](Engine::vec3 at) {
    if (dust) dust->Create(at);
  };
}

EffectParts BuildEffects(Engine::Scene& scene) {
  EffectParts parts;
  // A puff of dust wherever a block breaks.
  parts.dust = scene.CreateGameObject("BlockDust")->AddComponent<CreateParticles>();
  parts.dust->particles = BurstTemplate(
      "BlockDust", {{0.62f, 0.58f, 0.52f, 0.9f}, {0.4f, 0.37f, 0.33f, 0.9f}, 1, 3, 0.08f, 0.2f, 0.8f, 160});
  // Sparks where a bullet explodes.
  auto effects = scene.CreateGameObject("Effects");
  parts.explosions = effects->AddComponent<CreateParticles>();
  parts.explosions->particles = BurstTemplate(
      "Explosion", {{1.0f, 0.85f, 0.35f, 1}, {1.0f, 0.45f, 0.1f, 1}, 2, 6, 0.12f, 0.3f, 0.6f, 240});
  effects->AddComponent<TargetFramerate>();
  return parts;
}

}  // namespace Quarrystead::Scenes
