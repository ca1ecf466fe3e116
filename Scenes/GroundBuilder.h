// The ground and the sun: the first part of a game scene, and of the tests' block worlds.
#pragma once

#include "Engine/Core/Scene.h"
#include "Engine/Render/Light.h"

#include <memory>

namespace Engine {
class Material;
}

namespace Quarrystead::Scenes {

struct GroundParts {
  Engine::Ref<Engine::GameObject> ground;  // tagged "Plane", top surface at y = 0.5
  Engine::Ref<Engine::Light> sun;          // none when not asked for
};

struct GroundOptions {
  float size = 200.0f;
  std::shared_ptr<Engine::Material> material;  // none: the ground is not drawn
  bool sun = true;
};

GroundParts BuildGround(Engine::Scene& scene, const GroundOptions& options = {});

}  // namespace Quarrystead::Scenes
