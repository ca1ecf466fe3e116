// The physics world of a scene (placeholder until the Bullet world lands).
#pragma once

namespace Engine {

class Scene;

class PhysicsWorld {
 public:
  explicit PhysicsWorld(Scene& scene) : scene_(scene) {}
  void Step(float dt) {}

 private:
  Scene& scene_;
};

}  // namespace Engine
