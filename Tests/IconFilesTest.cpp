// The committed icons are what the icon tool makes now: one file per block kind
// and shipped blueprint, with the same pixels (within what a different GL
// rasteriser may round differently).
#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/Platform/Application.h"
#include "Engine/Render/Pixels.h"
#include "Engine/Render/RenderWorld.h"
#include "Engine/World/StandardServices.h"
#include "Engine/Render/TextureTable.h"
#include "Scenes/AssetFiles.h"
#include "Scenes/BlockKinds.h"
#include "Scenes/Blueprints.h"
#include "Scenes/IconScene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// Pixels that differ by more than a rounding step in some channel.
double DifferingShare(const Engine::Pixels& a, const Engine::Pixels& b) {
  // Counts pixels, not channels. Both pictures must have the same size, as b is indexed by a's
  // length, and must not be empty, as the count is divided by the number of pixels; the caller
  // asserts both first.
  std::size_t differing = 0;
  for (std::size_t i = 0; i + 3 < a.rgba.size(); i += 4)
    for (std::size_t c = 0; c < 4; ++c)
      if (std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > 16) {
        // One channel is enough: the break keeps a pixel that differs in several from being
        // counted again. A difference of 16 still passes and 17 counts.
        ++differing;
        break;
      }
  // Four bytes make a pixel. A 128 x 128 picture has 16384, so the caller's limit of 0.01 lets 163
  // of them differ.
  return double(differing) / double(a.rgba.size() / 4);
}

TEST(IconFiles, EveryKindAndBlueprintHasTheIconTheToolMakesNow) {
  const fs::path assets = fs::path(QUARRY_SOURCE_DIR) / "Assets";
  // The process id keeps test runs that overlap from sharing a folder.
  const fs::path made = fs::temp_directory_path() / ("icons-now-" + std::to_string(::getpid()));
  fs::remove_all(made);
  const std::string command = std::string("QUARRY_LOG_QUIET=1 SDL_AUDIODRIVER=dummy '") + QUARRY_EXE +
                              "' --icons --assets '" + assets.string() + "' --output '" + made.string() + "'";
  const int status = std::system(command.c_str());
  // Skips only if the tool failed before it made its output folder. A failure after that goes on
  // to the next line and fails the test.
  if (WEXITSTATUS(status) != 0 && !fs::exists(made)) GTEST_SKIP() << "no GL context off screen";
  ASSERT_EQ(WEXITSTATUS(status), 0);

  const auto kinds = Quarrystead::Scenes::LoadBlockKinds((assets / "blocks.json").string());
  ASSERT_TRUE(kinds.error.empty()) << kinds.error;
  std::set<std::string> expected;
  // The expected names come from the same data the game loads, so a new kind or blueprint needs an
  // icon without any change to this test.
  for (const auto& k : kinds.kinds) expected.insert(k.name + "_Icon.png");
  const auto isKind = [&](const std::string& n) { return Quarrystead::Scenes::FindKind(kinds.kinds, n) != nullptr; };
  for (const auto& b : Quarrystead::Scenes::LoadBlueprints((assets / "Blueprints").string(), "", isKind))
    expected.insert(Quarrystead::Scenes::BlueprintIconName(b.blueprint) + "_Icon.png");

  std::set<std::string> committed;
  for (const auto& e : fs::directory_iterator(assets / "Icons")) committed.insert(e.path().filename().string());
  // Compares whole sets, so a stray file or the icon of a removed kind fails just as a missing
  // icon does.
  EXPECT_EQ(committed, expected) << "run the 'icons' build target after adding a kind or blueprint";

  for (const std::string& name : expected) {
    SCOPED_TRACE(name);
    const Engine::Pixels now = Engine::ReadPng((made / name).string());
    const Engine::Pixels before = Engine::ReadPng((assets / "Icons" / name).string());
    // These four checks stop the test before DifferingShare could divide by zero or read past the
    // shorter picture.
    ASSERT_FALSE(now.empty());
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(now.width, before.width);
    ASSERT_EQ(now.height, before.height);
    EXPECT_LE(DifferingShare(now, before), 0.01) << "run the 'icons' build target";
  }
  fs::remove_all(made);
}

TEST(IconFiles, AMissingIconShowsTheKindsTextureWithOneWarning) {
  Engine::LogCapture log;
  Engine::TextureTable sprites;
  // This folder is only named, never created, so no icon can be found in it.
  const fs::path empty = fs::temp_directory_path() / ("no-icons-" + std::to_string(::getpid()));
  Quarrystead::Scenes::AssetFiles files(empty.string(), sprites);
  EXPECT_EQ(files.Icon("Stone", "stone"), "stone");
  // The same question again must give the same answer without a second warning, which the count
  // below checks.
  EXPECT_EQ(files.Icon("Stone", "stone"), "stone");
  EXPECT_EQ(log.Texts(Engine::LogLevel::Warning).size(), 1u);
  // The fallback must not register anything under the icon's own name.
  EXPECT_FALSE(sprites.Find("icon_Stone"));
}

TEST(IconFiles, ASavedBlueprintGetsItsPictureBesideItsFile) {
  // The last argument 0 leaves a driver already set in the environment as it is.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  Engine::Application::Settings settings;
  settings.offscreen = true;
  settings.audio = false;
  // The app's size differs from the 128 pixels expected of the picture, so the picture cannot
  // simply be a copy of the window's size.
  settings.width = settings.height = 64;
  auto app = Engine::Application::Create(settings);
  if (!app) GTEST_SKIP() << "no GL context off screen";
  Engine::Scene game{Engine::StandardServices};
  app->Attach(game);
  const fs::path assets = fs::path(QUARRY_SOURCE_DIR) / "Assets";
  const auto kinds = Quarrystead::Scenes::LoadBlockKinds((assets / "blocks.json").string());
  const Quarrystead::BuildSystem::Blueprint tower{"My Tower", {{"Stone", {0, 1, 0}}, {"Brick", {0, 2, 0}}}};
  const fs::path folder = fs::temp_directory_path() / ("saved-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  // The picture's name comes from this file's name without its extension: My_Tower.json gives
  // My_Tower_Icon.png in the same folder.
  const std::string file = (folder / "My_Tower.json").string();

  // Without an off-screen renderer the call returns false instead of failing harder, so a caller
  // can go on without a picture.
  EXPECT_FALSE(Quarrystead::Scenes::CaptureIconBeside(nullptr, assets.string(), kinds.kinds, tower, file));
  ASSERT_TRUE(Quarrystead::Scenes::CaptureIconBeside(game.render().offscreen, assets.string(), kinds.kinds, tower, file));
  const Engine::Pixels picture = Engine::ReadPng((folder / "My_Tower_Icon.png").string());
  ASSERT_EQ(picture.width, 128);
  // A corner is fully clear while the middle, where the tower stands, is fully opaque.
  EXPECT_EQ(picture.AtScreen(0, 0).a, 0);
  EXPECT_EQ(picture.AtScreen(64, 64).a, 255);
  // The game scene drew nothing of its own for it.
  EXPECT_FALSE(game.Find("CaptureCamera"));
  // The app was declared before the scene, so the scene is destroyed first. Detaching here ends
  // their link while both still exist.
  app->Detach();
  fs::remove_all(folder);
}

}  // namespace
