// The icon tool on OpenGL off screen: files named after their objects, a clear
// background around an opaque block, one object a frame, and a run that stops
// at a file it cannot write.
#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/Platform/Application.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Mesh.h"
#include "Engine/Render/MeshRenderer.h"
#include "Engine/Render/Pixels.h"
#include "Engine/World/StandardServices.h"
#include "Scripts/Demo/IconGenerator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace Engine;
namespace fs = std::filesystem;

namespace {

// Runs the icon tool frame by frame in a real scene that draws off screen, then reads back the PNG
// files it wrote. Subject makes hidden cubes, Tool hands them to an IconGenerator with an output
// folder, and stepping the scene lets the tool show, picture and hide them. The tests look at the
// files, the capture camera, the objects' active state and the log. The tool must get its fields
// before the first step, as its start-up happens there.
class IconCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Application::Settings s;
    s.offscreen = true;
    s.audio = false;
    s.vsync = false;
    s.width = 64;
    s.height = 64;
    app = Application::Create(s);
    // A skip here also keeps the test body from running, so tests can rely on the app being there.
    // TearDown still runs.
    if (!app) GTEST_SKIP() << "no GL context off screen; needs libegl1 libegl-mesa0 libgl1-mesa-dri";
    app->Attach(scene);
    folder = fs::temp_directory_path() / ("icons-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removed but not made again: the tool has to create it, except in tests that make it
    // themselves beforehand.
    fs::remove_all(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  // An inactive cube in front of the capture camera.
  Ref<GameObject> Subject(const std::string& name, vec4 colour) {
    auto go = scene.CreateGameObject(name);
    go->transform().SetPosition({0, 0, 5});
    go->transform().SetLocalScale(vec3(1.2f));
    auto look = go->AddComponent<MeshRenderer>();
    look->SetMesh(Mesh::Cube());
    // An unlit colour reaches the picture without shading, so tests can compare a pixel with the
    // colour they gave.
    auto m = std::make_shared<Material>(Shaders::kUnlitColor);
    m->SetColor(colour);
    look->SetSharedMaterial(m);
    // Starts hidden, so the object can be in a picture only if the tool shows it.
    go->SetActive(false);
    return go;
  }
  Ref<IconGenerator> Tool(std::vector<Ref<GameObject>> objects, const fs::path& out) {
    auto tool = scene.CreateGameObject("Icons")->AddComponent<IconGenerator>();
    tool->objectsToCapture = std::move(objects);
    tool->outputFolder = out.string();
    return tool;
  }
  void RunUntilDone(const Ref<IconGenerator>& tool, int maxFrames = 20) {
    // The frame limit turns a tool that never ends into a failed check instead of a hang. The loop
    // also stops if the tool itself has been destroyed.
    for (int i = 0; i < maxFrames && tool && !tool->finished() && !tool->failed(); ++i) scene.Step();
  }

  // Declared first, so it records from before the scene exists until after it is gone.
  LogCapture log;
  Scene scene{StandardServices};
  std::unique_ptr<Application> app;  // closes before the scene goes
  fs::path folder;
};

TEST_F(IconCapture, WritesOneTransparentPictureAnObjectAFrame) {
  auto stone = Subject("Stone", {0.5f, 0.5f, 0.5f, 1});
  auto brick = Subject("Brick", {0.8f, 0.2f, 0.1f, 1});
  auto tool = Tool({stone, nullptr, brick}, folder / "made" / "here");
  EXPECT_EQ(tool->iconWidth, 128);
  EXPECT_EQ(tool->iconHeight, 128);
  // Read from a fresh instance, because Tool has replaced the folder on the one in the scene.
  EXPECT_EQ(IconGenerator().outputFolder, "Assets/Icons");

  // Start-up makes the camera and the folder (with its parents); the first
  // object is shown and captured at the end of that frame.
  scene.Step();
  EXPECT_TRUE(scene.Find("CaptureCamera"));
  EXPECT_TRUE(fs::exists(folder / "made" / "here" / "Stone_Icon.png"));
  EXPECT_FALSE(fs::exists(folder / "made" / "here" / "Brick_Icon.png"));
  // The object is hidden again in the frame of its capture, so it cannot show up in the next
  // picture.
  EXPECT_FALSE(stone->activeSelf());
  EXPECT_TRUE(scene.Find("CaptureCamera"));
  // The empty entry is skipped: the next frame pictures the next object.
  scene.Step();
  EXPECT_TRUE(fs::exists(folder / "made" / "here" / "Brick_Icon.png"));
  RunUntilDone(tool);
  ASSERT_TRUE(tool->finished());
  EXPECT_FALSE(brick->activeSelf());
  // The camera is looked for only after one more frame, which gives its removal time to take
  // effect.
  scene.Step();
  EXPECT_FALSE(scene.Find("CaptureCamera"));
  EXPECT_EQ(log.Count("Icon capture complete: all icons are done."), 1);

  const Pixels p = ReadPng((folder / "made" / "here" / "Stone_Icon.png").string());
  ASSERT_EQ(p.width, 128);
  ASSERT_EQ(p.height, 128);
  EXPECT_EQ(p.AtScreen(1, 1).a, 0);
  EXPECT_EQ(p.AtScreen(126, 126).a, 0);
  EXPECT_EQ(p.AtScreen(64, 64).a, 255);
  // Half of 255 is 127.5; the tolerance accepts 120 to 136 for rounding.
  EXPECT_NEAR(p.AtScreen(64, 64).r, 128, 8);
}

TEST_F(IconCapture, TheLaterOfTwoObjectsWithOneNameWins) {
  // Both objects write Twin_Icon.png. A braced list is evaluated from left to right, so red is
  // made and listed first and green second.
  auto tool = Tool({Subject("Twin", {1, 0, 0, 1}), Subject("Twin", {0, 1, 0, 1})}, folder);
  fs::create_directories(folder);
  std::ofstream(folder / "kept.txt") << "an existing folder is used as it is";
  RunUntilDone(tool);
  ASSERT_TRUE(tool->finished());
  const Color32 centre = ReadPng((folder / "Twin_Icon.png").string()).AtScreen(64, 64);
  // Mostly green with little red means that the second capture replaced the first.
  EXPECT_GT(centre.g, 200);
  EXPECT_LT(centre.r, 50);
  EXPECT_TRUE(fs::exists(folder / "kept.txt"));
}

TEST_F(IconCapture, AnEmptyListWritesNothingAndFinishesAtOnce) {
  auto tool = Tool({}, folder);
  scene.Step();
  EXPECT_TRUE(tool->finished());
  EXPECT_EQ(log.Count("Icon capture complete: all icons are done."), 1);
  scene.Step();
  EXPECT_FALSE(scene.Find("CaptureCamera"));
  // is_empty throws for a path that does not exist, so this also shows that the folder was made
  // although there was nothing to capture.
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(IconCapture, AFileThatCannotBeWrittenStopsTheRunAndKeepsTheCamera) {
  fs::create_directories(folder);
  std::ofstream(folder / "not-a-folder") << "a file where the folder should be";
  auto first = Subject("First", {1, 1, 1, 1});
  auto second = Subject("Second", {1, 1, 1, 1});
  // The output path leads to a regular file, so it can neither become a folder nor hold a picture.
  auto tool = Tool({first, second}, folder / "not-a-folder");
  RunUntilDone(tool);
  EXPECT_TRUE(tool->failed());
  EXPECT_FALSE(tool->finished());
  // An extra frame, so that a camera removed late would be noticed here.
  scene.Step();
  EXPECT_TRUE(scene.Find("CaptureCamera"));
  EXPECT_EQ(log.Count("Icon capture complete: all icons are done."), 0);
  EXPECT_FALSE(log.Texts(LogLevel::Error).empty());
  // The run stopped at the first object: the second was never shown.
  EXPECT_FALSE(second->activeSelf());
  EXPECT_FALSE(fs::exists(folder / "not-a-folder" / "Second_Icon.png"));
}

}  // namespace
