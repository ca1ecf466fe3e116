// What the renderers draw for particle systems: camera-facing quads, gathered
// each frame from the sources a scene lists (the effects layer fills them).
#pragma once

#include "Engine/Math/Math.h"

#include <cstddef>
#include <vector>

namespace Engine {

class Material;

// One particle as the renderer sees it: a square of `size` world units facing the camera.
struct ParticleQuad {
  vec3 center{0.0f};
  float size = 1.0f;
  vec4 color{1.0f};
};

// A quad corner in world space; the renderer expands quads into six of these.
struct ParticleVertex {
  vec3 position{0.0f};
  vec2 uv{0.0f};
  vec4 color{1.0f};
};

// One source's quads, far to near, for the back-end.
struct ParticleDraw {
  const Material* material = nullptr;  // texture times colour; never null
  const ParticleVertex* vertices = nullptr;  // six a quad
  std::size_t count = 0;  // vertices
};

// Something that has particle quads to draw. It lists itself in its scene's
// render world while it is live; the renderer asks every listed source each frame.
class ParticleSource {
 public:
  virtual ~ParticleSource() = default;
  // The material to draw with; null draws nothing.
  virtual const Material* particleMaterial() const = 0;
  // Appends this frame's quads in world space.
  virtual void AppendParticleQuads(std::vector<ParticleQuad>& out) const = 0;
};

}  // namespace Engine
