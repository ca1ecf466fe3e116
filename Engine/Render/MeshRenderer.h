// MeshRenderer: draws a mesh with a material at its object's pose. While enabled
// and active it stands in its scene's RenderWorld, grouped with every other
// renderer of the same mesh and material so they draw as one instanced batch.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Math/Bounds.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Engine {

class Material;
class Mesh;
struct RenderBatch;
class RenderWorld;

class MeshRenderer final : public Component {
 public:
  ~MeshRenderer() override;

  const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
  void SetMesh(std::shared_ptr<Mesh> mesh);

  // The material this renderer shares with others: a change to it shows on all.
  const std::shared_ptr<Material>& sharedMaterial() const { return material_; }
  // Uses `material` as given (shared); drops any private copy.
  void SetSharedMaterial(std::shared_ptr<Material> material);
  // This renderer's own material: on the first call a copy of the shared one is
  // made and used from then on, so changes to it show on this renderer only.
  // Null when there is no material to copy.
  const std::shared_ptr<Material>& material();
  bool hasOwnMaterial() const { return ownMaterial_; }

  // World-space box around the mesh at the object's pose; empty without a mesh.
  Bounds bounds() const;

  // Called after the mesh or material is replaced, or a private material is
  // made (something that draws this renderer's look elsewhere follows it). A
  // plain function, told which renderer: it finds whatever it needs from there.
  // Null for none.
  using LookHook = void (*)(MeshRenderer& renderer);
  void SetLookHook(LookHook hook);
  LookHook lookHook() const;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnTransformChanged() override;

 private:
  friend class RenderWorld;
  void Join();
  void Leave();
  void LookChanged();

  // The small fields first: they fill the word the component's flags leave over.
  bool ownMaterial_ : 1 = false;
  // Between OnEnable and OnDisable (a renderer set up while its object is still
  // being built joins once it is enabled).
  bool live_ : 1 = false;
  // The look hook's place in the table of hooks ever set (they are few
  // functions), 0 for none: a byte here, not a pointer in every renderer.
  std::uint8_t lookHook_ = 0;
  std::uint32_t index_ = 0;  // in its batch
  std::shared_ptr<Mesh> mesh_;
  std::shared_ptr<Material> material_;
  // Its batch in the scene's render world while it draws.
  RenderBatch* batch_ = nullptr;
};

}  // namespace Engine
