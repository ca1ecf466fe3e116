// World values follow parent * local; a change invalidates the whole subtree and
// tells the components that listen (colliders keep the physics world in step).
#include "Engine/Core/Transform.h"

#include "Engine/Core/Component.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {
bool Finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// Finite, and long enough to give a direction when normalised.
bool Usable(quat q) {
  // Length must exceed one millionth, since its square is compared with 1e-12. An all-zero
  // quaternion fails here, before glm::normalize could divide by its length.
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w) &&
         glm::dot(q, q) > 1e-12f;
}
}  // namespace

// No pose that is not finite is ever held: such a value is refused, the old one
// kept, and the first refusal for this object logged.
bool Transform::Refused(bool usable, const char* what) {
  if (usable) return false;
  if (!warnedRefused_)
    Log::Warning("[core] '{}' kept its {}: the new value is not finite", owner_->name(), what);
  // One flag serves position, rotation, scale and pose, so a refused position also silences the
  // log for a later refused scale.
  warnedRefused_ = true;
  return true;
}

void Transform::SetLocalPosition(vec3 p) {
  if (Refused(Finite(p), "position")) return;
  localPosition_ = p;
  Changed();
}

void Transform::SetLocalRotation(quat q) {
  if (Refused(Usable(q), "rotation")) return;
  // Kept at unit length, because World multiplies rotations down the tree and the setters invert
  // them.
  localRotation_ = glm::normalize(q);
  Changed();
}

void Transform::SetLocalScale(vec3 s) {
  if (Refused(Finite(s), "scale")) return;
  localScale_ = s;
  Changed();
}

// Applied right to left: a point is scaled, then rotated, then moved.
mat4 Transform::LocalMatrix() const {
  return glm::translate(mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
         glm::scale(mat4(1.0f), localScale_);
}

Transform::Links& Transform::OwnLinks() const {
  if (!links_) links_ = std::make_unique<Links>();
  return *links_;
}

const std::vector<Transform*>& Transform::children() const {
  static const std::vector<Transform*> none;
  return links_ ? links_->children : none;
}

// Computed on demand: a dirty pose asks the parent, which does the same up to a clean ancestor or
// the root. The parent is dereferenced unchecked, so callers test parent() first.
const Transform::WorldPose& Transform::World() const {
  WorldPose& w = OwnLinks().world;
  if (!w.dirty) return w;
  const mat4& pm = parent()->localToWorldMatrix();
  w.position = vec3(pm * vec4(localPosition_, 1.0f));
  w.rotation = glm::normalize(parent()->rotation() * localRotation_);
  // Multiplied per axis without regard to rotation: a parent of (2, 1, 1) and a local (3, 1, 1)
  // give (6, 1, 1). The matrix below is built separately from the full product.
  w.scale = parent()->lossyScale() * localScale_;
  w.matrix = pm * LocalMatrix();
  w.dirty = false;
  return w;
}

vec3 Transform::position() const { return parent() ? World().position : localPosition_; }
quat Transform::rotation() const { return parent() ? World().rotation : localRotation_; }
vec3 Transform::lossyScale() const { return parent() ? World().scale : localScale_; }
mat4 Transform::localToWorldMatrix() const { return parent() ? World().matrix : LocalMatrix(); }

vec3 Transform::TransformPoint(vec3 p) const { return vec3(localToWorldMatrix() * vec4(p, 1.0f)); }

vec3 Transform::InverseTransformPoint(vec3 p) const {
  return vec3(worldToLocalMatrix() * vec4(p, 1.0f));
}

void Transform::SetPosition(vec3 p) {
  const vec3 local = parent() ? parent()->InverseTransformPoint(p) : p;
  // The converted point is tested too, as a finite world point can still give a local one that is
  // not finite.
  if (Refused(Finite(p) && Finite(local), "position")) return;
  localPosition_ = local;
  Changed();
}

void Transform::SetRotation(quat q) {
  if (Refused(Usable(q), "rotation")) return;
  // Undoes World's parent * local: under a parent turned 90 degrees, a wanted 120 about the same
  // axis is stored as 30.
  localRotation_ = glm::normalize(parent() ? glm::inverse(parent()->rotation()) * q : q);
  Changed();
}

void Transform::SetPositionAndRotation(vec3 p, quat q) { SetPoseFrom(nullptr, p, q); }

void Transform::LookAt(vec3 worldPosition, vec3 worldUp) {
  const vec3 forward = worldPosition - position();
  // A target at this very position gives no direction, so the rotation stays.
  if (glm::dot(forward, forward) < 1e-12f) return;
  SetRotation(Math::LookRotation(forward, worldUp));
}

void Transform::SetPoseFrom(const Component* source, vec3 p, quat q) {
  const vec3 local = parent() ? parent()->InverseTransformPoint(p) : p;
  // Both halves are checked before either is written, so a refused pose changes nothing, and an
  // accepted one notifies once.
  if (Refused(Finite(p) && Finite(local) && Usable(q), "pose")) return;
  localPosition_ = local;
  localRotation_ = glm::normalize(parent() ? glm::inverse(parent()->rotation()) * q : q);
  Changed(source);
}

bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t != nullptr; t = t->parent())
    if (t == &other) return true;
  return false;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  // IsChildOf counts the transform itself, so this refuses a cycle of any length, including
  // becoming one's own parent.
  if (parent == this->parent() || (parent != nullptr && parent->IsChildOf(*this))) return;
  // Read before relinking, since these values are derived through the old parent.
  const vec3 wp = position();
  const quat wr = rotation();
  const vec3 ws = lossyScale();
  if (Transform* old = this->parent()) {
    auto& siblings = old->OwnLinks().children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  // A root without links stays without them.
  if (parent != nullptr || links_) OwnLinks().parent = parent;
  if (parent != nullptr) parent->OwnLinks().children.push_back(this);
  if (worldPositionStays) {
    if (parent != nullptr) {
      localPosition_ = parent->InverseTransformPoint(wp);
      localRotation_ = glm::normalize(glm::inverse(parent->rotation()) * wr);
      // A world scale of 6 under a parent of 2 becomes a local 3.
      localScale_ = ws / parent->lossyScale();
    } else {
      localPosition_ = wp;
      localRotation_ = wr;
      localScale_ = ws;
    }
  }
  Changed();
  owner_->ParentChanged();
}

// Marks the cached pose before notifying, so a listener reading this transform gets new values.
// Children follow recursively without the source. The child list must not change during that walk.
void Transform::Changed(const Component* source) {
  if (links_) links_->world.dirty = true;
  owner_->NotifyTransformChanged(source);
  if (links_)
    for (Transform* c : links_->children) c->Changed();
}

}  // namespace Engine
