// The armed player in a block world for tests: a camera with the gun model in
// view (animator, muzzle particles, muzzle point), the quick-slot row (slot 0
// the gun, then block slots), the inventory grid in a panel, the shoot button,
// and a bullet template with a removal timer, wired as the game scene wires them.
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

// A grid entry: a button bound to its ItemButton, with an icon image.
inline Engine::TemplateRef MakeItemButtonTemplate() {
  auto t = std::make_shared<Engine::Template>();
  t->name = "ItemButton";
  t->build = [](Engine::GameObject& o) {
    o.AddComponent<Engine::RectTransform>();
    o.AddComponent<Engine::Image>();
    auto item = o.AddComponent<ItemButton>();
    item->iconImage = o.GetComponent<Engine::Image>();
    const std::weak_ptr<ItemButton> weak = item.Shared();
    o.AddComponent<Engine::Button>()->onClick.AddListener([weak] {
      if (auto i = weak.lock(); i && i->IsAlive()) i->ButtonClick();
    });
  };
  return t;
}

// A small fast bullet with a removal timer (one that hits nothing goes after 5 seconds).
inline Engine::TemplateRef MakeBulletTemplate(float radius = 1.0f) {
  auto t = std::make_shared<Engine::Template>();
  t->name = "Bullet";
  t->build = [radius](Engine::GameObject& o) {
    o.SetLayer(Engine::kIgnoreRaycastLayer);  // the aiming ray looks past bullets in flight
    o.AddComponent<Engine::BoxCollider>()->SetSize(Engine::vec3(0.2f));
    auto rb = o.AddComponent<Engine::Rigidbody>();
    rb->SetMass(0.1f);
    rb->SetUseGravity(false);
    o.AddComponent<Bullet>()->explosionRadius = radius;
    auto timer = o.AddComponent<DestroyAfterTime>();
    timer->minTime = timer->maxTime = 5.0f;
  };
  return t;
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
    Engine::Scene& s = scene();
    // Two block kinds, each with a template of its own name (the grid names its entries by it).
    auto glass = std::make_shared<Engine::Template>(*b.w.blockTemplate);
    glass->name = "Glass";
    kinds = {std::make_shared<BlockData>(BlockData{b.w.blockTemplate, "StoneIcon"}),
             std::make_shared<BlockData>(BlockData{glass, "GlassIcon"})};

    auto canvas = s.CreateGameObject("GameCanvas")->AddComponent<Engine::Canvas>();
    root = canvas->rectTransform();

    // The gun in view: model, muzzle point, muzzle particles, spin animator.
    auto camObject = b.camera->gameObject().Self();
    minigun = s.CreateGameObject("Minigun", &camObject->transform());
    minigun->transform().SetLocalPosition({0.3f, -0.3f, 0.6f});
    animator = minigun->AddComponent<Engine::Animator>();
    animator->speed = 0.0f;
    animator->clip.spinDegreesPerSecond = 720.0f;
    muzzle = s.CreateGameObject("ShootPoint", &minigun->transform());
    muzzle->transform().SetLocalPosition({0, 0, 0.5f});
    muzzleFlash = muzzle->AddComponent<Engine::ParticleSystem>();
    muzzleFlash->main.playOnAwake = false;
    muzzleFlash->Stop(Engine::ParticleSystemStopBehavior::StopEmittingAndClear);  // it woke playing
    cursor = Control("Cursor", {400, 300}, 16);

    // Quick slots.
    auto inventoryObject = s.CreateGameObject("Inventory");
    inventory = inventoryObject->AddComponent<InventoryManager>();
    for (int i = 0; i <= o.blockSlots; ++i) {
      auto slotObject = Control("Slot" + std::to_string(i), {100.0f + 90.0f * i, 40}, 80);
      slotObject->AddComponent<Engine::Button>();
      auto slot = slotObject->AddComponent<Slot>();
      slot->isWeapon = (i == 0 && o.slot0IsWeapon);
      slot->outline = slotObject->GetComponent<Engine::Image>();
      slot->outline->color = kEditorColour;
      auto icon = Engine::RectTransform::Create(s, "Icon", slotObject->GetComponent<Engine::RectTransform>().Get());
      slot->iconImage = icon->gameObject().AddComponent<Engine::Image>();
      slot->iconImage->raycastTarget = false;
      slot->iconImage->SetEnabled(false);
      slot->selectedColor = kSelected;
      slot->unselectedColor = kUnselected;
      slots.push_back(slot);
    }

    // The grid in its panel; the panel's close button hides it.
    panel = Control("InventoryPanel", {400, 350}, 400);
    content = Engine::RectTransform::Create(s, "Content", panel->GetComponent<Engine::RectTransform>().Get())
                  ->gameObject().Self();
    panel->SetActive(false);

    inventory->buildManager = o.withBuildManager ? b.m : nullptr;
    inventory->blockDatas = kinds;
    inventory->itemButtonPrefab = MakeItemButtonTemplate();
    inventory->content = content;
    inventory->minigun = minigun;
    inventory->cursor = cursor;
    inventory->quickSlots = slots;
    const std::weak_ptr<Engine::GameObject> weakPanel = panel.Shared();
    inventory->openInventoryEvents.AddListener([this, weakPanel] {
      ++inventoryOpened;
      if (auto p = weakPanel.lock()) p->SetActive(true);
    });

    // The shoot button and the gun's manager (on an object that stays shown
    // while the gun model is hidden).
    shootButtonObject = Control("ShootButton", {700, 150}, 100);
    shootButton = shootButtonObject->AddComponent<Quarrystead::UI::PressedButton>();
    shootSound = camObject->AddComponent<CreateSound>();
    shootSound->sound = ShortSound("shoot");
    bulletTemplate = MakeBulletTemplate();
    gun = s.CreateGameObject("Weapons")->AddComponent<WeaponManager>();
    gun->shootButton = shootButton;
    gun->shootAnimator = animator;
    gun->shootParticle = muzzleFlash;
    gun->bulletPrefab = bulletTemplate;
    gun->shootPoint = muzzle;
    gun->shootSound = shootSound;
    gun->inventoryManager = inventory;
    gun->playerCamera = b.camera;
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

 private:
  Engine::Ref<Engine::GameObject> Control(const std::string& name, Engine::vec2 centre, float size) {
    auto rt = Engine::RectTransform::Create(scene(), name, root.Get());
    rt->Set({0, 0}, {0, 0}, {0.5f, 0.5f}, {size, size}, centre);
    rt->gameObject().AddComponent<Engine::Image>();
    return rt->gameObject().Self();
  }
};

}  // namespace Testing
