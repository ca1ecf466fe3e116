// Inventory and quick slots: the grid built at start, the selection rules with
// the event that asks for the grid, and grid choices going into the selected slot.
#include "Support/WeaponWorld.h"
#include "Engine/World/StandardServices.h"

#include <gtest/gtest.h>

using Testing::BlockDataRef;
using Testing::kEditorColour;
using Testing::kSelected;
using Testing::kUnselected;
using Testing::WeaponWorld;

namespace {

// Slot 1 holding Stone, chosen through the grid; the selection is back on the gun.
void FillSlot1WithStone(WeaponWorld& w) {
  // The order matters: a grid choice goes into the selected slot, so slot 1 is tapped first and
  // the gun is selected again afterwards. Tapping the empty slot raises the open event, so the
  // counter is cleared last and tests count from zero.
  w.TapSlot(1);
  w.Item("Stone")->ButtonClick();
  w.TapSlot(0);
  w.inventoryOpened = 0;
}

}  // namespace

TEST(Inventory, StartsWithTheGunInHandAndOneGridEntryPerKindInOrder) {
  WeaponWorld w;
  EXPECT_EQ(w.inventory->GetSelectedSlotIndex(), 0);
  EXPECT_EQ(w.slots[0]->outline->color, kSelected);
  // Starts at 1 because slot 0 is selected at start. The unselected colour is given only to a slot
  // that loses the selection, so these have not received it yet.
  for (std::size_t i = 1; i < w.slots.size(); ++i)
    EXPECT_EQ(w.slots[i]->outline->color, kEditorColour) << "never selected: keeps its editor colour";
  EXPECT_TRUE(w.minigun->activeSelf());
  EXPECT_TRUE(w.cursor->activeSelf());
  EXPECT_EQ(w.BlockToPlace(), nullptr);
  EXPECT_EQ(w.inventoryOpened, 0);

  // The grid entries are the children of the content object, and their order has to match the
  // order of the kinds: Stone, then Glass.
  const auto& entries = w.content->transform().children();
  ASSERT_EQ(entries.size(), 2u);
  const char* names[] = {"Item_Stone", "Item_Glass"};
  for (std::size_t i = 0; i < 2; ++i) {
    auto item = entries[i]->gameObject().GetComponent<Testing::ItemButton>();
    ASSERT_TRUE(item);
    EXPECT_EQ(entries[i]->gameObject().name(), names[i]);
    EXPECT_EQ(item->blockData(), w.kinds[i]);
    EXPECT_EQ(item->iconImage->sprite, w.kinds[i]->blockIcon);
  }
  for (auto& slot : w.slots) EXPECT_EQ(slot->blockData, nullptr) << "slots are not filled at start";
}

TEST(Inventory, SelectingAnIndexOutsideTheRowChangesNothing) {
  // With four slots the valid indices are 0 to 3, so 4 is the first one past the end, and -1 is
  // the first one below the range.
  for (int index : {-1, 4, 100}) {
    SCOPED_TRACE(index);
    WeaponWorld w;
    FillSlot1WithStone(w);
    w.TapSlot(1);  // a block to place, so a reset would show
    const auto before = w.BlockToPlace();
    ASSERT_NE(before, nullptr);
    // The colours are copied before the call, so a partial change, such as clearing the old
    // outline before checking the index, would be caught.
    std::vector<Engine::vec4> colours;
    for (auto& s : w.slots) colours.push_back(s->outline->color);

    w.inventory->SelectSlot(index);

    EXPECT_EQ(w.inventory->GetSelectedSlotIndex(), 1);
    for (std::size_t i = 0; i < w.slots.size(); ++i) EXPECT_EQ(w.slots[i]->outline->color, colours[i]);
    EXPECT_EQ(w.inventoryOpened, 0);
    EXPECT_EQ(w.BlockToPlace(), before);
    EXPECT_FALSE(w.minigun->activeSelf());
  }
}

