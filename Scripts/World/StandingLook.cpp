// Joining and leaving the world mesh.
#include "Scripts/World/StandingLook.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Scene.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Mesh.h"
#include "Engine/Render/MeshRenderer.h"
#include "Scripts/BuildSystem/Block.h"
#include "Scripts/World/WorldMesh.h"

#include <cmath>

namespace Quarrystead::World {

namespace {

// The cell and quarter-turn rotation of a unit cube at `m`, if it is one.
bool GridPose(const Engine::mat4& m, glm::ivec3& cell, glm::mat3& rotation) {
  constexpr float kSlack = 1e-3f;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) {
      const float v = m[c][r], whole = std::round(v);
      if (std::abs(v - whole) > kSlack) return false;
      rotation[c][r] = whole;
    }
  if (glm::determinant(rotation) < 0.5f) return false;  // mirrored or not a rotation
  for (int c = 0; c < 3; ++c)
    if (glm::length(rotation[c]) != 1.0f) return false;
  for (int r = 0; r < 3; ++r) {
    const float whole = std::round(m[3][r]);
    if (std::abs(m[3][r] - whole) > kSlack) return false;
    cell[r] = int(whole);
  }
  return true;
}

}  // namespace

void StandingLook::Awake() {
  renderer_ = GetComponent<Engine::MeshRenderer>();
  block_ = GetComponent<BuildSystem::Block>();
  ListenToTransform();
  // Non-owning: both live on this object, and the hook is cleared when this goes.
  StandingLook* self = this;
  if (renderer_)
    renderer_->onLookChanged = [self] {
      if (self->applying_) return;
      self->drawsItself_ = true;
      self->Leave();
    };
  // Likewise: OnDestroy takes the listener off a block that is still there.
  if (block_) breakListener_ = block_->breakEvents.AddListener([self](Engine::vec3) { self->Leave(); });
}

void StandingLook::OnEnable() { Join(); }
void StandingLook::OnDisable() { Leave(); }

void StandingLook::OnDestroy() {
  Leave();
  if (renderer_) renderer_->onLookChanged = nullptr;
  if (block_) block_->breakEvents.RemoveListener(breakListener_);
}


void StandingLook::OnTransformChanged() {
  // A moved block takes its new cell (or draws itself off the grid).
  Leave();
  if (isActiveAndEnabled()) Join();
}

void StandingLook::Join() {
  if (joined_ || drawsItself_ || !world || !world->IsAlive() || &world->scene() != &scene()) return;
  if (!renderer_ || !renderer_->enabled() || renderer_->hasOwnMaterial() || !renderer_->sharedMaterial() ||
      renderer_->mesh() != Engine::Mesh::Cube())
    return;
  if (!block_ || !block_->canBuild || block_->isBroken()) return;
  BlockLook look;
  if (!GridPose(transform().localToWorldMatrix(), cell_, look.rotation)) return;
  look.material = renderer_->sharedMaterial();
  look.seeThrough = look.material->isTransparent();
  if (!world->Add(Self<StandingLook>(), cell_, look)) return;
  joined_ = true;
  seeThrough_ = look.seeThrough;
}

void StandingLook::Leave() {
  if (!joined_) return;
  joined_ = false;
  if (world && world->IsAlive()) world->Remove(cell_);
  if (!renderer_) return;
  applying_ = true;
  // Only a renderer drawing the shared cube joins: a see-through block gets it back.
  if (seeThrough_ && renderer_->mesh() != Engine::Mesh::Cube()) renderer_->SetMesh(Engine::Mesh::Cube());
  applying_ = false;
  if (hidOwnRenderer_) renderer_->SetEnabled(true);
  hidOwnRenderer_ = false;
}

void StandingLook::DrawnByChunk() {
  if (!joined_ || seeThrough_ || !renderer_ || !renderer_->enabled()) return;
  hidOwnRenderer_ = true;
  renderer_->SetEnabled(false);
}

void StandingLook::ShowFaces(std::uint8_t mask) {
  if (!joined_ || !seeThrough_ || !renderer_) return;
  const auto& mesh = mask == 0x3F ? Engine::Mesh::Cube() : WorldMesh::CubeFaces(mask);
  if (renderer_->mesh() == mesh) return;
  applying_ = true;
  renderer_->SetMesh(mesh);
  applying_ = false;
}

}  // namespace Quarrystead::World
