// The building manager and its on-screen parts, with the values the game plays with.
#include "Scenes/BuildingBuilder.h"

#include "Scenes/HudParts.h"

#include "Engine/Physics/Layers.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Mesh.h"
#include "Engine/Render/MeshRenderer.h"
#include "Engine/UI/Image.h"

namespace Quarrystead::Scenes {

using Engine::vec2;
using Engine::vec3;

namespace {

// A wire cube a little larger than a block, tagged "Outline".
Engine::TemplateRef OutlineTemplate(bool look) {
  auto outline = std::make_shared<Engine::Template>();
  outline->name = "Outline";
  // A cell is 1 unit high (blockHeight below), so at 1.04 the wire stands 0.02 outside each face
  // of a unit block and its lines do not lie in the block's own surfaces.
  outline->scale = vec3(1.04f);
  std::shared_ptr<Engine::Material> wire;
  if (look) {
    wire = std::make_shared<Engine::Material>(Engine::Shaders::kUnlitColor, "Outline");
    wire->SetColor({0.08f, 0.08f, 0.1f, 1.0f});
  }
  // The lambda holds its own share of the material, which therefore lives as long as the template;
  // outlines built from it share that one material, so recolouring it recolours them all.
  outline->build = [wire](Engine::GameObject& o) {
    o.SetTag("Outline");
    // Without a look the object keeps its tag and can still be found by it; it only gets no
    // renderer.
    if (!wire) return;
    auto r = o.AddComponent<Engine::MeshRenderer>();
    r->SetMesh(Engine::Mesh::WireCube());
    r->SetSharedMaterial(wire);
  };
  return outline;
}

// The hold-to-break bar: a dark frame with a fill that grows from its centre.
void MakeProgressBar(Engine::Scene& scene, BuildingParts& parts) {
  parts.canvas = HudCanvas(scene, "Canvas");
  auto bar = Engine::RectTransform::Create(scene, "ProgressBar", parts.canvas->rectTransform().Get());
  bar->Set(vec2(0.5f), vec2(0.5f), vec2(0.5f), vec2(110, 14));
  auto frame = bar->gameObject().AddComponent<Engine::Image>();
  frame->color = {0.05f, 0.05f, 0.06f, 0.75f};
  frame->raycastTarget = false;
  auto fill = Engine::RectTransform::Create(scene, "ProgressBarFill", bar.Get());
  // The fill is 104 by 8 inside a frame of 110 by 14, which leaves a border of 3 on each side.
  fill->Set(vec2(0.5f), vec2(0.5f), vec2(0.5f), vec2(104, 8));
  auto fillImage = fill->gameObject().AddComponent<Engine::Image>();
  fillImage->color = {0.98f, 0.78f, 0.22f, 1.0f};
  fillImage->raycastTarget = false;
  // The fill starts at zero scale; with its pivot at 0.5, a rising scale widens it equally to both
  // sides.
  fill->transform().SetLocalScale(vec3(0.0f));
  bar->gameObject().SetActive(false);
  parts.progressBar = bar;
  parts.progressBarFill = fill;
}

}  // namespace

BuildingParts BuildBuilding(Engine::Scene& scene, const Engine::Ref<Engine::Camera>& eye,
                            const BuildingOptions& options) {
  BuildingParts parts;
  auto m = scene.CreateGameObject("BuildManager")->AddComponent<BuildSystem::BuildManager>();
  parts.manager = m;
  // Each name is ORed into the mask, so the layers add to one another. The default names leave out
  // "Build", the layer of the ghost and its outline.
  for (const std::string& layer : options.placementLayers)
    m->placementLayer |= Engine::LayerMask::GetMask({layer});
  m->maxPlacementDistance = options.maxPlacementDistance;
  m->blockHeight = 1.0f;
  if (eye) m->playerCamera = eye->gameObject().Self();
  m->outlinePrefab = OutlineTemplate(options.outlineLook);
  // Without a bar the canvas and both bar handles stay empty, so a caller has to test them before
  // use, as BuildGameScene does with the canvas.
  if (options.progressBar) {
    MakeProgressBar(scene, parts);
    m->progressBar = parts.progressBar->gameObject().Self();
    m->progressBarFill = parts.progressBarFill->gameObject().Self();
    m->canvasRectTransform = parts.canvas->rectTransform();
  }
  return parts;
}

}  // namespace Quarrystead::Scenes
