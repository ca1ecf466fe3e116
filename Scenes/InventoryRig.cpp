// Quick slots, the inventory grid and the gun, with the values the game plays with.
#include "Scenes/InventoryRig.h"

#include "Scenes/Bursts.h"
#include "Scenes/HudParts.h"

#include "Engine/Effects/Animator.h"
#include "Engine/Effects/ParticleSystem.h"
#include "Engine/Effects/ParticleSystemRenderer.h"
#include "Engine/Physics/BoxCollider.h"
#include "Engine/Physics/Layers.h"
#include "Engine/Physics/Rigidbody.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Mesh.h"
#include "Engine/Render/MeshRenderer.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/GridLayoutGroup.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/KeyBinding.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Scripts/BuildSystem/Slot.h"
#include "Scripts/Controller/PressedButton.h"
#include "Scripts/CreateParticles.h"
#include "Scripts/CreateSound.h"
#include "Scripts/TargetFramerate.h"
#include "Scripts/DestroyAfterTime.h"
#include "Scripts/UI/ButtonScale.h"
#include "Scripts/UI/ItemButton.h"
#include "Scripts/UI/SlotWheel.h"
#include "Scripts/WeaponSway.h"
#include "Scripts/WeaponSystem/Bullet.h"
#include "Scripts/WeaponSystem/WeaponManager.h"

