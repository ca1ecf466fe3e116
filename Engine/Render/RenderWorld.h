// RenderWorld: what a scene draws, owned by the scene (Scene::render): its mesh
// renderers grouped into batches of one mesh and one material, each keeping its
// instances' matrices ready for upload, so a frame over many standing objects
// costs almost nothing until one changes; its enabled cameras, lights and
// particle sources; and the overlay the user-interface layer hands it.
#pragma once

#include "Engine/Core/EnabledList.h"
#include "Engine/Math/Math.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Engine {

class Camera;
class Light;
class Material;
class Mesh;
class MeshRenderer;
class OverlaySource;
class ParticleSource;
class Renderer;

struct RenderBatch {
  std::uint64_t serial = 0;  // never reused (GPU buffers key on it)
  std::shared_ptr<Mesh> mesh;
  std::shared_ptr<Material> material;
  std::vector<MeshRenderer*> members;
  std::vector<mat4> matrices;  // one per member, same order
  // Per member: a world sphere around its mesh (centre, radius), for culling.
  std::vector<vec4> spheres;
  // The box around every sphere, as of version `boundsVersion` (see Renderer).
  vec3 boundsMin{0.0f}, boundsMax{0.0f};
  std::uint64_t boundsVersion = 0;

  // Bumped whenever a matrix changes or a member joins or leaves.
  std::uint64_t version = 1;
  // The matrices changed since version `rangeBase` all lie in [dirtyLo, dirtyHi):
  // a copy that is at `rangeBase` needs only that range.
  std::uint64_t rangeBase = 1;
  std::size_t dirtyLo = std::numeric_limits<std::size_t>::max();
  std::size_t dirtyHi = 0;

  void MarkDirty(std::size_t index);
  // A sphere around a box of mesh space placed by `model`.
  static vec4 Sphere(const mat4& model, vec3 localCenter, vec3 localExtents);
  // Called once every copy has caught up (after a frame is drawn).
  void ClearDirty();
};

class RenderWorld {
 public:
  RenderWorld() = default;
  RenderWorld(const RenderWorld&) = delete;
  RenderWorld& operator=(const RenderWorld&) = delete;

  // Batches in the order they were made.
  const std::vector<RenderBatch*>& batches() const { return order_; }
  std::size_t rendererCount() const { return renderers_; }

  EnabledList<Camera> cameras;
  EnabledList<Light> lights;
  EnabledList<ParticleSource> particleSources;
  // Drawn over the world after everything else (the canvases); null: nothing.
  OverlaySource* overlay = nullptr;
  // What draws this world's cameras into render textures (the GL renderer of
  // an attached application); null: nothing can.
  Renderer* offscreen = nullptr;

 private:
  friend class MeshRenderer;
  void Add(MeshRenderer& r);
  void Remove(MeshRenderer& r);
  void Moved(MeshRenderer& r);

  std::map<std::pair<const Mesh*, const Material*>, std::unique_ptr<RenderBatch>> byKey_;
  std::vector<RenderBatch*> order_;
  std::size_t renderers_ = 0;
};

}  // namespace Engine
