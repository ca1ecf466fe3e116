// The particle renderer: lists itself with its scene while live and hands the
// renderer one quad per particle of the system beside it.
#include "Engine/Effects/ParticleSystemRenderer.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Scene.h"
#include "Engine/Effects/ParticleSystem.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Pixels.h"
#include "Engine/Render/RenderWorld.h"
#include "Engine/Render/Texture.h"

#include <algorithm>
#include <cmath>

namespace Engine {

// Feeds the scene's renderer with quads for the particles of the system on the same object.
// Enabling enrolls the component in the render world's particleSources, and listedIn_ is what
// Unlist uses to leave again on disable, destroy or destruction. AppendParticleQuads reads the
// system's current particles and keeps no copy of them. The material begins as one shared default
// and is swapped for a private clone when material() is first called.
const std::shared_ptr<Material>& ParticleSystemRenderer::DefaultMaterial() {
  // Built on the first call and then shared, so a change made to it shows on every renderer still
  // using it.
  static const std::shared_ptr<Material> m = [] {
    // A soft round spot: opaque in the middle, fading to nothing at the rim.
    constexpr int kSize = 32;
    Pixels spot(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        // Samples pixel centres on a -1 to 1 square: x = 0 gives -0.96875.
        const float dx = (x + 0.5f) / kSize * 2.0f - 1.0f, dy = (y + 0.5f) / kSize * 2.0f - 1.0f;
        const float a = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
        std::uint8_t* px = &spot.rgba[(static_cast<std::size_t>(y) * kSize + x) * 4];
        px[0] = px[1] = px[2] = 255;
        // The power below 1 lifts the mid-tones: halfway out, a is 0.5 and alpha becomes 157
        // instead of 128.
        px[3] = static_cast<std::uint8_t>(std::lround(std::pow(a, 0.7f) * 255.0f));
      }
    auto texture = Texture::FromPixels(std::move(spot), FilterMode::Bilinear);
    texture->repeat = false;
    auto material = std::make_shared<Material>(Shaders::kUnlitTransparent, "Default-Particle");
    material->SetMainTexture(std::move(texture));
    return material;
  }();
  return m;
}

ParticleSystemRenderer::~ParticleSystemRenderer() { Unlist(); }

void ParticleSystemRenderer::Awake() { material_ = DefaultMaterial(); }

void ParticleSystemRenderer::OnEnable() {
  scene().render().particleSources.Enroll(*this, listedIn_);
}
void ParticleSystemRenderer::OnDisable() { Unlist(); }
void ParticleSystemRenderer::OnDestroy() { Unlist(); }

void ParticleSystemRenderer::Unlist() { EnabledList<ParticleSource>::Leave(*this, listedIn_); }

void ParticleSystemRenderer::SetSharedMaterial(std::shared_ptr<Material> material) {
  material_ = std::move(material);
  // Makes the next material() call clone the new material rather than hand out the shared one for
  // editing.
  ownMaterial_ = false;
}

const std::shared_ptr<Material>& ParticleSystemRenderer::material() {
  if (!ownMaterial_ && material_) {
    auto copy = material_->Clone();
    copy->SetName(material_->name() + " (Instance)");
    material_ = std::move(copy);
    ownMaterial_ = true;
  }
  return material_;
}

void ParticleSystemRenderer::AppendParticleQuads(std::vector<ParticleQuad>& out) const {
  auto system = GetComponent<ParticleSystem>();
  if (!system || !system->enabled()) return;
  // Local particles grow with the object's scale.
  float scale = 1.0f;
  if (system->main.simulationSpace == ParticleSimulationSpace::Local) {
    // A quad has one size, so the largest axis decides; abs keeps mirrored objects from giving
    // negative sizes.
    const vec3 s = glm::abs(transform().lossyScale());
    scale = std::max({s.x, s.y, s.z});
  }
  for (const Particle& p : system->particles()) {
    const float size = system->SizeOf(p) * scale;
    if (size <= 0.0f || size < minParticleSize) continue;
    out.push_back({system->WorldPosition(p), size, system->ColorOf(p)});
  }
}

}  // namespace Engine
