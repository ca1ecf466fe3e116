// Rectangle layout: size from anchors and sizeDelta, position from the anchor
// reference point plus the anchored position, recomputed from the root down.
#include "Engine/UI/RectTransform.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Scene.h"
#include "Engine/UI/Canvas.h"

#include <algorithm>

namespace Engine {

// Lays out rectangles on demand: reads and setters run Layout, which asks the parent for its
// rectangle first and so climbs until a root canvas or an object without a parent rectangle. The
// result goes to the cached rectangle and the Transform. Since game code may write the Transform
// too, the last written position and reference point are remembered, which tells an outside move
// from a changed parent.
Ref<RectTransform> RectTransform::Create(Scene& scene, const std::string& name,
                                         RectTransform* parent) {
  auto o = scene.CreateGameObject(name, parent != nullptr ? &parent->transform() : nullptr);
  return o->AddComponent<RectTransform>();
}

RectTransform* RectTransform::parentRect() const {
  Transform* p = transform().parent();
  if (p == nullptr) return nullptr;
  return p->gameObject().GetComponent<RectTransform>().Get();
}

// With anchors 0 to 1, pivot 0.25 and a parent spanning x -400 to 400, the reference x is -400 +
// 800 * 0.25 = -200.
vec2 RectTransform::AnchorReference(const Rect& parent) const {
  const vec2 f = anchorMin + (anchorMax - anchorMin) * pivot;
  return parent.min() + parent.size() * f;
}

void RectTransform::Layout() {
  if (auto canvas = GetComponent<Canvas>(); canvas && canvas->isRootCanvas()) {
    canvas->DriveRoot(*this);
    return;
  }
  Rect parent{};
  if (RectTransform* p = parentRect()) parent = p->rect();
  const vec2 size = parent.size() * (anchorMax - anchorMin) + sizeDelta;
  rect_ = {-pivot.x * size.x + 0.0f, -pivot.y * size.y + 0.0f, size.x, size.y};  // no -0

  const vec2 ref = AnchorReference(parent);
  const vec3 lp = transform().localPosition();
  // An outside move is measured from the old reference, the one its position was written against;
  // the new one would mix in the parent's change.
  if (laidOut_) {
    // Someone moved the Transform since the last layout: that is the new position.
    if (lp != written_) anchored_ = vec2(lp) - reference_;
  } else if (!anchoredSet_) {
    anchored_ = vec2(lp) - ref;
  }
  reference_ = ref;
  laidOut_ = true;
  const vec3 want(ref + anchored_, lp.z);
  if (want != lp) transform().SetLocalPosition(want);
  written_ = want;
}

vec2 RectTransform::anchoredPosition() {
  Layout();
  return anchored_;
}

void RectTransform::SetAnchoredPosition(vec2 p) {
  Layout();  // take in any Transform move first, so it does not override this
  anchored_ = p;
  anchoredSet_ = true;
  Layout();
}

void RectTransform::Set(vec2 anchorMinimum, vec2 anchorMaximum, vec2 pivotPoint, vec2 size,
                        vec2 anchoredPos) {
  // Brings written_ up to date, so the closing Layout sees no outside move and keeps the new
  // anchored position.
  Layout();
  anchorMin = anchorMinimum;
  anchorMax = anchorMaximum;
  pivot = pivotPoint;
  sizeDelta = size;
  anchored_ = anchoredPos;
  anchoredSet_ = true;
  Layout();
}

Rect RectTransform::rect() {
  Layout();
  return rect_;
}

void RectTransform::GetWorldCorners(vec3 corners[4]) {
  const Rect r = rect();
  const Transform& t = transform();
  corners[0] = t.TransformPoint({r.x, r.y, 0});
  corners[1] = t.TransformPoint({r.x, r.y + r.height, 0});
  corners[2] = t.TransformPoint({r.x + r.width, r.y + r.height, 0});
  corners[3] = t.TransformPoint({r.x + r.width, r.y, 0});
}

Rect RectTransform::screenRect() {
  vec3 c[4];
  GetWorldCorners(c);
  vec2 lo(c[0]), hi(c[0]);
  // Rotation or negative scale can put any corner lowest, so all four are compared.
  for (const vec3& p : c) {
    lo = glm::min(lo, vec2(p));
    hi = glm::max(hi, vec2(p));
  }
  return Rect::MinMax(lo, hi);
}

}  // namespace Engine
