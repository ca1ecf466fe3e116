// One entry of the inventory grid: shows a block kind's icon, and a click puts
// that kind into the selected quick slot.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/Text.h"
#include "Scripts/BuildSystem/BlockData.h"

namespace Quarrystead::Inventory {
class InventoryManager;
}

namespace Quarrystead::UI {

class ItemButton : public Engine::Component {
 public:
  ItemButton() = default;

  Engine::Ref<Engine::Image> iconImage;
  // Optional: shows the kind's name (its template's), for hover hints.
  Engine::Ref<Engine::Text> nameLabel;

  void SetData(BuildSystem::BlockDataRef blockData,
               Engine::Ref<Inventory::InventoryManager> _inventoryManager);
  // Bound to the entry's button on the template.
  void ButtonClick();

  // Read-only view for tools and tests.
  const BuildSystem::BlockDataRef& blockData() const { return currentBlockData; }

 protected:

 private:
  Engine::Ref<Inventory::InventoryManager> inventoryManager;
  BuildSystem::BlockDataRef currentBlockData;
};

}  // namespace Quarrystead::UI
