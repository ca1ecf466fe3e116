// The mouse wheel steps through the quick slots, as tapping the next or the
// previous slot would.
#pragma once

#include "Engine/Core/Component.h"
#include "Scripts/BuildSystem/InventoryManager.h"

namespace Quarrystead::UI {

class SlotWheel : public Engine::Component {
 public:
  Engine::Ref<Inventory::InventoryManager> inventoryManager;

 protected:
  void Update() override;
};

}  // namespace Quarrystead::UI
