// CanvasList: a scene's enabled canvases (Scene::canvases), which the event
// system asks for every frame, and the overlay they make for the renderer: the
// images and text of every root canvas, bottom first, parents before children.
#pragma once

#include "Engine/Core/EnabledList.h"
#include "Engine/Render/Overlay.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace Engine {

class Canvas;
class GameObject;
class Scene;

class CanvasList : public OverlaySource {
 public:
  explicit CanvasList(Scene& scene) : scene_(scene) {}

  EnabledList<Canvas> enabled;
  // Enabled, active root canvases, bottom first.
  std::vector<Canvas*> RootCanvases() const;

  void DrawOverlay(OverlaySink& out) override;

 private:
  void Draw(GameObject& o, OverlaySink& out);

  Scene& scene_;
  // Sprites already reported missing (once each).
  std::unordered_set<std::string> missingSprites_;
};

}  // namespace Engine
