// Block graph, breaking and collapse.
//
// Walk order: a neighbour set is walked in the order its members were linked,
// a structure set in the order its blocks were made, so the support tests of
// one collapse wave are requested, and resume, in that order.
#include "Scripts/BuildSystem/Block.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Random.h"
#include "Engine/Core/Scene.h"
#include "Engine/Physics/Collider.h"
#include "Engine/Physics/PhysicsWorld.h"
#include "Scripts/BuildSystem/BuildManager.h"
#include "Scripts/BuildSystem/NeighborSearches.h"
#include "Scripts/CreateSound.h"

namespace Quarrystead::BuildSystem {

using Engine::vec3;

const std::array<vec3, 6> Block::directions = {
    vec3(0, 0, 1), vec3(0, 0, -1), vec3(-1, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, -1, 0)};

// ---------------------------------------------------------------- record

Block::Block()
    : record_(new BlockRecord(BlockRef(this, lifeline()))), neighboringBlocks(*record_) {}

Block::~Block() {
  // Recorded sets may still name the block: the graph keeps its record for them.
  allBlocksInStructure.Clear();
  if (BlockGraph* graph = record_->graph) graph->Bury(std::move(record_));
}

BlockRecord& Block::Record() {
  if (record_->graph == nullptr) BlockGraph::Of(scene()).Join(*record_);
  return *record_;
}

// ---------------------------------------------------------------- start-up

void Block::Awake() {
  // Its search at start may then be one of a burst worked out together.
  NeighborSearches::Of(scene()).Expect(transform().position(), time().frameCount);
  if (look_.Awake(*this)) ListenToTransform();
}

void Block::Start() {
  StartRoutine(InitializeBlockStructure());
}

Engine::Routine Block::InitializeBlockStructure() {
  FindNeighbors();
  // Every block started in this frame finds its neighbours before any records.
  co_await Engine::NextFrame{};
  FindAllBlocksInStructure();
}

void Block::OnEnable() {
  // A block switched off kept its frame's mark; its first frame back clears it.
  if (isCheckBlocksInFrame) StartRoutine(ClearFrameMarkNextFrame());
  look_.Join(*this);
}

void Block::OnDisable() { look_.Leave(*this); }

void Block::OnTransformChanged() { look_.Moved(*this); }

Engine::Routine Block::ClearFrameMarkNextFrame() {
  co_await Engine::NextFrame{};
  isCheckBlocksInFrame = false;
}

const void* Block::RecordOfHit(const Engine::Collider& hit) {
  const Block* b = hit.gameObject().FindComponent<Block>();
  return b != nullptr ? b->record_.get() : nullptr;
}

void Block::FindNeighbors() {
  if (!neighboringBlocks.empty() && neighborsChecked) return;
  auto& physics = scene().physics();
  NeighborSearches& searches = NeighborSearches::Of(scene());
  const int frame = time().frameCount;
  searches.PrepareExpected(physics, &RecordOfHit, frame);
  std::array<Engine::Collider*, 6> hits;
  physics.AxisRaycastColliders(transform().position(), directions, 1.0f, hits);
  // The hits' blocks' records: in a burst, read on the threads that prepared
  // the searches this frame, else read here.
  std::array<const void*, 6> records;
  if (!searches.ReadsHold(frame) || !physics.PreparedAxisRayReads(&RecordOfHit, records))
    for (std::size_t i = 0; i < hits.size(); ++i) records[i] = hits[i] ? RecordOfHit(*hits[i]) : nullptr;
  // A handle only for a block not linked yet (few are, after a placement).
  for (const void* r : records)
    if (r != nullptr && !neighboringBlocks.Contains(static_cast<const BlockRecord*>(r)))
      AddNeighbor(static_cast<const BlockRecord*>(r)->block);
  neighborsChecked = true;
}

// ---------------------------------------------------------------- links

void Block::AddNeighbor(const BlockRef& block) {
  if (!block) return;
  // Already linked (as most are when the search after a placement finds them):
  // both records joined the graph then, so nothing would change. Asked before
  // the other's record is read, which in a large world is a cache miss.
  if (neighboringBlocks.Contains(block->record_.get())) return;
  BlockRecord& self = Record();
  if (!Graph().Link(self, block->Record())) return;
  UpdateAllBlocksInStructure();
}

void Block::RemoveNeighbor(const BlockRef& block) {
  BlockGraph* graph = record_->graph;  // none while the block has never linked
  if (!block || graph == nullptr || !graph->Unlink(*record_, *block->record_)) return;
  UpdateAllBlocksInStructure();
}

StructureSet Block::GetAllBlocksInStructure() { return Graph().Walk(Record()); }

void Block::FindAllBlocksInStructure() {
  if (!allBlocksInStructure.empty()) return;
  Graph().Record(Record(), allBlocksInStructure);
}

void Block::UpdateAllBlocksInStructure() { Graph().Update(Record(), allBlocksInStructure); }

void Block::RemoveBlockFromNeighbors() {
  BlockGraph* graph = record_->graph;
  if (graph == nullptr) return;  // never linked: no neighbours
  for (const BlockRef& n : neighboringBlocks)
    if (n) graph->Unlink(*n->record_, *record_);
  graph->ClearLinks(*record_);
}

void Block::RemoveBlockFromStructure() {
  if (BlockGraph* graph = record_->graph) graph->LeaveOwnSet(*record_, allBlocksInStructure);
}

// ---------------------------------------------------------------- removal

void Block::DestroyBlock(float time) { StartRoutine(DestroyAfterDelay(time)); }

Engine::Routine Block::DestroyAfterDelay(float delay) {
  co_await Engine::WaitForSeconds{delay};
  scene().Destroy(gameObject());
}

void Block::OnDestroy() {
  look_.Leave(*this);
  // Nothing reads a destroyed block's structure set; letting it go frees the
  // records it names (the neighbour set stays in the record for walks that reach it).
  allBlocksInStructure.Clear();
}


// ---------------------------------------------------------------- breaking

void Block::BreakBlock(bool destroyAfterTime) {
  if (kill || IsBuilt) return;
  Loosen(destroyAfterTime);
  CheckAllNeighbors();
}

void Block::Loosen(bool destroyAfterTime) {
  canBuild = false;
  kill = true;
  Engine::Rigidbody* rb = Body();
  if (rb) rb->SetKinematic(false);
  // Three draws in this order: sideways x, upward y, sideways z.
  const float x = Engine::Random::Range(-1.0f, 1.0f);
  const float y = Engine::Random::Range(1.0f, 3.0f);
  const float z = Engine::Random::Range(-1.0f, 1.0f);
  if (rb) rb->AddForce(vec3(x, y, z), Engine::ForceMode::Impulse);
  if (!gameObject().IsAlive()) return;
  const vec3 at = transform().position();
  if (kind) kind->breakEvents.Invoke(at);
  // A broken block draws itself from now on.
  look_.Leave(*this);
  breakEvents.Invoke(at);
  HandOverForRemoval(destroyAfterTime);
  RemoveBlockFromNeighbors();
  RemoveBlockFromStructure();
  CreateBreakSound();
}

Engine::Rigidbody* Block::Body() const {
  return hasStarted() ? gameObject().FindComponent<Engine::Rigidbody>() : nullptr;
}

void Block::HandOverForRemoval(bool destroyAfterTime) {
  if (BuildManager::Instance) {
    BuildManager::Instance->DestroyBlock(gameObject().Self(), destroyAfterTime);
    return;
  }
  // Without a building manager the block still goes, on the same timing.
  Engine::Log::Warning("No BuildManager in the scene: block '{}' is removed directly.",
                       gameObject().name());
  DestroyBlock(destroyAfterTime ? Engine::Random::Range(1.0f, 3.0f) : 0.0f);
}

void Block::CheckAllNeighbors() {
  Engine::Log::Info("CheckAllNeighbors");
  // One routine runs the tests of every block asked here, in the order asked,
  // at the place among routines where each block's own would have run it, and
  // skips a block whose own routine would have stopped (destroyed, or its
  // object switched off). A break in a big structure asks thousands.
  std::vector<AskedTest> asked;
  const StructureSet members = allBlocksInStructure;
  members.ForEach([&](const BlockRef& b) {
    if (!b || !b->TakeTestRequest()) return;
    if (!b->IsAlive() || !b->gameObject().activeInHierarchy()) {
      b->StartRoutine(b->DelayedCheckBlockConditions());  // refused, as for any routine there
      return;
    }
    asked.push_back({b, b->gameObject().activationEpoch()});
  });
  if (!asked.empty()) scene().routines().StartForScene(RunSupportTests(std::move(asked)));
}

void Block::CheckBlocks() {
  if (TakeTestRequest()) StartRoutine(DelayedCheckBlockConditions());
}

bool Block::TakeTestRequest() {
  if (isCheckBlocksInFrame || checkConditionsPending || !canBuild) return false;
  checkConditionsPending = true;
  isCheckBlocksInFrame = true;
  return true;
}

Engine::Routine Block::DelayedCheckBlockConditions() {
  co_await Engine::NextFrame{};
  RunSupportTest();
  co_await Engine::EndOfFrame{};
  checkConditionsPending = false;
}

bool Block::AskedTest::Holds() const { return block && block->gameObject().activationEpoch() == epoch; }

Engine::Routine Block::RunSupportTests(std::vector<AskedTest> asked) {
  co_await Engine::NextFrame{};
  for (const AskedTest& a : asked)
    if (a.Holds()) a.block->RunSupportTest();
  co_await Engine::EndOfFrame{};
  for (const AskedTest& a : asked)
    if (a.Holds()) a.block->checkConditionsPending = false;
}

void Block::RunSupportTest() {
  // The mark of the frame that asked lasts until the block's next frame. Clearing
  // it here rather than in a per-frame update gives the same answers: until the
  // end of this frame the pending test refuses every request anyway. A block
  // switched off keeps it (it would get no per-frame call) until it is back on.
  if (isActiveAndEnabled()) isCheckBlocksInFrame = false;
  // A failed test breaks the block but asks for no further tests.
  if (!kill && !CheckBlockConditions()) Loosen(true);
}

// ---------------------------------------------------------------- support

bool Block::CheckBlockConditions() {
  // The neighbour test first: it is free, and decides without the ray whenever
  // the block has neighbours.
  if (!HasNeighbors() && IsTouchingPlane()) return true;
  return StructureHasSupport();
}

bool Block::Supports() { return IsAlive() && HasNeighbors() && IsTouchingPlane(); }

SupportKey Block::CurrentSupportKey() {
  return {scene().physics().QueryVersion(), Graph().additions(), scene().tagVersion()};
}

bool Block::StructureHasSupport() {
  // Members found not to support stay so until the key changes (within a key,
  // blocks only lose neighbours or get destroyed), so the search goes on from
  // where the last one over the same recorded set stopped. A wave over n blocks
  // sharing one set costs n steps in all, not n per test.
  const StructureSet& set = allBlocksInStructure;
  const auto& shared = set.members();
  if (!shared) return false;
  const StructureMembers& m = *shared;
  const SupportKey key = CurrentSupportKey();
  if (!(m.supportKey == key)) {
    m.supportKey = key;
    m.supportCursor = 0;
  }
  // A set may hold fewer of the members than others (it was copied before they grew).
  const std::size_t length = set.length();
  // A member that is gone does not support.
  auto supports = [](const BlockRecord* r) { return r->block && r->block->Supports(); };
  for (; m.supportCursor < length; ++m.supportCursor) {
    const BlockRecord* r = m.records[m.supportCursor];
    if (!supports(r)) continue;
    if (!set.IsGone(r)) return true;
    // The supporter is one this copy leaves out: look further without moving
    // the shared cursor, which other copies still rely on.
    for (std::size_t i = m.supportCursor + 1; i < length; ++i)
      if (supports(m.records[i]) && !set.IsGone(m.records[i])) return true;
    return false;
  }
  return false;
}

bool Block::IsTouchingPlane() {
  auto& physics = scene().physics();
  const vec3 origin = transform().position();
  if (const PlaneProbe* p = planeProbe_.get();
      p && p->geometry == physics.QueryVersion() && p->tags == scene().tagVersion() && p->origin == origin)
    return p->touching;
  Engine::RaycastHit hit;
  const bool touching = physics.Raycast(origin, Engine::Math::kDown, &hit, 0.51f) &&
                        hit.collider->gameObject().CompareTag("Plane");
  if (!planeProbe_) planeProbe_ = std::make_unique<PlaneProbe>();
  *planeProbe_ = {physics.QueryVersion(), scene().tagVersion(), origin, touching};
  return touching;
}

// ---------------------------------------------------------------- sounds

void Block::CreateBuildSound() { CreateSoundFrom(buildSound); }
void Block::CreateBreakSound() { CreateSoundFrom(breakSound); }

void Block::CreateSoundFrom(const SoundObjectRef& record) {
  auto player = gameObject().AddComponent<CreateSound>();
  player->sound = record;
  player->Create();
}

}  // namespace Quarrystead::BuildSystem
