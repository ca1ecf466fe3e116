// Firing: weapon selection, firing effects, the shot timer and the aimed bullet.
#include "Scripts/WeaponSystem/WeaponManager.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/Physics/Layers.h"
#include "Engine/Physics/PhysicsWorld.h"
#include "Engine/Physics/Rigidbody.h"

namespace Quarrystead::WeaponSystem {

using Engine::vec3;

void WeaponManager::Update() {
  if (shootButton && shootButton->IsPressed()) {
    SelectWeapon();
    Shoot();
  } else {
    StopEffects();
  }
  timeSinceLastShot += time().deltaTime;
}

void WeaponManager::SelectWeapon() {
  // Firing always switches to the gun, whatever slot was selected.
  if (inventoryManager && inventoryManager->GetSelectedSlotIndex() != 0)
    inventoryManager->SelectSlot(0);
  StartEffects();
}

void WeaponManager::StartEffects() {
  if (shootAnimator) {
    if (shootAnimator->speed != 0.0f) return;
    shootAnimator->speed = 1.0f;
    if (shootParticle) shootParticle->Play();
  } else if (shootParticle && !shootParticle->isPlaying()) {
    // No animator to tell the state by: the particles themselves tell it.
    shootParticle->Play();
  }
}

void WeaponManager::StopEffects() {
  if (shootAnimator) {
    if (shootAnimator->speed != 1.0f) return;
    shootAnimator->speed = 0.0f;
    if (shootParticle) shootParticle->Stop();
  } else if (shootParticle && shootParticle->isPlaying()) {
    shootParticle->Stop();
  }
}

void WeaponManager::Shoot() {
  if (timeSinceLastShot < cooldown) return;
  // Without a bullet, a muzzle or a camera to aim with there is no shot.
  if (!bulletPrefab || !shootPoint || !playerCamera) return;

  if (shootSound) shootSound->Create();
  Engine::Log::Info("Shoot");

  const vec3 direction = AimDirection();
  const Engine::Transform& muzzle = shootPoint->transform();
  auto bullet = scene().Instantiate(*bulletPrefab, muzzle.position(), muzzle.rotation());
  if (auto body = bullet->GetComponent<Engine::Rigidbody>())
    body->AddForce(direction * bulletSpeed, Engine::ForceMode::VelocityChange);
  timeSinceLastShot = 0.0f;
}

vec3 WeaponManager::AimDirection() const {
  const Engine::Camera& camera = *playerCamera;
  const vec3 forward = camera.transform().forward();
  // The centre pixel, halves rounded down as whole pixels.
  const Engine::vec2 centre(static_cast<float>(camera.pixelWidth() / 2),
                            static_cast<float>(camera.pixelHeight() / 2));
  const Engine::Ray ray = camera.ScreenPointToRay(centre);
  if (ray.direction == vec3(0.0f)) return forward;  // no known screen size to aim through

  Engine::RaycastHit hit;
  if (!scene().physics().Raycast(ray.origin, ray.direction, &hit, rayDistance,
                                 Engine::kDefaultRaycastLayers))
    return forward;
  const vec3 toHit = hit.point - shootPoint->transform().position();
  const float distance = glm::length(toHit);
  if (distance <= 0.00001f) return vec3(0.0f);
  return toHit / distance;
}


}  // namespace Quarrystead::WeaponSystem
