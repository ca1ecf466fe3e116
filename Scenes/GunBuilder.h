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

struct GunOptions {
  SoundObjectRef shotSound;
  // What a shot fires; none: the game's bullet, whose explosions throw `explosions` sparks.
  Engine::TemplateRef bullet;
  Engine::Ref<CreateParticles> explosions;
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
