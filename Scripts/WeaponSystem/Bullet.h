// A gun's bullet: on its first contact it explodes, breaking every block whose
// collider reaches into the blast and pushing those bodies away, then vanishes.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Core/Event.h"
#include "Engine/Math/Math.h"

namespace Quarrystead::WeaponSystem {

class Bullet : public Engine::Component {
 public:
  Bullet() = default;

  float explosionRadius = 1.0f;
  float explosionForce = 10.0f;
  float damage = 10.0f;
  // Called with the blast's centre after each explosion (the scene hangs the
  // explosion's particle burst here).
  Engine::Event<Engine::vec3> explodeEvents;

  // Breaks the blocks within the blast around `center`, then pushes their bodies.
  void Explode(Engine::vec3 center);

 protected:
  void OnCollisionEnter(const Engine::Collision& collision) override;

 private:
  bool exploded = false;  // later contacts of the same frame change nothing
};

}  // namespace Quarrystead::WeaponSystem
