// Position, rotation and scale of a scene object, local to its parent, with the
// world values derived on demand and cached until something up the chain moves.
#pragma once

#include "Engine/Math/Math.h"

#include <memory>
#include <vector>

namespace Engine {

class GameObject;
class Component;

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return *owner_; }

  vec3 localPosition() const { return localPosition_; }
  quat localRotation() const { return localRotation_; }
  vec3 localScale() const { return localScale_; }
  vec3 localEulerAngles() const { return Math::ToEuler(localRotation_); }
  void SetLocalPosition(vec3 p);
  void SetLocalRotation(quat q);
  void SetLocalScale(vec3 s);
  void SetLocalEulerAngles(vec3 degrees) { SetLocalRotation(Math::Euler(degrees)); }

  vec3 position() const;
  quat rotation() const;
  vec3 eulerAngles() const { return Math::ToEuler(rotation()); }
  vec3 lossyScale() const;
  void SetPosition(vec3 p);
  void SetRotation(quat q);
  void SetEulerAngles(vec3 degrees) { SetRotation(Math::Euler(degrees)); }
  void SetPositionAndRotation(vec3 p, quat q);
  // Turns forward toward a world point, up as close to `worldUp` as it can be.
  // A point at the object's own position leaves the rotation as it is.
  void LookAt(vec3 worldPosition, vec3 worldUp = Math::kUp);

  vec3 forward() const { return rotation() * Math::kForward; }
  vec3 right() const { return rotation() * Math::kRight; }
  vec3 up() const { return rotation() * Math::kUp; }

  mat4 localToWorldMatrix() const;
  mat4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }
  vec3 TransformPoint(vec3 p) const;
  vec3 InverseTransformPoint(vec3 p) const;
  vec3 TransformDirection(vec3 d) const { return rotation() * d; }

  Transform* parent() const { return links_ ? links_->parent : nullptr; }
  const std::vector<Transform*>& children() const;
  // Reparents; with `worldPositionStays` the world pose is kept, else the local one.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  bool IsChildOf(const Transform& other) const;

  // For the physics world: writes the world pose of a moving body without
  // telling `source` (which already knows it).
  void SetPoseFrom(const Component* source, vec3 p, quat q);

 private:
  friend class Scene;
  // The world values under a parent, derived on demand and kept until something
  // up the chain moves.
  struct WorldPose {
    vec3 position{0.0f};
    quat rotation{1, 0, 0, 0};
    vec3 scale{1.0f};
    mat4 matrix{1.0f};
    bool dirty = true;
  };
  // What only objects in a hierarchy need: their parent, their children, and the derived pose.
  struct Links {
    Transform* parent = nullptr;
    std::vector<Transform*> children;
    WorldPose world;
  };
  void Changed(const Component* source = nullptr);
  mat4 LocalMatrix() const;
  const WorldPose& World() const;
  Links& OwnLinks() const;
  bool Refused(bool usable, const char* what);

  GameObject* owner_;
  vec3 localPosition_{0.0f};
  quat localRotation_{1, 0, 0, 0};
  vec3 localScale_{1.0f};
  bool warnedRefused_ = false;
  // Made for an object once it has a parent or a child. A root's world values
  // are its local ones (its matrix is made from them when asked), so roots
  // without children, most objects and every block among them, carry none.
  mutable std::unique_ptr<Links> links_;
};

}  // namespace Engine
