// Canvas: the root of a user-interface tree drawn over the screen. Its
// rectangle covers the screen and its world space is screen pixels.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Core/EnabledList.h"
#include "Engine/Core/Ref.h"
#include "Engine/Math/Math.h"

#include <cstdint>
#include <vector>

namespace Engine {

class RectTransform;
class Scene;

class Canvas : public Component {
 public:
  ~Canvas() override;

  // Canvases with a higher order lie on top; equal orders stack in creation order.
  int sortingOrder = 0;
  // The screen the canvas is laid out for. When set, a root canvas is laid out
  // in its units and scaled so that the shorter sides of the two match: on
  // every window the controls keep their size relative to its shorter side,
  // and anchored controls keep their places at the edges. Zero: one unit a pixel.
  vec2 referenceResolution{0.0f};

  // Screen pixels per canvas unit (1 without a reference resolution, and for
  // canvases nested in another: they take their root's through its scale).
  float scaleFactor() const;

  // A canvas with no canvas above it (only those cover the screen).
  bool isRootCanvas() const;
  // The canvas's rectangle (added with the canvas when missing).
  Ref<RectTransform> rectTransform() const;
  // Enabled, active root canvases of a scene, bottom first.
  static std::vector<Canvas*> RootCanvases(const Scene& scene);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class CanvasList;
  friend class RectTransform;
  // Places the root rectangle over the scene's screen.
  void DriveRoot(RectTransform& rt);
  void Unregister();

  std::uint64_t order_ = 0;
  EnabledList<Canvas>* registeredIn_ = nullptr;
};

}  // namespace Engine
