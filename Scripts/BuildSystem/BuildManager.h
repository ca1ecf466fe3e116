// The player's building tool, one per game scene, reachable through Instance.
// The first touch aims through the main camera: a quick tap places the chosen
// block on the aimed cell, holding a finger on a block for a second breaks it
// while a progress bar fills under the finger. Every break of the game hands
// its block back here for removal.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Core/Template.h"
#include "Engine/Physics/PhysicsWorld.h"
#include "Engine/UI/RectTransform.h"
#include "Scripts/BuildSystem/BlockData.h"
#include "Scripts/BuildSystem/PlacedBlockList.h"

namespace Quarrystead::BuildSystem {

class Block;

class BuildManager : public Engine::Component {
 public:
  // The manager created last; never cleared.
  static Engine::Ref<BuildManager> Instance;

  // Block Settings
  int placementLayer = 0;  // layer mask of what the aiming ray can hit
  float maxPlacementDistance = 10.0f;
  float blockHeight = 0.5f;
  Engine::vec3 rotationOffset{0.0f};  // only y is used
  // Camera Settings
  Engine::Ref<Engine::GameObject> playerCamera;
  // Outline Settings
  Engine::TemplateRef outlinePrefab;  // copies must carry the tag "Outline"
  // Progress Settings
  Engine::Ref<Engine::GameObject> progressBar;
  Engine::Ref<Engine::GameObject> progressBarFill;
  Engine::Ref<Engine::RectTransform> canvasRectTransform;

  static constexpr float QuickTapThreshold = 0.2f;
  static constexpr float BreakHoldThreshold = 1.0f;
  static constexpr float TapDistanceThreshold = 50.0f;

  void SetBlockPrefab(const BlockData& blockData);
  void ResetBlockPrefab() { blockPrefab = nullptr; }
  // Places the chosen block at a cell if the cell is free, as a tap there
  // would (the console's `place` goes through here too). A cell the player's
  // body reaches into is refused too: a block there would shove the player aside.
  void TryPlaceBlock(Engine::vec3 position);
  // Unlinks a block from its neighbours on both sides.
  void RemoveNeighbors(const Engine::Ref<Engine::GameObject>& block);

  // Takes a broken block back: drops it from the placed list and starts its
  // removal, next frame or after 1 to 3 seconds.
  void DestroyBlock(const Engine::Ref<Engine::GameObject>& block, bool destroyAfterTime);

  // Read-only views for tools and tests.
  const PlacedBlockList& PlacedBlocks() const { return placedBlocks; }
  bool isBlockBreaking() const { return blockBreaking; }
  const Engine::TemplateRef& currentBlockPrefab() const { return blockPrefab; }
  Engine::vec3 tapCell() const { return lastValidPlacementPosition; }
  const Engine::Ref<Engine::GameObject>& aimedBlock() const { return blockBeingBroken; }
  float progress() const { return breakProgress; }
  // Records a block placed by other means (tools, tests) as if placed here.
  void AddPlacedBlock(const Engine::Ref<Engine::GameObject>& block) { placedBlocks.Add(block); }

 protected:
  void Awake() override;
  void Update() override;

 private:
  // Tests and benchmarks drive single steps through this.
  friend struct BuildManagerAccess;

  // ---- placement ----
  void HandleRaycastHit(const Engine::RaycastHit& aimed);
  void HandleBlockRaycastHit(const Engine::RaycastHit& aimed);
  void HandlePlaneRaycastHit(Engine::vec3 hitPoint);
  Engine::vec3 GetPositionBasedOnFace(Engine::GameObject& block, Engine::vec3 hitNormal) const;
  void ShowOutline(Engine::vec3 position);
  void ClearPreviousOutline();
  bool CanPlaceBlockAt(Engine::vec3 position) const;
  bool PlayerBodyOccupies(Engine::vec3 cell) const;
  void PlaceBlock(Engine::vec3 position);
  void AlignBlockWithPlayer(Engine::GameObject& newBlock);
  void AddNeighbors(const Engine::Ref<Block>& newBlock);

  // ---- touches and breaking ----
  void HandleTouchInput();
  void HandleRaycastAndBlockBreaking(Engine::vec2 touchPosition);
  void HandleTouchEnd(Engine::vec2 touchPosition);
  void HandleBlockBreaking();
  void UpdateProgressBarUI();
  void IsTouchOnBlock(Engine::vec2 touchPosition);
  void InitializeProgressBar(Engine::vec2 touchPosition);
  void HideProgressBar();
  bool CastAimRay(Engine::vec2 touchPosition);
  void BreakAimedBlock();
  float Now() const;

  Engine::TemplateRef blockPrefab;
  Engine::RaycastHit hit;
  PlacedBlockList placedBlocks;
  float touchStartTime = 0.0f;
  Engine::Ref<Engine::GameObject> blockBeingBroken;
  float breakProgress = 0.0f;
  bool blockBreaking = false;
  Engine::vec3 lastValidPlacementPosition{0.0f};
  Engine::vec2 touchStartPos{0.0f};
};

}  // namespace Quarrystead::BuildSystem
