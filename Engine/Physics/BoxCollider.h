// A box collider: a box of `size` around `center`, both in the object's local
// units, scaled by the object's world scale.
#pragma once

#include "Engine/Physics/Collider.h"

namespace Engine {

class BoxCollider : public Collider {
 public:
  vec3 center() const { return center_; }
  void SetCenter(vec3 center);
  vec3 size() const { return size_; }
  void SetSize(vec3 size);

  Bounds bounds() const override;

 protected:
  detail::ShapeHold MakeShape(vec3 lossyScale, detail::ShapeCache& shapes) const override;
  vec3 LocalCenter() const override { return center_; }

 private:
  vec3 center_{0.0f};
  vec3 size_{1.0f};
};

}  // namespace Engine
