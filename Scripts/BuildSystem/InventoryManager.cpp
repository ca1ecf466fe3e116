// Inventory: fills the grid at start, wires the quick slots' buttons, and keeps
// the selection, the gun's visibility and the block to place in step.
#include "Scripts/BuildSystem/InventoryManager.h"

#include "Engine/Core/Scene.h"
#include "Scripts/UI/ItemButton.h"

#include <memory>

namespace Quarrystead::Inventory {

void InventoryManager::Start() { PopulateInventory(); }

void InventoryManager::PopulateInventory() {
  // Without a template or container only the grid is left out; the quick slots below are still
  // wired.
  if (itemButtonPrefab && content) {
    for (const auto& record : blockDatas) {
      auto entry = scene().Instantiate(*itemButtonPrefab, &content->transform());
      // Scenario files find the entries by kind: "Item_Stone", ...
      if (record && record->blockPrefab) entry->SetName("Item_" + record->blockPrefab->name);
      if (auto item = entry->GetComponent<UI::ItemButton>()) item->SetData(record, Self<InventoryManager>());
    }
  }

  // A quick-slot button may outlive the inventory: its listener then does nothing.
  const Engine::Ref<InventoryManager> self = Self<InventoryManager>();
  for (std::size_t i = 0; i < quickSlots.size(); ++i) {
    Slot* slot = SlotAt(static_cast<int>(i));
    if (slot == nullptr) continue;
    Engine::Ref<Engine::Button> button = slot->button;
    // A button assigned to the slot wins; otherwise the one on the slot's own object is used.
    if (!button) button = slot->GetComponent<Engine::Button>();
    if (!button) continue;
    // The listener captures this copy by value, so each button keeps its own slot number after the
    // loop has moved on.
    const int index = static_cast<int>(i);
    button->onClick.AddListener([self, index] {
      if (self) self->SelectSlot(index);
    });
  }

  // Brings gun, cursor and block to place in line with the starting slot. The index equals
  // selectedSlotIndex here, so a starting block slot would ask for the grid at once; a weapon slot
  // does not.
  SelectSlot(selectedSlotIndex);
}

Slot* InventoryManager::SlotAt(int index) const {
  if (index < 0 || index >= static_cast<int>(quickSlots.size())) return nullptr;
  const auto& slot = quickSlots[static_cast<std::size_t>(index)];
  return slot ? slot.Get() : nullptr;
}

void InventoryManager::SelectSlot(int index) {
  if (index < 0 || index >= static_cast<int>(quickSlots.size())) return;

  // Unselecting comes before Select(), so tapping the selected slot again leaves it selected.
  if (Slot* previous = SlotAt(selectedSlotIndex)) previous->Unselect();

  Slot* target = SlotAt(index);
  const bool isWeapon = target != nullptr && target->isWeapon;
  // This needs the old selectedSlotIndex. With slot 2 selected, tapping 2 again asks for the grid,
  // and tapping 3 does so only if it is empty. Listeners run before the index changes and still
  // see the old selection.
  if (target != nullptr && !isWeapon && (!target->blockData || index == selectedSlotIndex))
    openInventoryEvents.Invoke();

  selectedSlotIndex = index;
  if (target != nullptr) target->Select();

  ApplyBlockToPlace(target);

  if (minigun) minigun->SetActive(isWeapon);
  if (cursor) cursor->SetActive(isWeapon);
}

void InventoryManager::SetSlotBlockData(BuildSystem::BlockDataRef _blockData) {
  Slot* slot = SlotAt(selectedSlotIndex);
  if (slot == nullptr) return;
  slot->SetBlockData(std::move(_blockData));
  ApplyBlockToPlace(slot);
}

void InventoryManager::ApplyBlockToPlace(const Slot* slot) {
  if (!buildManager) return;
  // Only the record decides, not isWeapon: a weapon slot clears the block to place because it
  // holds no record.
  if (slot != nullptr && slot->blockData)
    buildManager->SetBlockPrefab(*slot->blockData);
  else
    buildManager->ResetBlockPrefab();
}


}  // namespace Quarrystead::Inventory
