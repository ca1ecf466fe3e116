// The building tool: aiming, outline and tap placement; hold-to-break with its
// progress bar; and the hand-back of broken blocks.
#include "Scripts/BuildSystem/BuildManager.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Random.h"
#include "Engine/Core/Scene.h"
#include "Engine/Input/Input.h"
#include "Engine/Physics/CharacterController.h"
#include "Engine/Physics/Collider.h"
#include "Engine/Physics/Layers.h"
#include "Engine/Render/Camera.h"
#include "Engine/UI/EventSystem.h"
#include "Engine/UI/RectTransformUtility.h"
#include "Scripts/BuildSystem/Block.h"

#include <algorithm>
#include <cmath>

namespace Quarrystead::BuildSystem {

using Engine::GameObject;
using Engine::Ref;
using Engine::vec2;
using Engine::vec3;
namespace Math = Engine::Math;

// Shared by the whole program, and each manager's Awake overwrites it, so after a scene change it
// refers to whichever manager woke last.
Ref<BuildManager> BuildManager::Instance;

void BuildManager::Awake() { Instance = Self<BuildManager>(); }


float BuildManager::Now() const { return static_cast<float>(time().time); }

void BuildManager::SetBlockPrefab(const BlockData& blockData) { blockPrefab = blockData.blockPrefab; }

// ================================================================ placement

void BuildManager::HandleRaycastHit(const Engine::RaycastHit& aimed) {
  const vec3 hitPoint = aimed.point;
  // Every hit starts by removing the old outline, so at most the newly aimed spot is marked, and a
  // target that does not qualify leaves none.
  ClearPreviousOutline();
  GameObject& target = aimed.collider->gameObject();
  if (target.CompareTag("Block")) {
    // A block that does not qualify is never treated as ground.
    auto block = target.GetComponent<Block>();
    if (block && block->canBuild && block->enabled()) HandleBlockRaycastHit(aimed);
  } else if (target.CompareTag("Plane")) {
    HandlePlaneRaycastHit(hitPoint);
  }
}

void BuildManager::HandlePlaneRaycastHit(vec3 hitPoint) {
  const vec3 snapped = Math::SnapToGrid(hitPoint);
  ShowOutline(snapped);
  // A block on the ground is centred one unit above the rounded ground point. A hit at (2.3, 0,
  // 4.8) is outlined at (2, 0, 5) and gives the cell (2, 1, 5).
  lastValidPlacementPosition = snapped + vec3(0, 1, 0);
}

void BuildManager::HandleBlockRaycastHit(const Engine::RaycastHit& aimed) {
  GameObject& target = aimed.collider->gameObject();
  // Aiming at another block restarts the hold timer; the same block keeps it.
  if (!blockBeingBroken || !blockBeingBroken.Is(&target)) {
    // HandleTouchInput clears blockBeingBroken when a touch begins, so the first aiming step of
    // each touch lands here. The held time that HandleTouchEnd measures therefore counts from the
    // latest change of aimed block, not always from the first contact.
    blockBeingBroken = target.Self();
    touchStartTime = Now();
  }
  const vec3 cell = GetPositionBasedOnFace(target, aimed.normal);
  // The outline marks the aimed block itself, while the cell kept for placing is the one beside
  // the face that was hit.
  ShowOutline(target.transform().position());
  lastValidPlacementPosition = cell;
  Engine::Log::Info("Block clicked: {}", target.name());
}

vec3 BuildManager::GetPositionBasedOnFace(GameObject& block, vec3 hitNormal) const {
  return Math::SnapToGrid(block.transform().position() + hitNormal * blockHeight);
}

void BuildManager::ShowOutline(vec3 position) {
  if (!outlinePrefab || !blockPrefab) return;
  scene().Instantiate(*outlinePrefab, position, Math::kIdentity);
}

void BuildManager::ClearPreviousOutline() {
  // Outlines are found by tag rather than remembered, so anything else in the scene tagged
  // "Outline" would be destroyed as well.
  for (auto& outline : scene().FindGameObjectsWithTag("Outline")) scene().Destroy(*outline);
}

void BuildManager::TryPlaceBlock(vec3 position) {
  if (!CanPlaceBlockAt(position)) {
    Engine::Log::Warning("Block cannot be placed at {}. There's already a block nearby.",
                         Math::Format(position, 2));
    return;
  }
  if (PlayerBodyOccupies(Math::SnapToGrid(position))) {
    Engine::Log::Warning("Block cannot be placed at {}. The player is standing there.",
                         Math::Format(position, 2));
    return;
  }
  if (blockPrefab) PlaceBlock(position);
}

bool BuildManager::PlayerBodyOccupies(vec3 cell) const {
  // Without a camera, or without an active character controller on it or its parents, there is no
  // body to test and the cell counts as free of the player.
  if (!playerCamera) return false;
  auto body = playerCamera->GetComponentInParent<Engine::CharacterController>();
  if (!body || !body->isActiveAndEnabled()) return false;
  // The capsule is the points within `radius` of its upright axis segment; it
  // reaches into the cell when that segment comes closer than `radius` to the
  // cell's box. A capsule merely touching a face (standing beside the cell) does not.
  const vec3 centre = body->transform().position() + body->center();
  const float r = body->radius();
  // Half the length of the straight part of the capsule: height 2 and radius 0.5 give 1 - 0.5 =
  // 0.5. The clamp turns a capsule shorter than its own diameter into a sphere instead of giving a
  // negative length.
  const float half = std::max(body->height() * 0.5f - r, 0.0f);
  const vec3 lo = cell - vec3(0.5f), hi = cell + vec3(0.5f);
  // The gap between the capsule's axis and the box along x, zero when the axis is inside the box's
  // range. For a box from 1.5 to 2.5 and an axis at 1.2 it is 0.3.
  const float dx = std::max({lo.x - centre.x, 0.0f, centre.x - hi.x});
  const float dz = std::max({lo.z - centre.z, 0.0f, centre.z - hi.z});
  const float dy = std::max({lo.y - (centre.y + half), 0.0f, (centre.y - half) - hi.y});
  // Slack that lets a body stand flush against the cell. With radius 0.5 and a gap of exactly 0.5,
  // the test compares 0.25 with 0.49 squared, 0.2401, and the cell stays free despite rounding
  // errors.
  constexpr float kTouching = 0.01f;
  return dx * dx + dy * dy + dz * dz < (r - kTouching) * (r - kTouching);
}

bool BuildManager::CanPlaceBlockAt(vec3 position) const {
  // Half a unit around the rounded cell covers that cell alone, as a block in the next cell is a
  // whole unit away. The search covers the placed list, not other objects in the scene.
  return !placedBlocks.FirstWithin(Math::SnapToGrid(position), 0.5f);
}

void BuildManager::PlaceBlock(vec3 position) {
  const Engine::TemplateRef prefab = blockPrefab;
  const float yaw = Math::ToEuler(prefab->rotation).y + rotationOffset.y;
  auto created = scene().Instantiate(*prefab, position, Math::Euler(0, yaw, 0));
  AlignBlockWithPlayer(*created);
  auto block = created->GetComponent<Block>();
  // Linking comes before the block joins the placed list, so the neighbour search runs over the
  // blocks that were there before it. A block that does not qualify gets no links but is still
  // listed, which keeps its cell occupied.
  if (block && block->canBuild && block->enabled()) AddNeighbors(block);
  placedBlocks.Add(created);
  if (block) block->CreateBuildSound();
}

void BuildManager::AlignBlockWithPlayer(GameObject& newBlock) {
  if (!playerCamera) return;
  const vec3 d = playerCamera->transform().position() - newBlock.transform().position();
  float bearing = 0.0f;
  if (glm::length(d) > 0.00001f) bearing = glm::degrees(std::atan2(d.x, d.z));
  // The bearing to the player is rounded to a quarter turn so the block stays square to the grid:
  // 50 degrees gives 90, -130 gives -90. Exact halves go to the even quarter, so 45 gives 0 and
  // 135 gives 180.
  const float quarter = Math::RoundHalfEven(bearing / 90.0f) * 90.0f;
  const float yaw = newBlock.transform().eulerAngles().y;
  newBlock.transform().SetRotation(Math::Euler(0, yaw + quarter + rotationOffset.y, 0));
}

void BuildManager::AddNeighbors(const Ref<Block>& newBlock) {
  const vec3 origin = newBlock->transform().position();
  for (const vec3& dir : Block::directions) {
    auto other = placedBlocks.FirstWithin(origin + dir, 0.5f);
    if (!other) continue;
    auto neighbour = other->GetComponent<Block>();
    if (!neighbour || neighbour.Get() == newBlock.Get()) continue;
    // Links are kept on both blocks, and RemoveNeighbors relies on that when it takes them apart.
    newBlock->AddNeighbor(neighbour);
    neighbour->AddNeighbor(newBlock);
  }
}

// ================================================================ touches

void BuildManager::Update() {
  // Touches are handled before breaking, so a block aimed at in this frame already counts for the
  // breaking step, and one released in this frame no longer does.
  if (scene().input().touchCount() > 0) HandleTouchInput();
  if (blockBeingBroken)
    HandleBlockBreaking();
  else
    HideProgressBar();
}

void BuildManager::HandleTouchInput() {
  const Engine::Touch touch = scene().input().GetTouch(0);
  // A finger over a control belongs to the interface; nothing of its touch, its end included,
  // reaches the aiming code.
  if (scene().events().IsPointerOverGameObject(touch.fingerId)) return;
  switch (touch.phase) {
    case Engine::TouchPhase::Began:
      touchStartTime = Now();
      touchStartPos = touch.position;
      // Forgetting the previous block makes the next aiming step restart the hold timer even when
      // the finger lands on the same block again.
      blockBeingBroken = nullptr;
      InitializeProgressBar(touch.position);
      break;
    case Engine::TouchPhase::Moved:
    case Engine::TouchPhase::Stationary:
      HandleRaycastAndBlockBreaking(touch.position);
      break;
    case Engine::TouchPhase::Ended:
      HandleTouchEnd(touch.position);
      break;
    case Engine::TouchPhase::Canceled:
      break;
  }
}

bool BuildManager::CastAimRay(vec2 touchPosition) {
  // `hit` is shared by aiming and by IsTouchOnBlock, so each cast clears it first and a miss
  // cannot leave an earlier target in it.
  hit = {};
  auto camera = Engine::Camera::Main(scene());
  if (!camera) return false;
  const Engine::Ray ray = camera->ScreenPointToRay(touchPosition);
  return scene().physics().Raycast(ray.origin, ray.direction, &hit, maxPlacementDistance,
                                   placementLayer);
}

void BuildManager::HandleRaycastAndBlockBreaking(vec2 touchPosition) {
  if (CastAimRay(touchPosition)) {
    // BuildPrefab keeps its ghost blocks on this layer, so they are neither built against nor
    // broken with this tool until they are handed over.
    if (hit.collider->gameObject().layer() == Engine::NameToLayer("Build")) {
      Engine::Log::Info("Cannot place block on this object.");
      return;
    }
    // Beyond 50 pixels from where the touch began the aim is frozen, unless a
    // block has been destroyed since the last touch ended.
    if (glm::distance(touchPosition, touchStartPos) <= TapDistanceThreshold || blockBreaking)
      HandleRaycastHit(hit);
  }
  if (blockBeingBroken) {
    // The breaking step later this frame recomputes the progress and shows the bar again.
    breakProgress = 0.0f;
    HideProgressBar();
  }
}

void BuildManager::HandleTouchEnd(vec2 touchPosition) {
  const float held = Now() - touchStartTime;
  // HandleBlockBreaking normally breaks the block during the hold. This covers a hold that reaches
  // a full second in the very frame the finger lifts, since the touch is handled first.
  if (blockBeingBroken && held >= BreakHoldThreshold) BreakAimedBlock();
  const vec3 cell = lastValidPlacementPosition;
  // A tap and a break exclude each other, as the held time cannot be both at most 0.2 and at least
  // 1 second. A zero cell means that nothing was aimed at, so a tap without a valid aim places
  // nothing.
  if (held <= QuickTapThreshold &&
      glm::distance(touchPosition, touchStartPos) <= TapDistanceThreshold &&
      glm::dot(cell, cell) >= 1e-10f)
    TryPlaceBlock(cell);
  ClearPreviousOutline();
  blockBeingBroken = nullptr;
  breakProgress = 0.0f;
  lastValidPlacementPosition = vec3(0.0f);
  HideProgressBar();
  blockBreaking = false;
}

void BuildManager::BreakAimedBlock() {
  // A copy of the reference keeps both calls below on the same object, even if blockBeingBroken
  // changes while the block breaks.
  auto held = blockBeingBroken;
  if (auto block = held->GetComponent<Block>()) block->BreakBlock(false);
  RemoveNeighbors(held);
}

void BuildManager::HandleBlockBreaking() {
  // A touch cancelled, or lifted over a control, skips the end handling and
  // leaves a block aimed with no finger down: with no touch, the hold ends.
  if (scene().input().touchCount() == 0) {
    blockBeingBroken = nullptr;
    breakProgress = 0.0f;
    HideProgressBar();
    return;
  }
  // Progress is simply the seconds held, capped at 1, because the hold lasts one second.
  // HandleTouchEnd compares against BreakHoldThreshold instead, so a new hold time has to be
  // changed in both places.
  breakProgress = std::min(Now() - touchStartTime, 1.0f);
  if (progressBar && !progressBar->activeSelf() && breakProgress >= 0.15f)
    progressBar->SetActive(true);
  UpdateProgressBarUI();
  // The block is tested again because UpdateProgressBarUI may have dropped it when the finger slid
  // off.
  if (breakProgress >= 1.0f && blockBeingBroken) {
    BreakAimedBlock();
    // With the block forgotten, a finger that stays down starts a fresh hold on whatever it aims
    // at next, so one touch can break several blocks in turn.
    blockBeingBroken = nullptr;
  }
}

void BuildManager::UpdateProgressBarUI() {
  if (!progressBar || !blockBeingBroken) return;
  const vec2 position = scene().input().GetTouch(0).position;
  vec2 local;
  if (canvasRectTransform &&
      Engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(canvasRectTransform.Get(), position, local))
    progressBar->transform().SetLocalPosition(vec3(local, 0.0f));
  if (progressBarFill) progressBarFill->transform().SetLocalScale(vec3(breakProgress));
  IsTouchOnBlock(position);
}

void BuildManager::IsTouchOnBlock(vec2 touchPosition) {
  // Casts a fresh ray at the finger's current position. Anything other than the held block under
  // it, or nothing at all, abandons the hold and its progress.
  if (CastAimRay(touchPosition) && blockBeingBroken.Is(&hit.collider->gameObject())) return;
  blockBeingBroken = nullptr;
  breakProgress = 0.0f;
  HideProgressBar();
}

void BuildManager::InitializeProgressBar(vec2 touchPosition) {
  if (!progressBar || !canvasRectTransform) return;
  vec2 local;
  if (Engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(canvasRectTransform.Get(), touchPosition, local))
    progressBar->transform().SetLocalPosition(vec3(local, 0.0f));
}

void BuildManager::HideProgressBar() {
  // Update calls this in each frame without an aimed block, so an already hidden bar costs no
  // further work.
  if (!progressBar || !progressBar->activeSelf()) return;
  progressBar->SetActive(false);
  if (progressBarFill) progressBarFill->transform().SetLocalScale(vec3(0.0f));
}

void BuildManager::RemoveNeighbors(const Ref<GameObject>& target) {
  if (!target) return;
  auto block = target->GetComponent<Block>();
  if (!block) return;
  // The loop walks a copy, so it stays valid even if unlinking a neighbour changes this block's
  // own set.
  const NeighborSet neighbours = block->neighboringBlocks;
  for (const BlockRef& n : neighbours)
    if (n) n->RemoveNeighbor(block);
  block->neighboringBlocks.Clear();
}

// ================================================================ hand-back

void BuildManager::DestroyBlock(const Ref<GameObject>& block, bool destroyAfterTime) {
  if (!block) return;
  // Leaving the list first frees the cell at once, although the object itself may remain for up to
  // three more seconds.
  placedBlocks.Remove(block);
  Engine::Log::Info("Block destroyed!");
  // Set for every block handed back, whoever broke it. It lifts the distance limit on aiming in
  // HandleRaycastAndBlockBreaking until a touch ends through HandleTouchEnd.
  blockBreaking = true;
  auto b = block->GetComponent<Block>();
  if (destroyAfterTime) {
    const float delay = Engine::Random::Range(1.0f, 3.0f);
    if (b)
      b->DestroyBlock(delay);
    else
      scene().Destroy(*block, delay);
    Engine::Log::Info("{}", delay);
  } else if (b) {
    b->DestroyBlock(0.0f);
  } else {
    scene().Destroy(*block);
  }
}

}  // namespace Quarrystead::BuildSystem
