// What a contact call tells a component: the other object, its collider and
// body, how fast the two met, and where they touch.
#pragma once

#include "Engine/Core/Ref.h"
#include "Engine/Math/Math.h"

#include <vector>

namespace Engine {

class Collider;
class GameObject;
class Rigidbody;

struct ContactPoint {
  vec3 point{0.0f};
  // Points from the other collider towards the receiving one.
  vec3 normal{0.0f};
};

struct Collision {
  // The other side of the contact.
  Ref<GameObject> gameObject;
  Ref<Collider> collider;
  Ref<Rigidbody> rigidbody;  // none when the other collider has no body
  // Velocity of the other side minus the receiver's, just before they met.
  vec3 relativeVelocity{0.0f};
  std::vector<ContactPoint> contacts;
};

}  // namespace Engine
