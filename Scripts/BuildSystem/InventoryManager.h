// The inventory: a grid of item buttons, one per placeable block kind, and the
// quick-slot row. The selected slot decides what the player holds: the gun
// (the weapon slot) or the block that the building manager places.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Core/Event.h"
#include "Engine/Core/Template.h"
#include "Scripts/BuildSystem/BlockData.h"
#include "Scripts/BuildSystem/BuildManager.h"
#include "Scripts/BuildSystem/Slot.h"

#include <vector>

namespace Quarrystead::Inventory {

class InventoryManager : public Engine::Component {
 public:
  InventoryManager() = default;

  Engine::Ref<BuildSystem::BuildManager> buildManager;
  // The grid's content, in display order.
  std::vector<BuildSystem::BlockDataRef> blockDatas;
  // One grid entry: a template whose root carries an ItemButton.
  Engine::TemplateRef itemButtonPrefab;
  // The grid's layout container; entries are created under it.
  Engine::Ref<Engine::GameObject> content;
  // The gun model in view and its aiming mark, shown only together.
  Engine::Ref<Engine::GameObject> minigun;
  Engine::Ref<Engine::GameObject> cursor;
  // Asked when the player wants the grid: an empty block slot or the selected
  // block slot tapped again.
  Engine::Event<> openInventoryEvents;
  // The quick-slot row in order; index 0 is the weapon slot the gun arms.
  std::vector<Engine::Ref<Slot>> quickSlots;

  // Selects a quick slot; an index outside the row does nothing at all.
  void SelectSlot(int index);
  // Puts a block record into the selected slot and makes it the block to place.
  void SetSlotBlockData(BuildSystem::BlockDataRef _blockData);
  int GetSelectedSlotIndex() const { return selectedSlotIndex; }

 protected:
  void Start() override;

 private:
  void PopulateInventory();
  // The building manager places the slot's block, or nothing.
  void ApplyBlockToPlace(const Slot* slot);
  Slot* SlotAt(int index) const;

  int selectedSlotIndex = 0;
};

}  // namespace Quarrystead::Inventory
