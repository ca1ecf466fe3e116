/*
 * Draws a camera's scene into a render texture and reads it back: the scene supplies the
 * off-screen renderer, and pixels are read only after its draw reports success.
 */
#include "Engine/Render/Capture.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/Render/RenderWorld.h"
#include "Engine/Render/Renderer.h"

namespace Engine {

Pixels RenderToPixels(Camera& camera, RenderTexture& target) {
  Scene& scene = camera.scene();
  Renderer* renderer = scene.render().offscreen;
  if (renderer == nullptr) {
    Log::Error("[render] nothing captured: no renderer draws this scene off screen");
    return {};
  }
  if (!renderer->Render(scene, &target, &camera, false)) return {};
  return renderer->ReadPixels(&target);
}

}  // namespace Engine
