// StandardServices: the engine's services for a scene, assembled above every
// layer they come from: input, event system, physics world, mixer, render world
// (renderers, cameras, lights, particle sources), canvases and named textures.
//   Engine::Scene scene{Engine::StandardServices};
#pragma once

#include "Engine/Core/SceneServices.h"

#include <memory>

namespace Engine {

std::unique_ptr<SceneServices> StandardServices(Scene& scene);

}  // namespace Engine
