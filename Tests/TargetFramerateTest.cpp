// The frame-rate setting: after start the application aims at 60 frames a
// second with vertical sync off.
#include "Engine/Core/Scene.h"
#include "Engine/Platform/Application.h"
#include "Engine/Render/Camera.h"
#include "Scripts/TargetFramerate.h"
#include "Engine/World/StandardServices.h"

#include <gtest/gtest.h>

// Runs one frame of an off-screen application with a TargetFramerate component in its scene, then
// reads the frame rate and vertical sync back from the application. Without a GL context the test
// is skipped.
TEST(TargetFramerate, StartAimsAtSixtyFramesASecondWithoutVerticalSync) {
  Engine::Application::Settings s;
  s.offscreen = true;
  s.audio = false;
  // Starts switched on, so the check below can pass only if it was turned off.
  s.vsync = true;
  s.width = 96;
  s.height = 64;
  auto app = Engine::Application::Create(s);
  if (!app) GTEST_SKIP() << "no GL context off screen; needs libegl1 libegl-mesa0 libgl1-mesa-dri";
  Engine::Scene scene{Engine::StandardServices};
  app->Attach(scene);
  scene.CreateGameObject("Camera")->AddComponent<Engine::Camera>()->isMain = true;
  scene.CreateGameObject("Settings")->AddComponent<TargetFramerate>();
  app->RunFrame();
  EXPECT_EQ(app->targetFrameRate(), 60);
  EXPECT_FALSE(app->vsync());
  app->Detach();
}
