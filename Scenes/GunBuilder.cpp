// The gun and its controls, with the values the game plays with.
#include "Scenes/GunBuilder.h"

#include "Engine/Effects/ParticleSystemRenderer.h"
#include "Engine/Physics/BoxCollider.h"
#include "Engine/Physics/Layers.h"
#include "Engine/Physics/Rigidbody.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Mesh.h"
#include "Engine/Render/MeshRenderer.h"
#include "Engine/UI/KeyBinding.h"
#include "Scenes/HudParts.h"
#include "Scripts/DestroyAfterTime.h"
#include "Scripts/WeaponSway.h"
#include "Scripts/WeaponSystem/Bullet.h"

namespace Quarrystead::Scenes {

using Engine::Ref;
using Engine::vec2;
using Engine::vec3;

namespace {

// The muzzle flash: a quick flicker of bright quads while the trigger is held.
Ref<Engine::ParticleSystem> MakeMuzzleFlash(Engine::GameObject& muzzle) {
  auto fx = muzzle.AddComponent<Engine::ParticleSystem>();
  // The system is stopped and cleared before it is set up, and playOnAwake is turned off next, so
  // no flash shows until the weapon manager starts it.
  fx->Stop(Engine::ParticleSystemStopBehavior::StopEmittingAndClear);
  fx->main.playOnAwake = false;
  fx->main.startLifetime = Engine::MinMaxCurve::Between(0.04f, 0.08f);
  fx->main.startSpeed = Engine::MinMaxCurve::Between(0.5f, 1.5f);
  fx->main.startSize = Engine::MinMaxCurve::Between(0.05f, 0.12f);
  fx->main.startColor = Engine::MinMaxGradient::Between({1.0f, 0.95f, 0.6f, 1}, {1.0f, 0.6f, 0.15f, 1});
  // Local space keeps the flash at the muzzle while the view turns; the bursts use world space
  // instead, to stay where they were thrown.
  fx->main.simulationSpace = Engine::ParticleSimulationSpace::Local;
  fx->shape.angle = 20.0f;
  fx->shape.radius = 0.01f;
  // With lives of 0.04 to 0.08 s, 120 a second keeps roughly 5 to 10 quads alive at a time.
  fx->emission.rateOverTime = 120.0f;
  muzzle.AddComponent<Engine::ParticleSystemRenderer>();
  return fx;
}

// The gun held low on the right of the view: its model, barrel and muzzle point.
void MakeModel(Engine::Scene& scene, Engine::Transform& eye, GunParts& parts, Ref<Engine::GameObject>& barrel) {
  auto steel = std::make_shared<Engine::Material>(Engine::Shaders::kLit, "GunSteel");
  steel->SetColor({0.32f, 0.34f, 0.38f, 1.0f});
  auto grip = std::make_shared<Engine::Material>(Engine::Shaders::kLit, "GunGrip");
  grip->SetColor({0.55f, 0.36f, 0.2f, 1.0f});
  // As a child of the eye, the gun follows the view without any code of its own.
  auto gun = scene.CreateGameObject("Minigun", &eye);
  gun->transform().SetLocalPosition(vec3(0.24f, -0.2f, 0.6f));
  // Size is set on each part and never on the gun's root, so the offsets of the parts and the
  // muzzle stay in plain units.
  auto part = [&](const char* name, vec3 at, vec3 size, const std::shared_ptr<Engine::Material>& m) {
    auto p = scene.CreateGameObject(name, &gun->transform());
    p->transform().SetLocalPosition(at);
    p->transform().SetLocalScale(size);
    auto r = p->AddComponent<Engine::MeshRenderer>();
    r->SetMesh(Engine::Mesh::Cube());
    r->SetSharedMaterial(m);
    return p;
  };
  part("GunBody", vec3(0, 0, 0), vec3(0.08f, 0.08f, 0.26f), steel);
  // The barrel is 0.18 long and centred at 0.21, so it spans 0.12 to 0.30 and overlaps the body,
  // which ends at 0.13. It is handed back because BuildGun puts the spin on it alone.
  barrel = part("GunBarrel", vec3(0, 0.01f, 0.21f), vec3(0.04f, 0.04f, 0.18f), steel);
  part("GunGrip", vec3(0, -0.07f, -0.05f), vec3(0.04f, 0.1f, 0.05f), grip);
  parts.minigun = gun;
  parts.muzzle = scene.CreateGameObject("ShootPoint", &gun->transform());
  // The muzzle point lies 0.01 beyond the barrel's tip at 0.30 and on its axis; move it along when
  // the barrel changes.
  parts.muzzle->transform().SetLocalPosition(vec3(0, 0.01f, 0.31f));
}

}  // namespace

// Makes the recipe for a bullet. The material is created once here and shared by the bullets built
// from it, instead of one for each shot.
Engine::TemplateRef BulletTemplate(const BulletOptions& options) {
  std::shared_ptr<Engine::Material> look;
  if (options.drawn) {
    look = std::make_shared<Engine::Material>(Engine::Shaders::kUnlitColor, "Bullet");
    look->SetColor({1.0f, 0.85f, 0.3f, 1.0f});
  }
  auto t = std::make_shared<Engine::Template>();
  t->name = "Bullet";
  // The options and the material are captured by copy, since bullets are built long after this
  // call has returned.
  t->build = [options, look](Engine::GameObject& o) {
    o.SetLayer(Engine::kIgnoreRaycastLayer);  // the aiming ray looks past bullets in flight
    o.AddComponent<Engine::BoxCollider>()->SetSize(vec3(options.size));
    auto rb = o.AddComponent<Engine::Rigidbody>();
    rb->SetMass(options.mass);
    // Without gravity a bullet does not drop on its way to the aimed point.
    rb->SetUseGravity(false);
    auto bullet = o.AddComponent<WeaponSystem::Bullet>();
    bullet->explosionRadius = options.explosionRadius;
    // The listener is added only when there is an effect to play. It holds its own handle and
    // tests it again at the explosion, because the effect may be gone by then.
    if (const Ref<CreateParticles>& fx = options.explosions)
      bullet->explodeEvents.AddListener([fx](vec3 at) {
        if (fx) fx->Create(at);
      });
    auto timer = o.AddComponent<DestroyAfterTime>();
    // Equal bounds leave no spread, so a bullet that hits nothing is still removed after exactly
    // the set lifetime.
    timer->minTime = timer->maxTime = options.lifetime;
    // An undrawn bullet ends here: it still flies, collides and times out, but has no mesh.
    if (!look) return;
    auto r = o.AddComponent<Engine::MeshRenderer>();
    r->SetMesh(Engine::Mesh::Cube());
    r->SetSharedMaterial(look);
    o.transform().SetLocalScale(vec3(options.size));
  };
  return t;
}

// The holder's eye and the inventory's canvas and manager must exist, as they are used untested.
// The player and the controls may be none: the gun then has no sway, and the fire button goes on
// the inventory's canvas.
GunParts BuildGun(Engine::Scene& scene, const GunHolder& holder, const InventoryParts& inventory,
                  const GunOptions& options) {
  GunParts parts;
  Ref<Engine::GameObject> barrel;
  MakeModel(scene, holder.eye->transform(), parts, barrel);
  if (holder.player) parts.minigun->AddComponent<WeaponSway>()->playerController = holder.player;
  auto root = inventory.canvas->rectTransform();
  // The mark is a 6 by 6 square at the centre of the inventory's canvas.
  auto mark = HudRect(scene, "Crosshair", root.Get(), vec2(0.5f), vec2(6), vec2(0));
  HudPicture(*mark, {1, 1, 1, 0.9f}, false);
  parts.cursor = mark->gameObject().Self();
  // The inventory shows the gun and its mark while slot 0 is chosen.
  inventory.inventory->minigun = parts.minigun;
  inventory.inventory->cursor = parts.cursor;

  Engine::RectTransform* buttonParent = holder.controls ? holder.controls.Get() : root.Get();
  auto shoot = HudRect(scene, "ShootButton", buttonParent, vec2(1, 0), vec2(120, 96), vec2(-40, 256));
  HudPicture(*shoot, {0.45f, 0.12f, 0.1f, 0.6f});
  HudCaption(scene, shoot.Get(), "Fire", 22);
  // The button is the single trigger: the weapon manager is given only this component, and the
  // mouse binding sits on the same object to work through it.
  parts.shootButton = shoot->gameObject().AddComponent<UI::PressedButton>();
  // The right mouse button holds the trigger on desktop.
  auto rightButton = shoot->gameObject().AddComponent<Engine::KeyBinding>();
  rightButton->trigger = Engine::KeyBinding::Trigger::MouseButton;
  // Button 1 is the right one, which leaves the left free for placing and breaking blocks.
  rightButton->mouseButton = 1;

  parts.spin = barrel->AddComponent<Engine::Animator>();
  // At full speed the barrel makes 900 / 360 = 2.5 turns a second. The speed starts at zero, so it
  // stands still until the weapon manager, which gets this animator below, changes it.
  parts.spin->clip.spinDegreesPerSecond = 900.0f;
  parts.spin->speed = 0.0f;
  // The manager before the flash and the sound: in a frame it starts the flash
  // that then emits in the same frame.
  auto host = holder.player ? holder.player->gameObject().Self() : scene.CreateGameObject("Weapons");
  // The manager lives on the player when there is one, otherwise on a "Weapons" object of its own.
  auto weapon = host->AddComponent<WeaponSystem::WeaponManager>();
  // The flash goes on the muzzle object, which is also the shoot point, so flash, shot sound and
  // bullets share one origin.
  parts.flash = MakeMuzzleFlash(*parts.muzzle);
  parts.bullet = BulletTemplate(options.bullet);
  parts.shot = parts.muzzle->AddComponent<CreateSound>();
  parts.shot->sound = options.shotSound;
  // The manager is wired only now, when all the pieces it drives have been made; a new piece has
  // to be created above this block.
  weapon->shootButton = parts.shootButton;
  weapon->shootAnimator = parts.spin;
  weapon->shootParticle = parts.flash;
  weapon->bulletPrefab = parts.bullet;
  weapon->shootPoint = parts.muzzle;
  weapon->inventoryManager = inventory.inventory;
  weapon->playerCamera = holder.eye;
  weapon->shootSound = parts.shot;
  parts.weapon = weapon;
  return parts;
}

}  // namespace Quarrystead::Scenes
