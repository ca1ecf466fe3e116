// ParticleSystemRenderer: draws the ParticleSystem on its object as
// camera-facing quads with a material, after the see-through meshes.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Core/EnabledList.h"
#include "Engine/Render/ParticleDraw.h"

#include <memory>

namespace Engine {

class Material;
class ParticleSystem;

class ParticleSystemRenderer : public Component, public ParticleSource {
 public:
  ~ParticleSystemRenderer() override;

  // The material shared with other renderers; null draws nothing. A fresh
  // renderer gets a shared soft white one (unlit, see-through).
  const std::shared_ptr<Material>& sharedMaterial() const { return material_; }
  void SetSharedMaterial(std::shared_ptr<Material> material);
  // This renderer's own copy of the material, made on first use.
  const std::shared_ptr<Material>& material();
  // Quads narrower than this, in world units, are not drawn.
  float minParticleSize = 0.0f;

  // The unlit see-through material fresh renderers start with.
  static const std::shared_ptr<Material>& DefaultMaterial();

  // ParticleSource
  const Material* particleMaterial() const override { return material_.get(); }
  void AppendParticleQuads(std::vector<ParticleQuad>& out) const override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Unlist();
  std::shared_ptr<Material> material_;
  bool ownMaterial_ = false;
  EnabledList<ParticleSource>* listedIn_ = nullptr;
};

}  // namespace Engine
