// The ground plane and a sun slanting down from the front left.
#include "Scenes/GroundBuilder.h"

#include "Scenes/BlockTemplates.h"

namespace Quarrystead::Scenes {

GroundParts BuildGround(Engine::Scene& scene, const GroundOptions& options) {
  GroundParts parts;
  parts.ground = MakeGround(scene, options.size, options.material);
  if (options.sun) {
    auto sun = scene.CreateGameObject("Sun");
    sun->transform().SetRotation(Engine::Math::Euler(50, -35, 0));
    parts.sun = sun->AddComponent<Engine::Light>();
  }
  return parts;
}

}  // namespace Quarrystead::Scenes
