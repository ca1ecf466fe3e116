// Image: a coloured rectangle, optionally showing a sprite drawn by the renderer.
#pragma once

#include "Engine/UI/Graphic.h"

#include <string>

namespace Engine {

class Image : public Graphic {
 public:
  // Name of the sprite to draw; empty draws the plain colour.
  std::string sprite;
};

}  // namespace Engine
