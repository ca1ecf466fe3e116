// Particles on OpenGL off screen: a quad in the particle's colour where it
// stands, hidden where an opaque block stands in front of it, and added onto
// the picture with the additive shader.
#include "Engine/Core/Scene.h"
#include "Engine/Effects/ParticleSystem.h"
#include "Engine/Effects/ParticleSystemRenderer.h"
#include "Engine/Input/Input.h"
#include "Engine/Platform/Application.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Mesh.h"
#include "Engine/Render/MeshRenderer.h"
#include "Engine/Render/Texture.h"
#include "Engine/World/StandardServices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace Engine;

namespace {

constexpr int kWidth = 160, kHeight = 120;

std::string Show(Color32 c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

TEST(ParticleGl, AParticleDrawsAsAFacingSquareBehindTheBlocksInFrontOfIt) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  Scene scene{StandardServices};
  Application::Settings s;
  s.offscreen = true;
  s.audio = false;
  s.vsync = false;
  s.width = kWidth;
  s.height = kHeight;
  std::unique_ptr<Application> app = Application::Create(s);
  if (!app) GTEST_SKIP() << "no GL context off screen; needs libegl1 libegl-mesa0 libgl1-mesa-dri";
  app->Attach(scene);
  auto eye = scene.CreateGameObject("Camera");
  eye->transform().SetPosition({0, 0, -3});
  eye->AddComponent<Camera>()->isMain = true;

  // A red square 3 units wide, 5 units ahead: about 31 pixels either side of the centre.
  auto burst = scene.CreateGameObject("Burst");
  burst->transform().SetPosition({0, 0, 2});
  auto ps = burst->AddComponent<ParticleSystem>();
  ps->emission.enabled = false;
  ps->shape.enabled = false;
  ps->main.startSpeed = 0.0f;
  ps->main.startSize = 3.0f;
  auto flat = std::make_shared<Material>(Shaders::kUnlitTransparent, "Flat");
  flat->SetColor({1, 0, 0, 1});
  flat->SetMainTexture(Texture::White());
  burst->AddComponent<ParticleSystemRenderer>()->SetSharedMaterial(flat);
  ps->Emit(1);
  // A blue block in front of its middle: about 17 pixels either side.
  auto block = scene.CreateGameObject("Block");
  auto r = block->AddComponent<MeshRenderer>();
  r->SetMesh(Mesh::Cube());
  auto blue = std::make_shared<Material>(Shaders::kUnlitColor);
  blue->SetColor({0, 0, 1, 1});
  r->SetSharedMaterial(blue);

  Pixels p = app->Capture();
  ASSERT_EQ(p.width, kWidth);
  const Color32 middle = p.AtScreen(kWidth / 2, kHeight / 2);
  const Color32 beside = p.AtScreen(kWidth / 2 + 24, kHeight / 2 + 24);
  const Color32 outside = p.AtScreen(kWidth / 2 + 40, kHeight / 2);
  EXPECT_TRUE(middle.b > 200 && middle.r < 40) << Show(middle) << " should be the block";
  EXPECT_TRUE(beside.r > 200 && beside.g < 40 && beside.b < 40) << Show(beside) << " should be the particle";
  EXPECT_FALSE(outside.r > 200 && outside.g < 40) << Show(outside) << " should be the sky";

  // Added onto the sky instead of laid over it: red rises, green and blue stay the sky's.
  flat->SetShader(Shaders::kParticleAdditive);
  const Color32 added = app->Capture().AtScreen(kWidth / 2 + 24, kHeight / 2 + 24);
  burst->GetComponent<ParticleSystemRenderer>()->SetEnabled(false);
  const Color32 sky = app->Capture().AtScreen(kWidth / 2 + 24, kHeight / 2 + 24);
  EXPECT_EQ(added.r, 255) << Show(added) << " over " << Show(sky);
  EXPECT_NEAR(added.g, sky.g, 2) << Show(added) << " over " << Show(sky);
  EXPECT_NEAR(added.b, sky.b, 2) << Show(added) << " over " << Show(sky);
  app.reset();
}

}  // namespace
