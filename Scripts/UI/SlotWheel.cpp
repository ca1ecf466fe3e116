// Wheel steps become clicks on the neighbouring slot's button.
#include "Scripts/UI/SlotWheel.h"

#include "Engine/Core/Scene.h"
#include "Engine/Input/Input.h"
#include "Engine/UI/Button.h"
#include "Scripts/BuildSystem/Slot.h"

namespace Quarrystead::UI {

void SlotWheel::Update() {
  if (!inventoryManager) return;
  const float wheel = scene().input().mouseScrollDelta().y;
  if (wheel == 0.0f) return;
  const auto& slots = inventoryManager->quickSlots;
  const int count = static_cast<int>(slots.size());
  if (count == 0) return;
  // Wheel up goes back along the row, as in most games; the ends wrap.
  const int step = wheel > 0.0f ? -1 : 1;
  const int next = ((inventoryManager->GetSelectedSlotIndex() + step) % count + count) % count;
  const auto& slot = slots[static_cast<std::size_t>(next)];
  if (!slot) return;
  if (auto button = slot->GetComponent<Engine::Button>()) button->Click();
}

}  // namespace Quarrystead::UI
