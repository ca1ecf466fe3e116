// The game scene in process: built from a data folder of our own (files named by
// many kinds are read once and shared, a bad file is reported once), and a fall
// off the ground's edge that ends back at the start.
#include "Engine/Core/Log.h"
#include "Engine/Input/Input.h"
#include "Engine/Input/ScriptedInputSource.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/MeshRenderer.h"
#include "Scenes/GameScene.h"
#include "Scripts/Controller/FallRescue.h"
#include "Scripts/BuildSystem/Block.h"
#include "Engine/World/StandardServices.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace Quarrystead;

namespace {

// A copy of the shipped textures and sounds with blocks.json written by the test.
fs::path DataFolder(const std::string& name, const std::string& blocksJson) {
  const fs::path dir = fs::path(testing::TempDir()) / ("quarry-assets-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path shipped = fs::path(QUARRY_SOURCE_DIR) / "Assets";
  fs::copy(shipped / "Textures", dir / "Textures", fs::copy_options::recursive);
  fs::copy(shipped / "Sounds", dir / "Sounds", fs::copy_options::recursive);
  std::ofstream(dir / "blocks.json") << blocksJson;
  return dir;
}

}  // namespace

TEST(GameAssets, KindsNamingTheSameFilesShareOneCopyAndABadFileIsReportedOnce) {
  const fs::path dir = DataFolder("shared", R"({"blocks": [
    {"name": "A", "texture": "stone", "buildSound": "build", "breakSound": "break"},
    {"name": "B", "texture": "stone", "buildSound": "build", "breakSound": "break"},
    {"name": "C", "texture": "missing", "buildSound": "build"},
    {"name": "D", "texture": "missing", "buildSound": "build"}]})");
  Engine::Scene scene{Engine::StandardServices};
  Engine::LogCapture log;
  const Scenes::GameScene game = Scenes::BuildGameScene(scene, {dir.string(), false});
  ASSERT_EQ(game.error, "");

  auto block = [&](const char* kind) {
    return scene.Instantiate(*game.Kind(kind)->blockPrefab)->GetComponent<BuildSystem::Block>();
  };
  auto texture = [&](const char* kind) {
    return block(kind)->gameObject().GetComponent<Engine::MeshRenderer>()->sharedMaterial()->mainTexture();
  };
  ASSERT_TRUE(texture("A"));
  EXPECT_EQ(texture("A"), texture("B"));
  ASSERT_FALSE(block("A")->buildSound->sounds.empty());
  for (const char* kind : {"B", "C", "D"})
    EXPECT_EQ(block(kind)->buildSound->sounds, block("A")->buildSound->sounds) << kind;
  EXPECT_FALSE(texture("C"));
  // missing.png, once (the ad service's line about its missing remote settings aside).
  const auto errors = log.Texts(Engine::LogLevel::Error);
  EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                          [](const std::string& e) { return e.find("remote service") == std::string::npos; }),
            1);
}

TEST(GameFall, APlayerFarBelowTheGroundIsBroughtBackToTheStartWithANotice) {
  Engine::Scene scene{Engine::StandardServices};
  scene.input().SetSource(std::make_shared<Engine::ScriptedInputSource>());
  Scenes::GameScene game = Scenes::BuildGameScene(scene, {Scenes::AssetsFolder(), false});
  ASSERT_EQ(game.error, "");
  scene.Step(3);
  const Engine::vec3 start = game.player.controller->transform().position();
  auto rescue = game.player.rescue;
  ASSERT_TRUE(rescue);
  auto notice = rescue->notice;
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->name(), "FellNotice");
  EXPECT_FALSE(notice->activeSelf());

  // Standing on the ground for a while is no fall.
  scene.Step(120);
  EXPECT_FALSE(notice->activeSelf());
  const float resting = game.player.controller->currentVerticalVelocity();

  // Off the 200-unit ground's edge: a fall of 50 units takes a little over 3 s.
  Engine::LogCapture log;
  game.player.controller->PutAt({150.0f, 2.0f, 0.0f});
  scene.Step(4 * 60);
  EXPECT_LT(glm::distance(game.player.controller->transform().position(), start), 0.5f);
  EXPECT_TRUE(notice->activeSelf());
  EXPECT_EQ(log.Count("Fell off the world; back at the start"), 1);
  EXPECT_EQ(game.player.controller->currentVerticalVelocity(), resting);  // no fall carried over
  scene.Step(3 * 60);
  EXPECT_FALSE(notice->activeSelf());
  EXPECT_EQ(log.Count("Fell off the world; back at the start"), 1);
}
