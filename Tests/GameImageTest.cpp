// The game scene drawn off screen: blocks where they stand, sky above them, and
// glass that shows what is behind it.
#include "Engine/Input/Input.h"
#include "Engine/Platform/Application.h"
#include "Engine/Render/Texture.h"
#include "Engine/Services/Reachability.h"
#include "Engine/UI/EventSystem.h"
#include "Scenes/GameScene.h"
#include "Engine/Render/TextureTable.h"
#include "Engine/World/StandardServices.h"

#include <gtest/gtest.h>

using Engine::vec3;

namespace {

struct Rgb {
  int r, g, b;
};

class GameImage : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Application::Settings s;
    s.width = 320;
    s.height = 240;
    s.offscreen = true;
    s.audio = false;
    app = Engine::Application::Create(s);
    if (!app) GTEST_SKIP() << "no off-screen GL context on this machine";
    app->Attach(scene);
    // Online, so the no-internet panel stays out of the picture.
    Engine::Reachability::SetOverride(Engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    game = Quarrystead::Scenes::BuildGameScene(scene);
    ASSERT_EQ(game.error, "");
    // The player stands at z = -2 looking along +z.
    game.player.controller->transform().SetPosition(vec3(0, 0.5f, -2));
    game.player.controller->SetView(0, 0);
    // At this small size the on-screen controls and the gun would cover the blocks.
    for (const char* name : {"Controls", "InventoryCanvas", "Minigun"}) scene.Find(name)->SetActive(false);
  }
  void TearDown() override {
    Engine::Reachability::ClearOverride();
    if (app) app->Detach();
  }
  void Place(const char* kind, vec3 cell) {
    game.building.manager->SetBlockPrefab(*game.Kind(kind));
    game.building.manager->TryPlaceBlock(cell);
  }
  // The mean colour of a small patch around where a world point appears
  // (textures have mortar lines and grain; one pixel says little).
  Rgb At(const Engine::Pixels& p, Engine::vec3 world) const {
    const Engine::vec2 s(game.player.camera->WorldToScreenPoint(world));
    int r = 0, g = 0, b = 0, n = 0;
    for (int dy = -6; dy <= 6; ++dy)
      for (int dx = -6; dx <= 6; ++dx, ++n) {
        const auto c = p.AtScreen(int(s.x) + dx, int(s.y) + dy);
        r += c.r;
        g += c.g;
        b += c.b;
      }
    return {r / n, g / n, b / n};
  }

  Engine::Scene scene{Engine::StandardServices};
  Engine::Input& input = scene.input();
  std::unique_ptr<Engine::Application> app;
  Quarrystead::Scenes::GameScene game;
};

}  // namespace

TEST_F(GameImage, BlocksStandUnderTheSkyAndGlassLetsTheBrickShowThrough) {
  Place("Brick", {0, 1, 3});
  Place("Stone", {-2, 1, 3});
  scene.Step(2);
  const auto plain = app->Capture();
  ASSERT_FALSE(plain.empty());
  const Rgb brick = At(plain, {0, 1, 2.5f});
  const Rgb stone = At(plain, {-2, 1, 2.5f});
  const Rgb sky = At(plain, {0, 6, 20});
  EXPECT_GT(brick.r, brick.g + 40) << "brick face is red";
  EXPECT_LT(std::abs(stone.r - stone.b), 30) << "stone is grey";
  EXPECT_GT(sky.b, sky.r + 30) << "sky is blue";

  // Two panes: one in front of the brick, one in front of the open field.
  Place("Glass", {0, 1, 1});
  Place("Glass", {2, 1, 1});
  scene.Step(2);
  const auto glazed = app->Capture();
  const Rgb overBrick = At(glazed, {0, 1, 2.5f});
  const Rgb overField = At(glazed, {2, 1, 2.5f});
  const Rgb field = At(plain, {2, 1, 2.5f});
  EXPECT_NE(overBrick.b, brick.b) << "the pane is drawn";
  EXPECT_NE(overField.g, field.g) << "the pane is drawn";
  // What lies behind a pane still decides its colour.
  EXPECT_GT(overBrick.r - overBrick.g, overField.r - overField.g + 40)
      << overBrick.r << "," << overBrick.g << "," << overBrick.b << " vs " << overField.r << ","
      << overField.g << "," << overField.b;
}

TEST_F(GameImage, InventoryIconsAreTheIconToolsFiles) {
  for (const char* kind : {"Brick", "Glass"}) {
    EXPECT_EQ(game.Kind(kind)->blockIcon, std::string("icon_") + kind);
    EXPECT_TRUE(scene.textures().Find(std::string("icon_") + kind));
  }
}
