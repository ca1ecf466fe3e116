// MeshRenderer membership in its scene's batches, and the batches' bookkeeping.
#include "Engine/Render/MeshRenderer.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Mesh.h"
#include "Engine/Render/RenderWorld.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Engine {

namespace {
// Groups live renderers into batches keyed by mesh and material, each batch holding members,
// matrices and spheres in parallel arrays. A renderer enters through Join and RenderWorld::Add,
// rewrites its own slot through Moved when its transform changes, and goes out through Leave and
// RenderWorld::Remove. Its batch_ and index_ name that slot, and a null batch_ means it is in no
// batch. Changing the mesh or material therefore takes three steps: leave, swap the pointer, join
// again.
std::uint64_t gBatchSerial = 1;
}  // namespace

// ---- RenderBatch ----

void RenderBatch::MarkDirty(std::size_t index) {
  // The dirty range is half open and only grows until ClearDirty: marking 2 and then 5 gives 2 to
  // 6, which also covers the untouched slots between.
  ++version;
  dirtyLo = std::min(dirtyLo, index);
  dirtyHi = std::max(dirtyHi, index + 1);
}

// The matrix columns carry the scale of each axis, and the largest one stretches the radius. A
// unit cube has half-diagonal 0.866, so a scale of (1, 2, 1) gives a radius of about 1.73.
vec4 RenderBatch::Sphere(const mat4& m, vec3 localCenter, vec3 localExtents) {
  const vec3 c = vec3(m * vec4(localCenter, 1.0f));
  const float scale2 = std::max({glm::dot(vec3(m[0]), vec3(m[0])), glm::dot(vec3(m[1]), vec3(m[1])),
                                 glm::dot(vec3(m[2]), vec3(m[2]))});
  return vec4(c, glm::length(localExtents) * std::sqrt(scale2));
}

void RenderBatch::ClearDirty() {
  rangeBase = version;
  // The largest value and 0 form an empty range, so the next MarkDirty sets both ends from its own
  // index.
  dirtyLo = std::numeric_limits<std::size_t>::max();
  dirtyHi = 0;
}

// ---- RenderWorld ----

void RenderWorld::Add(MeshRenderer& r) {
  // Raw pointers serve as the key because the batch holds shared ownership of both objects, so
  // neither address can be reused while the entry exists.
  const auto key = std::make_pair(r.mesh_.get(), r.material_.get());
  auto& slot = byKey_[key];
  if (!slot) {
    slot = std::make_unique<RenderBatch>();
    slot->serial = gBatchSerial++;
    slot->mesh = r.mesh_;
    slot->material = r.material_;
    order_.push_back(slot.get());
  }
  RenderBatch& b = *slot;
  r.batch_ = &b;
  r.index_ = static_cast<std::uint32_t>(b.members.size());
  b.members.push_back(&r);
  b.matrices.push_back(r.transform().localToWorldMatrix());
  const Bounds& local = b.mesh->bounds();
  b.spheres.push_back(RenderBatch::Sphere(b.matrices.back(), local.center, local.extents));
  b.MarkDirty(r.index_);
  ++renderers_;
}

// The renderer must be in a batch, which Leave checks before calling.
void RenderWorld::Remove(MeshRenderer& r) {
  RenderBatch& b = *r.batch_;
  const std::size_t i = r.index_, last = b.members.size() - 1;
  // Swap the last member into the hole: one matrix changes, nothing shifts.
  if (i != last) {
    b.members[i] = b.members[last];
    b.matrices[i] = b.matrices[last];
    b.spheres[i] = b.spheres[last];
    // The moved member must learn its new slot, or its next Moved or Remove would touch the wrong
    // one.
    b.members[i]->index_ = static_cast<std::uint32_t>(i);
    b.MarkDirty(i);
  } else {
    // No remaining slot changed, but the member count did, so the version rises without widening
    // the dirty range.
    ++b.version;
  }
  b.members.pop_back();
  b.matrices.pop_back();
  b.spheres.pop_back();
  r.batch_ = nullptr;
  --renderers_;
  if (b.members.empty()) {
    // The map owns the batch, so the pointer has to go from order_ first; after the next line b no
    // longer exists.
    std::erase(order_, &b);
    byKey_.erase(std::make_pair(b.mesh.get(), b.material.get()));
  }
}

