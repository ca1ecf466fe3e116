// The component of every block: its neighbour and structure sets, the start-up
// neighbour search, breaking into a loose body, the deferred support test that
// makes unsupported structures collapse, and the block's timed removal.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Core/Event.h"
#include "Engine/Math/Math.h"
#include "Engine/Physics/Collider.h"
#include "Engine/Physics/Rigidbody.h"
#include "Scripts/BuildSystem/BlockGraph.h"
#include "Scripts/SoundObject.h"
#include "Scripts/World/StandingLook.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Quarrystead::World {
class WorldMesh;
}

namespace Quarrystead::BuildSystem {

// What every block of a kind shares: one copy for thousands of blocks.
struct BlockKindShared {
  // The kind's break effect, told before the block's own breakEvents.
  Engine::Event<Engine::vec3> breakEvents;
  // Draws the kind's standing blocks from chunk meshes; none: each block draws itself.
  Engine::Ref<World::WorldMesh> worldMesh;
};

class Block final : public Engine::Component {
 public:
  Block();
  ~Block() override;

  // The flags first, together in one word.
  bool isTransparent = false;
  // Set while the block stands in an unfinished blueprint; it cannot break then.
  bool IsBuilt = false;
  // The block is standing; cleared for good when it breaks.
  bool canBuild = true;

 private:
  // Run-time state.
  bool kill : 1 = false;
  bool checkConditionsPending : 1 = false;
  bool isCheckBlocksInFrame : 1 = false;
  bool neighborsChecked : 1 = false;
  World::StandingLook look_;

 public:
  SoundObjectRef buildSound;
  SoundObjectRef breakSound;

 private:
  BlockRecordRef record_;  // before the neighbour set, which lives in it

 public:
  // Kept in the block's graph record, where walks still read it once the block is gone.
  NeighborLinks neighboringBlocks;
  StructureSlot allBlocksInStructure;
  // What the block graph keeps of this block; a holder keeps it (not the
  // block) after the block is gone. Holders must not outlive the scene.
  const BlockRecordRef& record() const { return record_; }

  // ---- links ----
  // Records `block` as a neighbour of this block only, then recomputes structures.
  void AddNeighbor(const BlockRef& block);
  // Forgets `block` as a neighbour of this block only, then recomputes structures.
  void RemoveNeighbor(const BlockRef& block);
  bool HasNeighbors() const { return !neighboringBlocks.empty(); }
  // A new set of every block reachable from this one along recorded links.
  StructureSet GetAllBlocksInStructure();
  // Records the structure set if there is none yet.
  void FindAllBlocksInStructure();
  // Removes the block's object after `time` seconds of game time.
  void DestroyBlock(float time);

  // ---- breaking and support ----
  void BreakBlock(bool destroyAfterTime);
  // Asks every block of the recorded structure for one support test next frame.
  void CheckAllNeighbors();
  // Asks this block for one deferred support test.
  void CheckBlocks();
  // True when the block counts as supported.
  bool CheckBlockConditions();
  // True when the ground plane lies right under the block.
  bool IsTouchingPlane();
  void CreateBuildSound();
  void CreateBreakSound();

  // Told at every break, with the block where it stood (effects hang on this).
  Engine::Event<Engine::vec3> breakEvents;
  // What the block's kind shares with its other blocks (may be none).
  std::shared_ptr<const BlockKindShared> kind;

  // The block's place in the world mesh (for the world mesh).
  World::StandingLook& standingLook() { return look_; }

  // Read-only views of the run-time state, for tools and tests.
  bool isBroken() const { return kill; }
  bool isCheckPending() const { return checkConditionsPending; }

  // Face directions in world axes, in search order.
  static const std::array<Engine::vec3, 6> directions;

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnTransformChanged() override;

 private:
  void FindNeighbors();
  // The record of the block on a ray's hit, if it is one (only reads).
  static const void* RecordOfHit(const Engine::Collider& hit);
  void UpdateAllBlocksInStructure();
  void RemoveBlockFromNeighbors();
  void RemoveBlockFromStructure();
  // The loose-body half of a break, shared by BreakBlock and a failed test.
  void Loosen(bool destroyAfterTime);
  void HandOverForRemoval(bool destroyAfterTime);
  void CreateSoundFrom(const SoundObjectRef& record);
  bool StructureHasSupport();
  bool Supports();
  SupportKey CurrentSupportKey();
  // The record, joined to the scene's graph.
  BlockRecord& Record();
  BlockGraph& Graph() { return *Record().graph; }

  Engine::Routine InitializeBlockStructure();
  Engine::Routine DestroyAfterDelay(float delay);
  Engine::Routine DelayedCheckBlockConditions();
  // A support test asked of this block: false when it refuses (asked already
  // in this frame or still pending, or broken).
  bool TakeTestRequest();
  // The test itself, in the frame after it was asked.
  void RunSupportTest();
  // A block asked for a test by a break, with its object's activation epoch
  // then: its test runs while the block would still own a routine of its own.
  struct AskedTest {
    BlockRef block;
    unsigned epoch;
    bool Holds() const;
  };
  static Engine::Routine RunSupportTests(std::vector<AskedTest> asked);
  Engine::Routine ClearFrameMarkNextFrame();

  // The block's body once it has started (none before, as when it has none).
  Engine::Rigidbody* Body() const;

  // The last ground-ray answer, made at the first ray (only support tests
  // cast it, and most blocks never have one).
  struct PlaneProbe {
    std::uint64_t geometry = 0;
    std::uint64_t tags = 0;
    Engine::vec3 origin{0.0f};
    bool touching = false;
  };
  std::unique_ptr<PlaneProbe> planeProbe_;
};

}  // namespace Quarrystead::BuildSystem
