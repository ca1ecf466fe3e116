// Grid entry: remembers its block kind and the inventory that made it.
#include "Scripts/UI/ItemButton.h"

#include "Scripts/BuildSystem/InventoryManager.h"

namespace Quarrystead::UI {

void ItemButton::SetData(BuildSystem::BlockDataRef blockData,
                         Engine::Ref<Inventory::InventoryManager> _inventoryManager) {
  currentBlockData = std::move(blockData);
  inventoryManager = std::move(_inventoryManager);
  if (iconImage && currentBlockData) iconImage->sprite = currentBlockData->blockIcon;
  if (nameLabel && currentBlockData && currentBlockData->blockPrefab)
    nameLabel->text = currentBlockData->blockPrefab->name;
}

void ItemButton::ButtonClick() {
  if (inventoryManager) inventoryManager->SetSlotBlockData(currentBlockData);
}


}  // namespace Quarrystead::UI
