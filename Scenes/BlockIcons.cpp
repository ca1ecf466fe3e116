// A three-quarter view of one block under a sun, on a transparent background.
#include "Scenes/BlockIcons.h"

#include "Engine/Core/Scene.h"
#include "Engine/Platform/Application.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/GlRenderer.h"
#include "Engine/Render/Light.h"
#include "Engine/Render/RenderTexture.h"
#include "Engine/Render/Texture.h"
#include "Engine/Render/TextureTable.h"
#include "Engine/World/StandardServices.h"

namespace Quarrystead::Scenes {

using Engine::vec3;

// Builds a throwaway scene, renders it once into an off-screen target, reads the pixels back and
// registers them as a texture. Each failure returns before Register, so false leaves `sprites` as
// it was.
bool RenderBlockIcon(Engine::TextureTable& sprites, const Engine::Template& block,
                     const std::string& spriteName, int size) {
  Engine::Application* app = Engine::Application::Current();
  if (app == nullptr) return false;
  // A scene of its own, so nothing of the game's world shows in the picture.
  Engine::Scene studio{Engine::StandardServices};
  studio.Instantiate(block, vec3(0.0f), Engine::Math::kIdentity);
  auto sun = studio.CreateGameObject("Sun");
  sun->transform().SetRotation(Engine::Math::Euler(50, -35, 0));
  sun->AddComponent<Engine::Light>();
  auto eye = studio.CreateGameObject("IconCamera");
  const vec3 from(-2.2f, 1.9f, -2.2f);
  // The block stands at the origin, so looking along -from aims straight at it from about 3.65
  // units away. A unit cube's corners lie 0.87 from its centre, about 14 degrees off the axis,
  // which fits inside the 15 degrees that half of the 30 degree view gives.
  eye->transform().SetPositionAndRotation(from, Engine::Math::LookRotation(-from));
  auto camera = eye->AddComponent<Engine::Camera>();
  camera->fieldOfView = 30.0f;
  camera->clearFlags = Engine::CameraClearFlags::SolidColor;
  // Zero alpha leaves the pixels around the block see-through in the sprite.
  camera->backgroundColor = {0, 0, 0, 0};
  camera->SetTargetSize(size, size);

  Engine::RenderTexture target(size, size);
  auto& renderer = app->renderer();
  if (!renderer.Render(studio, &target, camera.Get())) return false;
  auto picture = renderer.ReadPixels(&target);
  if (picture.empty()) return false;
  auto texture = Engine::Texture::FromPixels(std::move(picture), Engine::FilterMode::Bilinear);
  if (!texture) return false;
  sprites.Register(spriteName, texture);
  return true;
}

}  // namespace Quarrystead::Scenes
