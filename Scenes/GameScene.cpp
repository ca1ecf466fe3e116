// The game scene, part by part.
#include "Scenes/GameScene.h"

#include "Engine/Render/Material.h"

namespace Quarrystead::Scenes {

// FindKind points into `kinds`, so the distance from its start is the kind's index, and the
// records lie in that same order: the third kind gives index 2 and blockDatas[2]. Reordering or
// trimming either list alone would return the wrong record. An unknown name gives null.
BuildSystem::BlockDataRef GameScene::Kind(const std::string& name) const {
  const BlockKindData* k = FindKind(kinds, name);
  return k ? blocks.blockDatas[std::size_t(k - kinds.data())] : nullptr;
}

GameScene BuildGameScene(Engine::Scene& scene, const GameSceneOptions& options) {
  AssetFiles files{options.assets, scene.textures()};
  GameScene g;
  auto loaded = LoadBlockKinds(options.assets + "/blocks.json");
  // The kinds are read before any part is built, so a failure returns with only `error` set and
  // every handle empty. Callers have to check `error` before using the parts.
  if (!loaded.error.empty()) {
    g.error = loaded.error;
    return g;
  }
  g.kinds = std::move(loaded.kinds);

  g.ground = BuildGround(scene, {.material = files.Material("ground", Engine::Shaders::kLit, Engine::vec4(1.0f))});
  g.player = BuildPlayer(scene, {.footsteps = files.Sound("footstep", 0.9f, 1.1f, 0.0f), .phone = options.phone});
  // After the player: in a frame the player reads the flag the watcher left the frame before.
  g.connectivity = BuildConnectivity(scene);
  // The effects come before the blocks and the gun, which both take handles from them.
  g.effects = BuildEffects(scene);
  g.building = BuildBuilding(scene, g.player.camera);
  g.blocks = BuildBlockKinds(scene, files, g.kinds, g.effects);
  // The inventory needs the manager and the finished block records, so it follows both.
  g.inventory = BuildInventory(scene, g.building.manager, g.blocks.blockDatas);
  // The gun hangs its mark on the inventory's canvas and registers itself with the inventory,
  // which must therefore exist by now.
  g.gun = BuildGun(scene, {g.player.camera, g.player.controller, g.player.controls->rectTransform()},
                   g.inventory,
                   {.shotSound = files.Sound("shot", 0.95f, 1.05f, 0.0f), .bullet = {.explosions = g.effects.explosions}});
  g.desktop = BuildDesktopHud(scene);
  // The inventory's own start selects slot 0, the gun: the game starts with it in hand.
  g.blueprints = BuildBlueprints(
      scene,
      {g.player.controller ? g.player.controller->gameObject().Self() : nullptr, g.building.manager,
       {g.player.controls ? g.player.controls->gameObject().Self() : nullptr,
        g.inventory.canvas ? g.inventory.canvas->gameObject().Self() : nullptr,
        g.building.canvas ? g.building.canvas->gameObject().Self() : nullptr},
       g.kinds, g.blocks.blockDatas},
      {options.assets + "/Blueprints", options.userBlueprints, options.assets});
  g.ads = BuildAds(scene, options.ads);
  // A local copy lets the lambda below hold the handle by value; capturing `g` by reference would
  // tie it to this function's local. If the construction is gone, the lambda answers false.
  Engine::Ref<BuildSystem::BuildingConstruction> construction = g.blueprints.construction;
  // The panels come last because they take handles from the inventory, player, desktop and
  // blueprint parts.
  g.panels = BuildPanels(scene,
                         {.inventory = &g.inventory,
                          .buildMenuButton = g.blueprints.menuButton,
                          .buildMenuPanel = g.blueprints.menuPanel,
                          .building = [construction] { return construction && construction->isBuildingMode(); },
                          .controller = g.player.controller,
                          .camera = g.player.camera,
                          .desktop = g.desktop,
                          .phone = g.player.phone,
                          .gameControls = g.blueprints.gameMode,
                          .frameRate = g.desktop.overlay ? g.desktop.overlay->gameObject().Self() : nullptr},
                         options.panels);
  return g;
}

}  // namespace Quarrystead::Scenes