void RenderWorld::Moved(MeshRenderer& r) {
  RenderBatch& b = *r.batch_;
  b.matrices[r.index_] = r.transform().localToWorldMatrix();
  const Bounds& local = b.mesh->bounds();
  b.spheres[r.index_] = RenderBatch::Sphere(b.matrices[r.index_], local.center, local.extents);
  b.MarkDirty(r.index_);
}

// ---- MeshRenderer ----

MeshRenderer::~MeshRenderer() { Leave(); }

void MeshRenderer::Awake() { ListenToTransform(); }
void MeshRenderer::OnEnable() {
  live_ = true;
  Join();
}
void MeshRenderer::OnDisable() {
  // With live_ cleared, a later SetMesh or SetSharedMaterial stores its value without putting the
  // disabled renderer back into a batch.
  live_ = false;
  Leave();
}
void MeshRenderer::OnDestroy() {
  live_ = false;
  Leave();
}

void MeshRenderer::OnTransformChanged() {
  if (batch_ != nullptr) scene().render().Moved(*this);
}

void MeshRenderer::Join() {
  // Mesh, material and enabling may come in any order: each of them calls Join, and the one that
  // completes the set adds the renderer.
  if (batch_ != nullptr || !mesh_ || !material_ || !live_) return;
  scene().render().Add(*this);
}

void MeshRenderer::Leave() {
  if (batch_ != nullptr) scene().render().Remove(*this);
}

void MeshRenderer::SetMesh(std::shared_ptr<Mesh> mesh) {
  // Without leaving first, batch_ would still be set and Join would return early, keeping the
  // renderer in the batch of the old mesh.
  Leave();
  mesh_ = std::move(mesh);
  Join();
  LookChanged();
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> material) {
  Leave();
  material_ = std::move(material);
  ownMaterial_ = false;
  Join();
  LookChanged();
}

namespace {

// Every look hook ever set, in order; a renderer keeps its hook's place + 1.
std::vector<MeshRenderer::LookHook>& LookHooks() {
  static std::vector<MeshRenderer::LookHook> hooks;
  return hooks;
}

}  // namespace

// Hooks are never removed from the table, so stored places stay valid. The first hook gets place 1
// and the last possible one 255, the most a byte holds; when the table is full the renderer keeps
// the hook it had.
void MeshRenderer::SetLookHook(LookHook hook) {
  if (hook == nullptr) {
    lookHook_ = 0;
    return;
  }
  auto& hooks = LookHooks();
  auto it = std::find(hooks.begin(), hooks.end(), hook);
  if (it == hooks.end()) {
    if (hooks.size() >= 255) {
      Log::Error("[render] more than 255 distinct look hooks; this one is not set");
      return;
    }
    it = hooks.insert(hooks.end(), hook);
  }
  lookHook_ = static_cast<std::uint8_t>(it - hooks.begin() + 1);
}

MeshRenderer::LookHook MeshRenderer::lookHook() const {
  return lookHook_ == 0 ? nullptr : LookHooks()[lookHook_ - 1u];
}

void MeshRenderer::LookChanged() {
  if (lookHook_ != 0) LookHooks()[lookHook_ - 1u](*this);
}

// The private copy is a different key, so making it moves the renderer into another batch and runs
// the look hook. Later calls return the same copy until SetSharedMaterial clears ownMaterial_.
const std::shared_ptr<Material>& MeshRenderer::material() {
  if (!ownMaterial_ && material_) {
    auto copy = material_->Clone();
    copy->SetName(material_->name() + " (Instance)");
    Leave();
    material_ = std::move(copy);
    ownMaterial_ = true;
    Join();
    LookChanged();
  }
  return material_;
}

Bounds MeshRenderer::bounds() const {
  if (!mesh_) return {};
  const Bounds& local = mesh_->bounds();
  const mat4 m = transform().localToWorldMatrix();
  // The box around the transformed box: extents through the absolute matrix.
  const vec3 c = vec3(m * vec4(local.center, 1.0f));
  // Absolute values make every axis add to the size: a unit cube turned 45 degrees about y gets x
  // and z extents of 0.5 * 0.707 + 0.5 * 0.707, about 0.707.
  const glm::mat3 a(glm::abs(vec3(m[0])), glm::abs(vec3(m[1])), glm::abs(vec3(m[2])));
  return {c, a * local.extents};
}

}  // namespace Engine
