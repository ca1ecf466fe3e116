// The game scene built from a data folder of our own: files named by many kinds
// are read once and shared, and a bad file is reported once.
#include "Engine/Core/Log.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/MeshRenderer.h"
#include "Scenes/GameScene.h"
#include "Scripts/BuildSystem/Block.h"

#include <gtest/gtest.h>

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
  Engine::Scene scene;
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
  EXPECT_EQ(log.Texts(Engine::LogLevel::Error).size(), 1u);  // missing.png, once
}
