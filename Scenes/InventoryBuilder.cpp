// Quick slots and the inventory grid, with the values the game plays with.
#include "Scenes/InventoryBuilder.h"

#include "Scenes/HudParts.h"

#include "Engine/UI/Button.h"
#include "Engine/UI/CloseOnKeys.h"
#include "Engine/UI/GridLayoutGroup.h"
#include "Engine/UI/HoverReveal.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Scripts/UI/ButtonScale.h"
#include "Scripts/UI/ItemButton.h"
#include "Scripts/UI/SlotWheel.h"

namespace Quarrystead::Scenes {

using Engine::Ref;
using Engine::RectTransform;
using Engine::vec2;
using Engine::vec4;

Engine::TemplateRef ItemTemplate() {
  // Nothing is built here: the function stored in the template runs once for each entry made from
  // it, so entries share no objects. Picture and name stay blank until the inventory fills them
  // in.
  auto t = std::make_shared<Engine::Template>();
  t->name = "Item";
  t->build = [](Engine::GameObject& o) {
    auto rt = o.AddComponent<RectTransform>();
    // This matches the grid's cell size of 96 set in BuildInventory; change the two together. The
    // icon of 72 then leaves a border of 12 on each side.
    rt->sizeDelta = vec2(96);
    auto frame = HudPicture(*rt, kHudPanel);
    auto button = o.AddComponent<Engine::Button>();
    button->targetGraphic = frame;
    o.AddComponent<UI::ButtonScale>();
    auto icon = RectTransform::Create(o.scene(), "Icon", rt.Get());
    icon->Set(vec2(0.5f), vec2(0.5f), vec2(0.5f), vec2(72));
    auto item = o.AddComponent<UI::ItemButton>();
    // White leaves the icon's own colours untinted, and taking no hits leaves the pointer to the
    // frame behind it.
    item->iconImage = HudPicture(*icon, vec4(1), false);
    // The kind's name on a strip across the bottom, while the mouse is over the entry.
    auto strip = HudRect(o.scene(), "Name", rt.Get(), vec2(0.5f, 0), vec2(96, 24), vec2(0));
    HudPicture(*strip, {0.02f, 0.02f, 0.03f, 0.85f}, false);
    item->nameLabel = HudCaption(o.scene(), strip.Get(), "", 16);
    strip->gameObject().SetActive(false);
    o.AddComponent<Engine::HoverReveal>()->target = strip->gameObject().Self();
    // The listener keeps its own handle to the item and tests it before the call, so a click that
    // finds the item gone does nothing.
    button->onClick.AddListener([item] {
      if (item) item->ButtonClick();
    });
  };
  return t;
}

InventoryParts BuildInventory(Engine::Scene& scene, const Ref<BuildSystem::BuildManager>& manager,
                              const std::vector<BuildSystem::BlockDataRef>& kinds,
                              const InventoryOptions& options) {
  InventoryParts parts;
  parts.canvas = HudCanvas(scene, "InventoryCanvas");
  // This replaces the default order of 0 from HudCanvas, so the inventory is drawn over canvases
  // with a lower order.
  parts.canvas->sortingOrder = 10;
  auto root = parts.canvas->rectTransform();

  auto inventoryObject = scene.CreateGameObject("Inventory");
  auto inventory = inventoryObject->AddComponent<Inventory::InventoryManager>();
  inventory->buildManager = manager;
  inventory->blockDatas = kinds;

  // The quick-slot row, centred at the bottom.
  const int count = options.slots;
  // Each slot takes 74 units of the row, so six slots make it 444 wide.
  auto row = HudRect(scene, "QuickSlots", root.Get(), vec2(0.5f, 0), vec2(count * 74.0f, 74), vec2(0, 16));
  for (int i = 0; i < count; ++i) {
    // A slot is 64 wide and starts 5 units into its share of 74, which leaves 10 between
    // neighbours and 5 at both ends. Of six, the last starts at 5 + 5 * 74 = 375 and ends at 439
    // of 444.
    auto rt = HudRect(scene, "Slot" + std::to_string(i), row.Get(), vec2(0, 0.5f), vec2(64),
                      vec2(5 + i * 74.0f, 0));
    auto outline = HudPicture(*rt, options.outlineColor);
    auto slot = rt->gameObject().AddComponent<Inventory::Slot>();
    rt->gameObject().AddComponent<Engine::Button>();
    rt->gameObject().AddComponent<UI::ButtonScale>();
    slot->isWeapon = i == 0 && options.slot0IsWeapon;
    slot->outline = outline;
    slot->selectedColor = options.selectedColor;
    slot->unselectedColor = options.unselectedColor;
    auto icon = HudRect(scene, "Icon", rt.Get(), vec2(0.5f), vec2(48), vec2(0));
    slot->iconImage = HudPicture(*icon, vec4(1), false);
    // Its key, small in the top left corner.
    auto number = HudRect(scene, "Key", rt.Get(), vec2(0, 1), vec2(18), vec2(3, -2));
    // Keys count from one while slots count from zero, so slot 0 shows 1 and slot 5 shows 6.
    HudCaption(scene, number.Get(), std::to_string((i + 1) % 10), 16);
    if (slot->isWeapon) {
      slot->iconImage->color = {0.3f, 0.32f, 0.36f, 1.0f};
      HudCaption(scene, icon.Get(), "Gun", 18);
    } else {
      // A block slot starts with no kind, and its enabled icon would show as a plain white square.
      slot->iconImage->SetEnabled(false);
    }
    // Slots are added in row order, so an index in either list is the slot's number, with the
    // gun's slot first.
    inventory->quickSlots.push_back(slot);
    parts.slots.push_back(slot);
    // The cast relies on the digit key codes following one another: i = 0 gives Alpha1 and i = 8
    // gives Alpha9, where the binding stops.
    if (i < 9) HudKey(rt->gameObject(), static_cast<Engine::KeyCode>(static_cast<int>(Engine::KeyCode::Alpha1) + i));
  }
  inventoryObject->AddComponent<UI::SlotWheel>()->inventoryManager = inventory;

  // The grid, in a panel that the empty or re-tapped slot opens.
  auto panel = HudRect(scene, "InventoryPanel", root.Get(), vec2(0.5f), vec2(500, 300), vec2(0, 40));
  HudPicture(*panel, {0.05f, 0.06f, 0.09f, 0.88f});
  // Placed 20 in and 60 down from the panel's top left corner, the grid leaves 20 free at the
  // sides and bottom, with the close button in the band above. Four columns need 4 * 96 + 3 * 16 =
  // 432 of the 460 units, and two rows need 208 of 220.
  auto content = HudRect(scene, "Content", panel.Get(), vec2(0, 1), vec2(460, 220), vec2(20, -60));
  auto grid = content->gameObject().AddComponent<Engine::GridLayoutGroup>();
  grid->cellSize = vec2(96);
  grid->spacing = vec2(16);
  auto close = HudRect(scene, "CloseInventoryButton", panel.Get(), vec2(1, 1), vec2(40), vec2(-10, -10));
  HudPicture(*close, {0.6f, 0.2f, 0.2f, 0.9f});
  HudCaption(scene, close.Get(), "X", 20);
  auto closeButton = close->gameObject().AddComponent<Engine::Button>();
  Ref<Engine::GameObject> panelObject = panel->gameObject().Self();
  // Opening and closing share this one function, which tests its handle first, so a late event
  // does nothing once the panel is gone.
  auto showPanel = [panelObject](bool shown) {
    if (panelObject) panelObject->SetActive(shown);
  };
  closeButton->onClick.AddListener([showPanel] { showPanel(false); });
  // Escape closes it, and so does the number key that opened it.
  auto keys = panel->gameObject().AddComponent<Engine::CloseOnKeys>();
  // The codes are worked out as for the slots' own bindings and must stay in step with them; six
  // slots give Alpha1 to Alpha6.
  for (int i = 0; i < count && i < 9; ++i)
    keys->openers.push_back(static_cast<Engine::KeyCode>(static_cast<int>(Engine::KeyCode::Alpha1) + i));
  // The panel is hidden only after its children and listeners are in place, so opening it later is
  // just a matter of making it active.
  panel->gameObject().SetActive(false);
  inventory->itemButtonPrefab = ItemTemplate();
  inventory->content = content->gameObject().Self();
  inventory->openInventoryEvents.AddListener([showPanel] { showPanel(true); });

  parts.inventory = inventory;
  parts.panel = panelObject;
  parts.closeButton = closeButton;
  parts.content = inventory->content;
  return parts;
}

}  // namespace Quarrystead::Scenes
