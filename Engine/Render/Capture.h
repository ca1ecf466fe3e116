// One capture path for tools and the game: a camera's own view (no canvases)
// drawn once into a render texture and read back.
#pragma once

#include "Engine/Render/Camera.h"
#include "Engine/Render/Pixels.h"
#include "Engine/Render/RenderTexture.h"

namespace Engine {

// Renders `camera` into `target` with the renderer that draws its scene off
// screen and returns the pixels (top row first). Empty, with a log line, when
// the scene has no such renderer or nothing could be drawn.
Pixels RenderToPixels(Camera& camera, RenderTexture& target);

}  // namespace Engine