TEST(Inventory, TappingSlotsFollowsTheSelectionRules) {
  // One tap and the state expected right after it. The taps of a case run in one world, so each
  // starts from the selection the one before it left.
  struct Tap {
    int slot;
    bool asksForGrid;
    bool gunShown;
    bool placesStone;  // else nothing to place
  };
  struct Case {
    const char* what;
    std::vector<Tap> taps;
  };
  // Slot 1 holds Stone, slots 2 and 3 are empty; the gun is selected at first.
  const Case cases[] = {
      {"an empty block slot asks for the grid", {{2, true, false, false}}},
      {"a filled slot selects it; tapped again it asks for the grid",
       {{1, false, false, true}, {1, true, false, true}}},
      {"the weapon slot never asks, even when selected", {{0, false, true, false}, {0, false, true, false}}},
      {"back to the gun from a block slot clears the block", {{1, false, false, true}, {0, false, true, false}}},
      {"from one empty slot to another", {{2, true, false, false}, {3, true, false, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WeaponWorld w;
    FillSlot1WithStone(w);
    // FillSlot1WithStone ends on the gun, so slot 0 is the first one to lose the selection.
    int previous = 0;
    for (const Tap& t : c.taps) {
      // The counter keeps growing over the taps of a case, so each tap is judged by the
      // difference. For the filled slot tapped twice, the differences are 0 and then 1.
      const int opened = w.inventoryOpened;
      w.TapSlot(t.slot);
      EXPECT_EQ(w.inventoryOpened - opened, t.asksForGrid ? 1 : 0) << "tap on " << t.slot;
      EXPECT_EQ(w.inventory->GetSelectedSlotIndex(), t.slot);
      EXPECT_EQ(w.slots[t.slot]->outline->color, kSelected);
      // When the selected slot is tapped again, previous and current are the same slot. It must
      // stay in the selected colour, so the check for the unselected one is skipped.
      if (previous != t.slot) {
        EXPECT_EQ(w.slots[previous]->outline->color, kUnselected);
      }
      EXPECT_EQ(w.minigun->activeSelf(), t.gunShown);
      EXPECT_EQ(w.cursor->activeSelf(), t.gunShown);
      EXPECT_EQ(w.BlockToPlace(), t.placesStone ? w.kinds[0]->blockPrefab : nullptr);
      previous = t.slot;
    }
  }
}

TEST(Inventory, TheEventListShowsTheGridPanelThroughTheSceneWiring) {
  WeaponWorld w;
  EXPECT_FALSE(w.panel->activeSelf());
  // Slot 3 is empty, so this tap raises the open event, and the panel appears as a result of that
  // event.
  w.TapSlot(3);
  EXPECT_TRUE(w.panel->activeSelf());
}

TEST(Inventory, AGridChoiceGoesIntoTheSelectedBlockSlotAndIsPlacedAtOnce) {
  WeaponWorld w;
  FillSlot1WithStone(w);
  w.TapSlot(1);
  // Cleared again so that the zero expected below speaks for the grid choice alone.
  w.inventoryOpened = 0;

  // Slot 1 already holds Stone, so this also shows that a choice replaces the old block, both in
  // the slot and as the block to place, without another tap.
  w.Item("Glass")->ButtonClick();
  auto& slot = *w.slots[1];
  EXPECT_EQ(slot.blockData, w.kinds[1]);
  EXPECT_TRUE(slot.iconImage->enabled());
  EXPECT_EQ(slot.iconImage->sprite, "GlassIcon");
  EXPECT_EQ(w.BlockToPlace(), w.kinds[1]->blockPrefab);
  EXPECT_EQ(w.inventory->GetSelectedSlotIndex(), 1) << "no re-selection";
  EXPECT_EQ(w.inventoryOpened, 0);
  EXPECT_FALSE(w.minigun->activeSelf());
}

TEST(Inventory, AGridChoiceWhileTheGunIsSelectedChangesNothing) {
  WeaponWorld w;
  const auto& icon = w.slots[0]->iconImage;
  // The picture's state is recorded instead of assumed, because the choice must leave it as it
  // was, whatever the world set up.
  const bool iconShown = icon->enabled();  // the gun's picture
  const Engine::vec4 iconColour = icon->color;
  w.Item("Stone")->ButtonClick();
  EXPECT_EQ(w.slots[0]->blockData, nullptr);
  EXPECT_EQ(icon->enabled(), iconShown);
  EXPECT_EQ(icon->color, iconColour);
  EXPECT_EQ(icon->sprite, "");
  EXPECT_EQ(w.BlockToPlace(), nullptr);
  EXPECT_TRUE(w.minigun->activeSelf());
}

TEST(Inventory, AGridEntryClickedThroughItsButtonFillsTheSlot) {
  WeaponWorld w;
  w.TapSlot(2);
  // Goes through the Button component where other tests call ButtonClick directly, so the link
  // from the button to the item is covered too.
  w.Item("Glass")->GetComponent<Engine::Button>()->Click();
  EXPECT_EQ(w.slots[2]->blockData, w.kinds[1]);
}

TEST(Inventory, WithABlockSlotFirstTheStartCountsAsTappingTheSelectedSlot) {
  WeaponWorld::Options o;
  // Slot 0 becomes an ordinary empty block slot. Start still selects it, and an empty block slot
  // asks for the grid, hence one event with the gun and cursor hidden.
  o.slot0IsWeapon = false;
  WeaponWorld w(o);
  EXPECT_EQ(w.inventoryOpened, 1);
  EXPECT_FALSE(w.minigun->activeSelf());
  EXPECT_FALSE(w.cursor->activeSelf());
  EXPECT_EQ(w.BlockToPlace(), nullptr);
}

// Neither quick slots nor block kinds are assigned, so start has nothing to build and nothing to
// select.
TEST(Inventory, EmptyListsGiveAnEmptyGridAndNoSelection) {
  Engine::Scene scene{Engine::StandardServices};
  auto content = scene.CreateGameObject("Content");
  auto gunModel = scene.CreateGameObject("Minigun");
  auto inventory = scene.CreateGameObject("Inventory")->AddComponent<Testing::InventoryManager>();
  inventory->itemButtonPrefab = Quarrystead::Scenes::ItemTemplate();
  inventory->content = content;
  inventory->minigun = gunModel;
  int opened = 0;
  inventory->openInventoryEvents.AddListener([&] { ++opened; });
  scene.Step(2);
  EXPECT_TRUE(content->transform().children().empty());
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(gunModel->activeSelf()) << "nothing selected: the gun is left as it was";
  // With an empty row even index 0 is out of range. The call must return without touching a slot,
  // and the index stays at 0.
  inventory->SelectSlot(0);
  EXPECT_EQ(inventory->GetSelectedSlotIndex(), 0);
}

TEST(Inventory, SlotsWireTheirButtonWhicheverStartsFirst) {
  // The slot is made after the inventory, so its own start comes later.
  Engine::Scene scene{Engine::StandardServices};
  auto inventory = scene.CreateGameObject("Inventory")->AddComponent<Testing::InventoryManager>();
  auto slotObject = scene.CreateGameObject("Slot0");
  auto slot = slotObject->AddComponent<Testing::Slot>();  // before its button: found at start
  auto button = slotObject->AddComponent<Engine::Button>();
  // The same slot stands at index 0 and at index 1, so its one button gets a listener for each
  // index.
  inventory->quickSlots = {slot, slot};
  int opened = 0;
  inventory->openInventoryEvents.AddListener([&] { ++opened; });
  scene.Step(1);
  ASSERT_EQ(opened, 1) << "start selects slot 0, an empty block slot";
  button->Click();
  // Start gave 1. The click runs both listeners: selecting index 0 again makes 2, and selecting
  // index 1, also empty, makes 3. The one for index 1 runs last, so that index remains selected.
  EXPECT_EQ(opened, 3) << "both listeners select; each asks for the grid once";
  EXPECT_EQ(inventory->GetSelectedSlotIndex(), 1);
}

TEST(Inventory, AnEmptyGridRecordEmptiesTheSlotInsteadOfFailing) {
  WeaponWorld w;
  w.TapSlot(1);
  w.Item("Stone")->ButtonClick();
  ASSERT_TRUE(w.slots[1]->iconImage->enabled());
  // A null record is valid input meaning no block. It has to clear the slot, its icon and the
  // block to place together, or the player could go on placing Stone from an empty slot.
  w.inventory->SetSlotBlockData(nullptr);
  EXPECT_EQ(w.slots[1]->blockData, nullptr);
  EXPECT_FALSE(w.slots[1]->iconImage->enabled()) << "an empty slot shows no icon";
  EXPECT_EQ(w.BlockToPlace(), nullptr);
}
