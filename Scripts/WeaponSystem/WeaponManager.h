// The player's rapid-fire gun: while the shoot button is held it arms the
// weapon slot, runs the firing animation and muzzle particles, and fires a
// bullet every `cooldown` seconds at whatever lies under the screen centre.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Core/Template.h"
#include "Engine/Effects/Animator.h"
#include "Engine/Effects/ParticleSystem.h"
#include "Engine/Math/Math.h"
#include "Engine/Render/Camera.h"
#include "Scripts/BuildSystem/InventoryManager.h"
#include "Scripts/Controller/PressedButton.h"
#include "Scripts/CreateSound.h"

namespace Quarrystead::WeaponSystem {

class WeaponManager : public Engine::Component {
 public:
  WeaponManager() = default;

  Engine::Ref<UI::PressedButton> shootButton;
  float cooldown = 0.1f;  // shortest time between two shots, seconds
  float damage = 10.0f;
  Engine::Ref<Engine::Animator> shootAnimator;  // speed 1 while firing, 0 (frozen) otherwise
  Engine::Ref<Engine::ParticleSystem> shootParticle;
  // Bullets carry a rigid body, a collider and a Bullet.
  Engine::TemplateRef bulletPrefab;
  // The muzzle: bullets start at its world position and rotation.
  Engine::Ref<Engine::GameObject> shootPoint;
  float bulletSpeed = 20.0f;
  Engine::Ref<CreateSound> shootSound;
  Engine::Ref<Inventory::InventoryManager> inventoryManager;
  Engine::Ref<Engine::Camera> playerCamera;
  float rayDistance = 100.0f;

  // Read-only view for tools and tests.
  float secondsSinceLastShot() const { return timeSinceLastShot; }

 protected:
  void Update() override;

 private:
  void SelectWeapon();
  void StartEffects();
  void StopEffects();
  void Shoot();
  Engine::vec3 AimDirection() const;

  float timeSinceLastShot = 0.0f;
};

}  // namespace Quarrystead::WeaponSystem
