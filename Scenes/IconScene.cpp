// Subjects for the icon tool: plain drawn cubes (no block behaviour, no
// physics), so picturing a building does not start its blocks.
#include "Scenes/IconScene.h"

#include "Engine/Core/Log.h"
#include "Engine/Render/Light.h"
#include "Engine/Render/RenderWorld.h"
#include "Engine/World/StandardServices.h"
#include "Engine/Render/Texture.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Mesh.h"
#include "Engine/Render/MeshRenderer.h"
#include "Scenes/BlockKindsBuilder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

namespace Quarrystead::Scenes {

using Engine::vec3;

namespace {

// How far in front of the camera the subjects stand (well inside its clip range).
constexpr float kSubjectDistance = 10.0f;
// The largest extent a subject may take of the view's two units.
constexpr float kFill = 1.7f;

// Turned 45 degrees about its own up, then tipped toward the camera, so the
// top and two sides show.
Engine::quat ThreeQuarterTurn() {
  return Engine::Math::AngleAxis(-30.0f, Engine::Math::kRight) * Engine::Math::AngleAxis(45.0f, Engine::Math::kUp);
}

// A kind's own look; see-through kinds drawn opaque (their clear texels cut
// out), since a blended pane leaves nothing on a clear background.
std::shared_ptr<Engine::Material> IconMaterial(AssetFiles& files, const BlockKindData& k) {
  if (!k.transparent) return BlockKindMaterial(files, k);
  return files.Material(k.texture, Engine::Shaders::kLit, Engine::vec4(Engine::vec3(k.color), 1.0f));
}

// The sun of the three-quarter view.
void AddSun(Engine::Scene& scene) {
  auto sun = scene.CreateGameObject("Sun");
  sun->transform().SetRotation(Engine::Math::Euler(50.0f, -35.0f, 0.0f));
  sun->AddComponent<Engine::Light>();
}

Engine::Ref<IconGenerator> AddTool(Engine::Scene& scene, std::vector<Engine::Ref<Engine::GameObject>> subjects,
                                   const std::string& outputFolder, int iconSize) {
  auto tool = scene.CreateGameObject("IconGenerator")->AddComponent<IconGenerator>();
  tool->objectsToCapture = std::move(subjects);
  tool->outputFolder = outputFolder;
  tool->iconWidth = tool->iconHeight = iconSize;
  return tool;
}

}  // namespace

std::string BlueprintIconName(const BuildSystem::Blueprint& blueprint) {
  return BuildSystem::BlueprintFileName(blueprint.name);
}

std::string IconPath(const std::string& assets, const std::string& name) {
  return assets + "/Icons/" + name + "_Icon.png";
}

bool LoadIconSprite(Engine::TextureTable& sprites, const std::string& path, const std::string& sprite) {
  std::error_code missing;
  if (!std::filesystem::exists(path, missing)) {
    Engine::Log::Warning("[assets] no icon file {}: a texture is shown instead", path);
    return false;
  }
  auto icon = Engine::Texture::LoadPng(path, Engine::FilterMode::Bilinear);
  if (!icon) return false;  // the reader said why
  sprites.Register(sprite, icon);
  return true;
}

Engine::Ref<Engine::GameObject> MakeIconSubject(Engine::Scene& scene, AssetFiles& files,
                                                const std::vector<BlockKindData>& kinds,
                                                const std::vector<BuildSystem::BlueprintBlock>& blocks,
                                                const std::string& name) {
  auto root = scene.CreateGameObject(name);
  root->transform().SetPositionAndRotation(vec3(0.0f, 0.0f, kSubjectDistance), ThreeQuarterTurn());
  if (blocks.empty()) {
    root->SetActive(false);
    return root;
  }
  glm::ivec3 lo = blocks.front().cell, hi = lo;
  for (const auto& b : blocks) {
    lo = glm::min(lo, b.cell);
    hi = glm::max(hi, b.cell);
  }
  // Every corner of the cells' box lies within half its diagonal of the centre,
  // whichever way it is turned, so the diagonal fits the view.
  const vec3 centre = (vec3(lo) + vec3(hi)) * 0.5f;
  const float diagonal = glm::length(vec3(hi - lo) + vec3(1.0f));
  root->transform().SetLocalScale(vec3(kFill / diagonal));
  std::map<const BlockKindData*, std::shared_ptr<Engine::Material>> looks;  // one per kind: drawn together
  for (const auto& b : blocks) {
    const BlockKindData* kind = FindKind(kinds, b.kind);
    if (kind == nullptr) continue;
    auto& material = looks[kind];
    if (!material) material = IconMaterial(files, *kind);
    auto cube = scene.CreateGameObject(b.kind, &root->transform());
    cube->transform().SetLocalPosition(vec3(b.cell) - centre);
    cube->transform().SetLocalRotation(Engine::Math::Euler(0.0f, kind->yaw, 0.0f));
    auto look = cube->AddComponent<Engine::MeshRenderer>();
    look->SetMesh(Engine::Mesh::Cube());
    look->SetSharedMaterial(material);
  }
  root->SetActive(false);
  return root;
}

IconSceneParts BuildIconScene(Engine::Scene& scene, AssetFiles& files, const std::vector<BlockKindData>& kinds,
                              const std::vector<BuildSystem::Blueprint>& blueprints,
                              const std::string& outputFolder, int iconSize) {
  IconSceneParts parts;
  AddSun(scene);
  for (const BlockKindData& k : kinds)
    parts.subjects.push_back(MakeIconSubject(scene, files, kinds, {{k.name, glm::ivec3(0)}}, k.name));
  for (const auto& b : blueprints)
    parts.subjects.push_back(MakeIconSubject(scene, files, kinds, b.blocks, BlueprintIconName(b)));
  parts.generator = AddTool(scene, parts.subjects, outputFolder, iconSize);
  return parts;
}

bool CaptureIconBeside(Engine::Renderer* renderer, const std::string& assets, const std::vector<BlockKindData>& kinds,
                       const BuildSystem::Blueprint& blueprint, const std::string& blueprintFile) {
  if (renderer == nullptr) return false;
  Engine::Scene studio{Engine::StandardServices};
  studio.render().offscreen = renderer;
  AssetFiles files{assets, studio.textures()};
  const std::filesystem::path file(blueprintFile);
  AddSun(studio);
  auto subject = MakeIconSubject(studio, files, kinds, blueprint.blocks, file.stem().string());
  auto tool = AddTool(studio, {subject}, file.parent_path().string(), 128);
  // Start-up and the one capture, then the camera's removal.
  for (int i = 0; i < 4 && !tool->finished() && !tool->failed(); ++i) studio.Step();
  return tool->finished();
}

}  // namespace Quarrystead::Scenes
