// What the renderer draws over the world, handed to it by the user-interface
// layer through the scene's render world: textured quads in screen pixels
// (origin bottom-left), bottom first. Render knows nothing of what makes them.
#pragma once

#include "Engine/Math/Math.h"

namespace Engine {

class Texture;

class OverlaySink {
 public:
  // One quad, corners bottom-left, top-left, top-right, bottom-right; quads of
  // one texture in a row draw together.
  virtual void Quad(const Texture* texture, const vec2 corners[4], vec2 uvMin, vec2 uvMax,
                    vec4 color) = 0;

 protected:
  ~OverlaySink() = default;
};

class OverlaySource {
 public:
  virtual ~OverlaySource() = default;
  virtual void DrawOverlay(OverlaySink& out) = 0;
};

}  // namespace Engine
