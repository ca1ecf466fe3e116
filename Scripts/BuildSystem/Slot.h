// One quick slot of the inventory row: the weapon slot, or a block slot holding at
// most one block record, with an outline whose colour shows selection.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Math/Math.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/Image.h"
#include "Scripts/BuildSystem/BlockData.h"

namespace Quarrystead::Inventory {

class Slot : public Engine::Component {
 public:
  Slot() = default;

  bool isWeapon = false;  // a weapon slot never takes a block record
  Engine::Ref<Engine::Image> outline;
  Engine::Ref<Engine::Image> iconImage;  // may start disabled: an empty slot shows no icon
  Engine::vec4 selectedColor{1.0f, 1.0f, 1.0f, 1.0f};
  Engine::vec4 unselectedColor{1.0f, 1.0f, 1.0f, 0.3f};
  // The slot's own button; found on this object when it is created and again
  // before the first frame, so the inventory can wire it whichever starts first.
  Engine::Ref<Engine::Button> button;
  // The held block kind, or none.
  BuildSystem::BlockDataRef blockData;

  void Select();
  void Unselect();
  // Holds a new record in place of the old one (no stacking); a weapon slot ignores it.
  void SetBlockData(BuildSystem::BlockDataRef _blockData);

 protected:
  void Awake() override;
  void Start() override;

 private:
  void FindOwnButton();
};

}  // namespace Quarrystead::Inventory
