// The gun: the model held in view with its spinning barrel, muzzle flash and
// shot sound, the bullets it fires, the aiming mark and the shoot button, wired
// into the inventory that shows it while slot 0 is chosen.
#pragma once

#include "Engine/Core/Scene.h"
#include "Engine/Effects/Animator.h"
#include "Engine/Effects/ParticleSystem.h"
#include "Engine/Render/Camera.h"
#include "Engine/UI/RectTransform.h"
#include "Scenes/InventoryBuilder.h"
#include "Scripts/Controller/PlayerController.h"
#include "Scripts/Controller/PressedButton.h"
#include "Scripts/CreateParticles.h"
#include "Scripts/CreateSound.h"
#include "Scripts/SoundObject.h"
#include "Scripts/WeaponSystem/WeaponManager.h"

namespace Quarrystead::Scenes {

struct GunParts {
  Engine::Ref<WeaponSystem::WeaponManager> weapon;
  Engine::Ref<Engine::GameObject> minigun, muzzle, cursor;
  Engine::Ref<Engine::Animator> spin;           // the barrel's
  Engine::Ref<Engine::ParticleSystem> flash;    // at the muzzle
  Engine::Ref<UI::PressedButton> shootButton;
  Engine::Ref<CreateSound> shot;
  Engine::TemplateRef bullet;
};

// What a shot fires: a small box that flies straight, explodes where it hits
// and goes by itself after a while.
struct BulletOptions {
  float size = 0.15f;
  float mass = 0.05f;
  float lifetime = 4.0f;  // seconds: a shot into the sky does not live for ever
  float explosionRadius = 1.0f;
  bool drawn = true;  // a cube of `size` (the object scaled to it)
  Engine::Ref<CreateParticles> explosions;  // sparks where it explodes; none: no sparks
};

Engine::TemplateRef BulletTemplate(const BulletOptions& options = {});

struct GunOptions {
  SoundObjectRef shotSound;
  BulletOptions bullet;
};

struct GunHolder {
  Engine::Ref<Engine::Camera> eye;  // the gun is held in its view
  // The player, whose walking sways the gun and whose body carries the gun's
  // manager; none: the manager gets an object of its own and nothing sways.
  Engine::Ref<Controller::PlayerController> player;
  // Where the shoot button goes (the player's controls); none: the inventory's canvas.
  Engine::Ref<Engine::RectTransform> controls;
};

GunParts BuildGun(Engine::Scene& scene, const GunHolder& holder, const InventoryParts& inventory,
                  const GunOptions& options);

}  // namespace Quarrystead::Scenes
