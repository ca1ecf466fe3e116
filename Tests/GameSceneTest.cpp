// The game scene as the game builds it, run on the null renderer: what its
// start does, and an on-screen layout that fits every window.
#include "Engine/Input/Input.h"
#include "Engine/Input/ScriptedInputSource.h"
#include "Engine/UI/EventSystem.h"
#include "Scenes/GameScene.h"
#include "Scripts/BuildSystem/Slot.h"

#include <gtest/gtest.h>

namespace {

struct GameWorld {
  explicit GameWorld(int width = 1280, int height = 720, bool phone = false) {
    input.AttachTo(scene);
    input.SetScreenSize(width, height);
    events.Attach();
    Quarrystead::Scenes::GameSceneOptions options;
    options.phone = phone;
    game = Quarrystead::Scenes::BuildGameScene(scene, options);
  }
  Engine::Scene scene;
  std::shared_ptr<Engine::ScriptedInputSource> script = std::make_shared<Engine::ScriptedInputSource>();
  Engine::Input input{script};
  Engine::EventSystem events{scene};
  Quarrystead::Scenes::GameScene game;
};

}  // namespace

// One selection, the inventory's own at start: a scene that selected too would
// fire the grid's event twice whenever slot 0 holds a block.
TEST(GameScene, TheStartSelectsSlotZeroOnce) {
  GameWorld w;
  ASSERT_TRUE(w.game.error.empty()) << w.game.error;
  auto& inventory = *w.game.inventory.inventory;
  auto& first = *inventory.quickSlots[0];
  EXPECT_NE(first.outline->color, first.selectedColor) << "nothing is selected before the start";
  first.isWeapon = false;
  first.SetBlockData(w.game.blocks.blockDatas[0]);
  int opened = 0;
  inventory.openInventoryEvents.AddListener([&opened] { ++opened; });
  w.scene.Step(2);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(first.outline->color, first.selectedColor);
  EXPECT_EQ(w.game.building.manager->currentBlockPrefab(), w.game.blocks.blockDatas[0]->blockPrefab);
}