namespace Quarrystead::Scenes {

using Engine::Ref;
using Engine::RectTransform;
using Engine::vec2;
using Engine::vec3;
using Engine::vec4;

namespace {

// One entry of the grid: an icon button the inventory fills with a block kind.
Engine::TemplateRef ItemTemplate() {
  // The template only stores how an entry is made; the function below runs anew for each entry and
  // captures nothing from here.
  auto t = std::make_shared<Engine::Template>();
  t->name = "Item";
  t->build = [](Engine::GameObject& o) {
    auto rt = o.AddComponent<RectTransform>();
    rt->sizeDelta = vec2(96);
    auto frame = HudPicture(*rt, kHudPanel);
    auto button = o.AddComponent<Engine::Button>();
    button->targetGraphic = frame;
    o.AddComponent<UI::ButtonScale>();
    auto icon = RectTransform::Create(o.scene(), "Icon", rt.Get());
    icon->Set(vec2(0.5f), vec2(0.5f), vec2(0.5f), vec2(72));
    auto item = o.AddComponent<UI::ItemButton>();
    // The icon takes no hits, so a press on it reaches the frame, which is the button's target
    // graphic.
    item->iconImage = HudPicture(*icon, vec4(1), false);
    // Weakly: the button and the entry live on the same object.
    std::weak_ptr<UI::ItemButton> weak = item.Shared();
    // The button owns this listener, so a strong pointer to the entry on the same object could
    // keep both in memory. Locking shows that the entry still exists, and IsAlive also rules out
    // one that was destroyed while some other handle still holds it.
    button->onClick.AddListener([weak] {
      if (auto entry = weak.lock(); entry && entry->IsAlive()) entry->ButtonClick();
    });
  };
  return t;
}

// A desktop shortcut that presses the control like a finger would.
void Bind(Engine::GameObject& control, Engine::KeyCode key) {
  // The binding's kind of trigger stays at its default; the shoot button's mouse binding in
  // BuildInventory sets its own instead.
  auto b = control.AddComponent<Engine::KeyBinding>();
  b->key = key;
}

// The muzzle flash: a quick flicker of bright quads while the trigger is held.
Ref<Engine::ParticleSystem> MakeMuzzleFlash(Engine::GameObject& muzzle) {
  auto fx = muzzle.AddComponent<Engine::ParticleSystem>();
  // The system is stopped and emptied before its settings change, and playOnAwake is turned off,
  // so no flash shows until the weapon manager plays it.
  fx->Stop(Engine::ParticleSystemStopBehavior::StopEmittingAndClear);
  fx->main.playOnAwake = false;
  // Short lives keep the flash tight: at 120 quads a second and about 0.06 seconds each, some
  // seven are alive at once, and the fastest flies at most 1.5 * 0.08 = 0.12 units.
  fx->main.startLifetime = Engine::MinMaxCurve::Between(0.04f, 0.08f);
  fx->main.startSpeed = Engine::MinMaxCurve::Between(0.5f, 1.5f);
  fx->main.startSize = Engine::MinMaxCurve::Between(0.05f, 0.12f);
  fx->main.startColor = Engine::MinMaxGradient::Between({1.0f, 0.95f, 0.6f, 1}, {1.0f, 0.6f, 0.15f, 1});
  // In local space the quads move along with the muzzle while the gun sways or the view turns,
  // rather than hanging behind in the world.
  fx->main.simulationSpace = Engine::ParticleSimulationSpace::Local;
  fx->shape.angle = 20.0f;
  fx->shape.radius = 0.01f;
  fx->emission.rateOverTime = 120.0f;
  muzzle.AddComponent<Engine::ParticleSystemRenderer>();
  return fx;
}

Engine::TemplateRef BulletTemplate(const Ref<CreateParticles>& explosions) {
  // The material is made once and captured by the template, so all bullets share it and a shot
  // creates no new one. Changing its colour would change every bullet in flight.
  auto look = std::make_shared<Engine::Material>(Engine::Shaders::kUnlitColor, "Bullet");
  look->SetColor({1.0f, 0.85f, 0.3f, 1.0f});
  auto t = std::make_shared<Engine::Template>();
  t->name = "Bullet";
  // The template holds the spark maker weakly, so keeping bullets around does not keep the effects
  // object in memory.
  std::weak_ptr<CreateParticles> fx = explosions.Shared();
  t->build = [look, fx](Engine::GameObject& o) {
    // On this layer a bullet in flight stays out of the way of rays that skip it, so earlier shots
    // do not block them.
    o.SetLayer(Engine::kIgnoreRaycastLayer);
    o.AddComponent<Engine::BoxCollider>()->SetSize(vec3(0.15f));
    auto rb = o.AddComponent<Engine::Rigidbody>();
    rb->SetMass(0.05f);
    // Without gravity the bullet keeps to the straight line it was fired along.
    rb->SetUseGravity(false);
    auto bullet = o.AddComponent<WeaponSystem::Bullet>();
    // The bullet reports the point where it explodes and the sparks are made there by the effects
    // object, so they do not depend on the bullet's own life. If that object is gone, the
    // explosion simply has no sparks.
    bullet->explodeEvents.AddListener([fx](vec3 at) {
      if (auto e = fx.lock(); e && e->IsAlive()) e->Create(at);
    });
    // Equal bounds leave no random spread, so each bullet gets the same time.
    auto timer = o.AddComponent<DestroyAfterTime>();
    timer->minTime = timer->maxTime = 4.0f;  // a shot into the sky does not live for ever
    auto r = o.AddComponent<Engine::MeshRenderer>();
    r->SetMesh(Engine::Mesh::Cube());
    r->SetSharedMaterial(look);
    o.transform().SetLocalScale(vec3(0.15f));
  };
  return t;
}

// The gun held low on the right of the view, with its muzzle point.
Ref<Engine::GameObject> MakeGun(Engine::Scene& scene, Engine::Transform& eye,
                                Ref<Engine::GameObject>& muzzle) {
  // The gun is put together from cubes under an unscaled parent, so the offsets and sizes below
  // are plain units in the eye's space. Body and barrel share the steel, and the grip has a
  // material of its own.
  auto steel = std::make_shared<Engine::Material>(Engine::Shaders::kLit, "GunSteel");
  steel->SetColor({0.32f, 0.34f, 0.38f, 1.0f});
  auto grip = std::make_shared<Engine::Material>(Engine::Shaders::kLit, "GunGrip");
  grip->SetColor({0.55f, 0.36f, 0.2f, 1.0f});
  // As a child of the eye the gun follows each turn of the view without any code; it sits 0.24 to
  // the right, 0.2 down and 0.6 ahead.
  auto gun = scene.CreateGameObject("Minigun", &eye);
  gun->transform().SetLocalPosition(vec3(0.24f, -0.2f, 0.6f));
  // The cube mesh is one unit wide, so the local scale is the part's size. Parts hang from the gun
  // and not from each other, so one part's scale never distorts another.
  auto part = [&](const char* name, vec3 at, vec3 size, const std::shared_ptr<Engine::Material>& m) {
    auto p = scene.CreateGameObject(name, &gun->transform());
    p->transform().SetLocalPosition(at);
    p->transform().SetLocalScale(size);
    auto r = p->AddComponent<Engine::MeshRenderer>();
    r->SetMesh(Engine::Mesh::Cube());
    r->SetSharedMaterial(m);
  };
  // The parts overlap slightly so that no gap shows: the body reaches z = 0.13 and the barrel runs
  // from 0.12 to 0.30, while the grip's top at y = -0.02 lies inside the body, whose underside is
  // at -0.04.
  part("GunBody", vec3(0, 0, 0), vec3(0.08f, 0.08f, 0.26f), steel);
  part("GunBarrel", vec3(0, 0.01f, 0.21f), vec3(0.04f, 0.04f, 0.18f), steel);
  part("GunGrip", vec3(0, -0.07f, -0.05f), vec3(0.04f, 0.1f, 0.05f), grip);
  // The caller's handle is filled in here. The point lies at the barrel's height and 0.01 beyond
  // its end at z = 0.30, so flash and bullets start clear of the gun; move it whenever the
  // barrel's length changes.
  muzzle = scene.CreateGameObject("ShootPoint", &gun->transform());
  muzzle->transform().SetLocalPosition(vec3(0, 0.01f, 0.31f));
  return gun;
}

}  // namespace

// Builds the slots and grid first, then the gun, and last the weapon manager that joins them. Both
// `eye` and `player` must be set, because their objects are used directly: the gun hangs from the
// one and the manager is added to the other. `manager` is only handed on to the inventory.
InventoryRig BuildInventory(Engine::Scene& scene, const Ref<BuildSystem::BuildManager>& manager,
                            const std::vector<BuildSystem::BlockDataRef>& kinds,
                            const Ref<Engine::Camera>& eye,
                            const Ref<Controller::PlayerController>& player,
                            SoundObjectRef shotSound) {
  InventoryRig rig;
  auto canvas = scene.CreateGameObject("InventoryCanvas")->AddComponent<Engine::Canvas>();
  canvas->sortingOrder = 10;
  auto root = canvas->rectTransform();

  auto inventoryObject = scene.CreateGameObject("Inventory");
  auto inventory = inventoryObject->AddComponent<Inventory::InventoryManager>();
  inventory->buildManager = manager;
  inventory->blockDatas = kinds;

  // The quick-slot row, centred at the bottom.
  constexpr int kSlots = 6;
  // The row is 6 * 74 = 444 units wide, and each slot of 64 is centred in its share of 74, so
  // neighbours stand 10 apart.
  auto row = HudRect(scene, "QuickSlots", root.Get(), vec2(0.5f, 0), vec2(kSlots * 74.0f, 74), vec2(0, 16));
  for (int i = 0; i < kSlots; ++i) {
    auto rt = HudRect(scene, "Slot" + std::to_string(i), row.Get(), vec2(0, 0.5f), vec2(64),
                   vec2(5 + i * 74.0f, 0));
    auto outline = HudPicture(*rt, kHudPanel);
    auto slot = rt->gameObject().AddComponent<Inventory::Slot>();
    rt->gameObject().AddComponent<Engine::Button>();
    rt->gameObject().AddComponent<UI::ButtonScale>();
    // Only the first slot is the gun's; it gets a fixed grey icon with a caption, while the others
    // wait for a block kind.
    slot->isWeapon = i == 0;
    slot->outline = outline;
    slot->selectedColor = {0.98f, 0.78f, 0.22f, 0.9f};
    slot->unselectedColor = kHudPanel;
    auto icon = HudRect(scene, "Icon", rt.Get(), vec2(0.5f), vec2(48), vec2(0));
    slot->iconImage = HudPicture(*icon, vec4(1), false);
    if (slot->isWeapon) {
      slot->iconImage->color = {0.3f, 0.32f, 0.36f, 1.0f};
      HudCaption(scene, icon.Get(), "Gun", 18);
    } else {
      // Until a kind is put in the slot, its icon would be a blank white square.
      slot->iconImage->SetEnabled(false);
    }
    // The order of adding makes the list index equal to the slot number, which the key bound below
    // follows as well: slot 0 has Alpha1 and slot 5 has Alpha6.
    inventory->quickSlots.push_back(slot);
    Bind(rt->gameObject(), static_cast<Engine::KeyCode>(static_cast<int>(Engine::KeyCode::Alpha1) + i));
  }
  inventoryObject->AddComponent<UI::SlotWheel>()->inventoryManager = inventory;

  // The grid, in a panel that the empty or re-tapped slot opens.
  auto panel = HudRect(scene, "InventoryPanel", root.Get(), vec2(0.5f), vec2(500, 300), vec2(0, 40));
  HudPicture(*panel, {0.05f, 0.06f, 0.09f, 0.88f});
  // Inside the 500 by 300 panel this leaves 20 at the sides and bottom and 60 at the top for the
  // close button. Four entries fit in a row, since 4 * 96 + 3 * 16 = 432, and a fifth would need
  // 544 of the 460 units.
  auto content = HudRect(scene, "Content", panel.Get(), vec2(0, 1), vec2(460, 220), vec2(20, -60));
  auto grid = content->gameObject().AddComponent<Engine::GridLayoutGroup>();
  grid->cellSize = vec2(96);
  grid->spacing = vec2(16);
  auto close = HudRect(scene, "CloseInventoryButton", panel.Get(), vec2(1, 1), vec2(40), vec2(-10, -10));
  HudPicture(*close, {0.6f, 0.2f, 0.2f, 0.9f});
  HudCaption(scene, close.Get(), "X", 20);
  auto closeButton = close->gameObject().AddComponent<Engine::Button>();
  Ref<Engine::GameObject> panelObject = panel->gameObject().Self();
  // Weakly: the close button is the panel's own child.
  std::weak_ptr<Engine::GameObject> weakPanel = panelObject.Shared();
  // The close button and the inventory's open event each keep a copy of this function, and both
  // copies do nothing once the panel has been destroyed.
  auto showPanel = [weakPanel](bool shown) {
    if (auto p = weakPanel.lock(); p && p->IsAlive()) p->SetActive(shown);
  };
  closeButton->onClick.AddListener([showPanel] { showPanel(false); });
  // Hidden last, once all its children exist; the open event set below brings it up.
  panel->gameObject().SetActive(false);
  inventory->itemButtonPrefab = ItemTemplate();
  inventory->content = content->gameObject().Self();
  inventory->openInventoryEvents.AddListener([showPanel] { showPanel(true); });

  // The gun, its aiming mark and the shoot button.
  Ref<Engine::GameObject> muzzle;
  // This call also fills in `muzzle`, which the flash, the shot sound and the shoot point need
  // further down.
  auto gun = MakeGun(scene, eye->transform(), muzzle);
  gun->AddComponent<WeaponSway>()->playerController = player;
  // The mark stays in the middle of the screen and takes no hits, so it never swallows a press
  // meant for what lies behind it.
  auto mark = HudRect(scene, "Crosshair", root.Get(), vec2(0.5f), vec2(6), vec2(0));
  HudPicture(*mark, {1, 1, 1, 0.9f}, false);
  // The inventory gets both the gun and the mark, so it can show and hide them together as the
  // chosen slot changes.
  inventory->minigun = gun;
  inventory->cursor = mark->gameObject().Self();

  // The player's controls are looked up by name, so they must be built before this call for the
  // button to join them; without them it goes on the inventory's canvas. An object of that name is
  // expected to carry a RectTransform.
  auto controls = scene.Find("Controls");
  RectTransform* controlsRoot = controls ? controls->GetComponent<RectTransform>().Get() : root.Get();
  // The button's lower right corner lies 40 in from the right edge and 256 up, so it covers
  // heights 256 to 352 of its parent.
  auto shoot = HudRect(scene, "ShootButton", controlsRoot, vec2(1, 0), vec2(120, 96), vec2(-40, 256));
  HudPicture(*shoot, {0.45f, 0.12f, 0.1f, 0.6f});
  HudCaption(scene, shoot.Get(), "Fire", 22);
  // The weapon manager is given this component as its trigger, so finger and mouse both fire
  // through the same control.
  auto trigger = shoot->gameObject().AddComponent<UI::PressedButton>();
  // The right mouse button holds the trigger on desktop.
  auto rightButton = shoot->gameObject().AddComponent<Engine::KeyBinding>();
  rightButton->trigger = Engine::KeyBinding::Trigger::MouseButton;
  rightButton->mouseButton = 1;


  auto effects = scene.CreateGameObject("Effects");
  auto explosions = effects->AddComponent<CreateParticles>();
  // Sparks where a bullet explodes.
  explosions->particles = BurstTemplate(
      "Explosion", {{1.0f, 0.85f, 0.35f, 1}, {1.0f, 0.45f, 0.1f, 1}, 2, 6, 0.12f, 0.3f, 0.6f, 240});
  effects->AddComponent<TargetFramerate>();

  // The barrel is found by name across the scene, so MakeGun must have run already and no other
  // object may be called "GunBarrel".
  auto spin = scene.Find("GunBarrel")->AddComponent<Engine::Animator>();
  // At a speed of 1 this is 900 / 360 = 2.5 turns a second. The speed starts at 0, so the barrel
  // stands still until the weapon manager, which is given this animator, changes it.
  spin->clip.spinDegreesPerSecond = 900.0f;
  spin->speed = 0.0f;

  // The manager sits on the player and not on the gun, which the inventory shows and hides. It is
  // wired only now because each part it uses has to exist first.
  auto weapon = player->gameObject().AddComponent<WeaponSystem::WeaponManager>();
  weapon->shootButton = trigger;
  weapon->shootAnimator = spin;
  weapon->shootParticle = MakeMuzzleFlash(*muzzle);
  weapon->bulletPrefab = BulletTemplate(explosions);
  weapon->shootPoint = muzzle;
  weapon->inventoryManager = inventory;
  weapon->playerCamera = eye;
  // The sound sits on the muzzle, so it moves with the gun. The move below empties the `shotSound`
  // parameter, so it must not be read after that.
  auto shot = muzzle->AddComponent<CreateSound>();
  shot->sound = std::move(shotSound);
  weapon->shootSound = shot;

  // Only the inventory and its panel are handed back; the gun, button and effects stay in the
  // scene, held together by the handles set above.
  rig.inventory = inventory;
  rig.panel = panelObject;
  return rig;
}

}  // namespace Quarrystead::Scenes
