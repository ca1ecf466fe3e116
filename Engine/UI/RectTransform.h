// RectTransform: the rectangle of a user-interface object inside its parent's
// (anchors, pivot, size, anchored position), kept beside the object's Transform.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Math/Math.h"
#include "Engine/Math/Rect.h"

#include <string>

namespace Engine {

class Scene;
class Transform;

// The object's Transform stays the truth for rotation and scale and holds the
// pivot's local position (relative to the parent's pivot, as game code writes
// it). The anchored position is that position measured from the anchors; when
// the parent's rectangle changes (a new screen size), the anchored position is
// kept and the local position follows.
class RectTransform : public Component {
 public:
  // Anchor corners as fractions of the parent's rectangle.
  vec2 anchorMin{0.5f, 0.5f};
  vec2 anchorMax{0.5f, 0.5f};
  // The point of this rectangle its position refers to, as a fraction of its size.
  vec2 pivot{0.5f, 0.5f};
  // Size added to the distance between the anchors (the size itself when they meet).
  vec2 sizeDelta{100.0f, 100.0f};

  // An object with a RectTransform, optionally under a parent.
  static Ref<RectTransform> Create(Scene& scene, const std::string& name,
                                   RectTransform* parent = nullptr);

  vec2 anchoredPosition();
  void SetAnchoredPosition(vec2 p);
  // Sets anchors, pivot and size at once.
  void Set(vec2 anchorMinimum, vec2 anchorMaximum, vec2 pivotPoint, vec2 size,
           vec2 anchoredPos = vec2(0.0f));

  // This rectangle in its own local space (origin at the pivot).
  Rect rect();
  // Corners in world space (on an overlay canvas: screen pixels), in the order
  // bottom-left, top-left, top-right, bottom-right.
  void GetWorldCorners(vec3 corners[4]);
  // The screen-space box around the world corners.
  Rect screenRect();

  // The parent's RectTransform, or null.
  RectTransform* parentRect() const;

  // Recomputes the rectangle from the parents above and moves the Transform to
  // the anchored position; every read above does this first.
  void Layout();

 private:
  friend class Canvas;
  vec2 AnchorReference(const Rect& parent) const;

  Rect rect_{};
  vec2 anchored_{0.0f};
  vec2 reference_{0.0f};
  vec3 written_{0.0f};
  bool laidOut_ = false;
  bool anchoredSet_ = false;
};

}  // namespace Engine
