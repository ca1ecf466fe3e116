// The blast: blocks break before they are pushed, so freshly loosened blocks fly.
#include "Scripts/WeaponSystem/Bullet.h"

#include "Engine/Core/Scene.h"
#include "Engine/Physics/Collider.h"
#include "Engine/Physics/Layers.h"
#include "Engine/Physics/PhysicsWorld.h"
#include "Engine/Physics/Rigidbody.h"
#include "Scripts/BuildSystem/Block.h"

namespace Quarrystead::WeaponSystem {

void Bullet::OnCollisionEnter(const Engine::Collision&) {
  if (exploded || !gameObject().IsAlive()) return;
  exploded = true;
  const Engine::vec3 centre = transform().position();
  Explode(centre);
  explodeEvents.Invoke(centre);
  scene().Destroy(gameObject());
}

void Bullet::Explode(Engine::vec3 center) {
  const auto hits = scene().physics().OverlapSphere(center, explosionRadius, Engine::kDefaultRaycastLayers);
  for (const auto& collider : hits) {
    if (!collider) continue;
    Engine::GameObject& object = collider->gameObject();
    // Ghost blocks are triggers, and untagged bodies are not ours to push.
    if (!object.CompareTag("Block") || collider->isTrigger()) continue;
    if (auto block = object.GetComponent<BuildSystem::Block>()) block->BreakBlock(true);
    if (auto body = object.GetComponent<Engine::Rigidbody>())
      body->AddExplosionForce(explosionForce, center, explosionRadius, 0.0f, Engine::ForceMode::Force);
  }
}

}  // namespace Quarrystead::WeaponSystem
