// Quick slot: selection colour and the held block record with its icon.
#include "Scripts/BuildSystem/Slot.h"

namespace Quarrystead::Inventory {

void Slot::Awake() { FindOwnButton(); }

void Slot::Start() { FindOwnButton(); }

void Slot::FindOwnButton() {
  // Keep a button set by the scene when this object carries none of its own.
  if (auto own = GetComponent<Engine::Button>()) button = own;
}

void Slot::Select() {
  if (outline) outline->color = selectedColor;
}

void Slot::Unselect() {
  if (outline) outline->color = unselectedColor;
}

void Slot::SetBlockData(BuildSystem::BlockDataRef _blockData) {
  if (isWeapon) return;
  blockData = std::move(_blockData);
  if (!iconImage) return;
  if (!blockData) {
    // Emptied: an empty slot shows no icon.
    iconImage->SetEnabled(false);
    return;
  }
  if (!iconImage->enabled()) iconImage->SetEnabled(true);
  iconImage->sprite = blockData->blockIcon;
}


}  // namespace Quarrystead::Inventory
