// The armed player in a block world for tests: a camera with the game's gun in
// view (spinning barrel, muzzle particles, muzzle point), the game's quick-slot
// row (slot 0 the gun, then block slots) and grid panel, the shoot button, and
// a small bullet template with a removal timer.
#pragma once

#include "Engine/Effects/Animator.h"
#include "Engine/Effects/ParticleSystem.h"
#include "Engine/Physics/BoxCollider.h"
#include "Engine/Physics/Layers.h"
#include "Engine/Physics/Rigidbody.h"
#include "Engine/UI/Button.h"
#include "Scripts/BuildSystem/InventoryManager.h"
#include "Scripts/BuildSystem/Slot.h"
#include "Scripts/Controller/PressedButton.h"
#include "Scripts/DestroyAfterTime.h"
#include "Scripts/UI/ItemButton.h"
#include "Scripts/WeaponSystem/Bullet.h"
#include "Scripts/WeaponSystem/WeaponManager.h"
#include "Scenes/GunBuilder.h"
#include "Scenes/InventoryBuilder.h"
#include "Support/BuildingWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Testing {

using Quarrystead::BuildSystem::BlockData;
using Quarrystead::BuildSystem::BlockDataRef;
using Quarrystead::Inventory::InventoryManager;
using Quarrystead::Inventory::Slot;
using Quarrystead::UI::ItemButton;
using Quarrystead::WeaponSystem::Bullet;
using Quarrystead::WeaponSystem::WeaponManager;

inline const Engine::vec4 kSelected{1, 1, 0, 1};
inline const Engine::vec4 kUnselected{0.2f, 0.2f, 0.2f, 1};
inline const Engine::vec4 kEditorColour{0.5f, 0.5f, 0.5f, 1};

// The test bullet: the game's, a little larger and heavier, undrawn, lasting
// 5 seconds when it hits nothing.
inline Quarrystead::Scenes::BulletOptions TestBullet(float radius = 1.0f) {
  return {.size = 0.2f, .mass = 0.1f, .lifetime = 5.0f, .explosionRadius = radius, .drawn = false};
}
inline Engine::TemplateRef MakeBulletTemplate(float radius = 1.0f) {
  return Quarrystead::Scenes::BulletTemplate(TestBullet(radius));
}

class WeaponWorld {
 public:
  struct Options {
    bool slot0IsWeapon = true;
    int blockSlots = 3;
    Engine::vec3 eye{0, 1.6f, -10};
    Engine::vec3 lookAt{0, 1.6f, 0};
    bool withBuildManager = true;
  };

  WeaponWorld() : WeaponWorld(Options{}) {}
  explicit WeaponWorld(Options o) : b(o.eye, o.lookAt) {
    // Two block kinds, each with a template of its own name (the grid names its entries by it).
    auto glass = std::make_shared<Engine::Template>(*b.w.blockTemplate);
    glass->name = "Glass";
    kinds = {std::make_shared<BlockData>(BlockData{b.w.blockTemplate, "StoneIcon"}),
             std::make_shared<BlockData>(BlockData{glass, "GlassIcon"})};

    // The game's inventory and gun, in colours the tests can tell apart, the
    // gun held by the camera alone and firing the small bullet above.
    const auto held = Quarrystead::Scenes::BuildInventory(
        scene(), o.withBuildManager ? b.m : nullptr, kinds,
        {.slots = o.blockSlots + 1, .slot0IsWeapon = o.slot0IsWeapon, .selectedColor = kSelected,
         .unselectedColor = kUnselected, .outlineColor = kEditorColour});
    inventory = held.inventory;
    slots = held.slots;
    panel = held.panel;
    content = held.content;
    root = held.canvas->rectTransform();
    inventory->openInventoryEvents.AddListener([this] { ++inventoryOpened; });

    const auto armed = Quarrystead::Scenes::BuildGun(scene(), {.eye = b.camera}, held,
                                                     {.shotSound = ShortSound("shoot"), .bullet = TestBullet()});
    bulletTemplate = armed.bullet;
    minigun = armed.minigun;
    muzzle = armed.muzzle;
    cursor = armed.cursor;
    animator = armed.spin;
    muzzleFlash = armed.flash;
    shootButton = armed.shootButton;
    shootButtonObject = shootButton->gameObject().Self();
    shootSound = armed.shot;
    gun = armed.weapon;
    Step(10);  // the gun has been ready for longer than its cooldown
  }
  WeaponWorld(const WeaponWorld&) = delete;
  WeaponWorld& operator=(const WeaponWorld&) = delete;

  Engine::Scene& scene() { return b.w.scene; }
  void Step(int frames = 1) { b.Step(frames); }
  // Holds or lets go of the shoot button, as a finger on it would.
  void HoldFire(bool held) {
    Engine::PointerEventData e;
    if (held)
      shootButton->OnPointerDown(e);
    else
      shootButton->OnPointerUp(e);
  }
  void TapSlot(int i) { slots[static_cast<std::size_t>(i)]->button->Click(); }
  // The grid entry of a kind, by its name ("Item_Stone"), shown or not.
  Engine::Ref<ItemButton> Item(const std::string& kind) {
    for (Engine::Transform* entry : content->transform().children())
      if (entry->gameObject().name() == "Item_" + kind) return entry->gameObject().GetComponent<ItemButton>();
    ADD_FAILURE() << "no grid entry for " << kind;
    return nullptr;
  }
  std::size_t LiveBullets() const { return b.w.scene.FindObjectsOfType<Bullet>().size(); }
  const Engine::TemplateRef& BlockToPlace() const { return b.m->currentBlockPrefab(); }

  BuildingWorld b;
  std::vector<BlockDataRef> kinds;
  Engine::Ref<Engine::RectTransform> root;
  Engine::Ref<Engine::GameObject> minigun, muzzle, cursor, panel, content, shootButtonObject;
  Engine::Ref<Engine::Animator> animator;
  Engine::Ref<Engine::ParticleSystem> muzzleFlash;
  Engine::Ref<InventoryManager> inventory;
  std::vector<Engine::Ref<Slot>> slots;
  Engine::Ref<Quarrystead::UI::PressedButton> shootButton;
  Engine::Ref<CreateSound> shootSound;
  Engine::TemplateRef bulletTemplate;
  Engine::Ref<WeaponManager> gun;
  int inventoryOpened = 0;

};

}  // namespace Testing
