// The world's invariants, read from outside the game's components.
#include "App/WorldChecks.h"

#include "Engine/Physics/PhysicsWorld.h"
#include "Engine/Physics/Rigidbody.h"
#include "Scripts/BuildSystem/Block.h"
#include "Scripts/BuildSystem/BuildPrefab.h"

#include <fmt/format.h>

#include <cmath>

namespace Quarrystead::App {

namespace {

// Tests the world against rules it must keep and returns the first broken one as a sentence, or an
// empty string. CheckWorld first calls Objects, which walks the objects once, checks poses,
// velocities and blocks, and counts the standing blocks. Only if that pass finds nothing is the
// count compared with the placed list, followed by the limits on objects and bodies.
bool Finite(Engine::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(Engine::quat q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// One pass over the objects: poses, velocities, and each placed block's state
// against its body and the placed list.
std::string Objects(const Engine::Scene& scene, const Scenes::GameScene& game, std::size_t& standing) {
  const auto& placed = game.building.manager->PlacedBlocks();
  std::string broke;
  scene.ForEachObject([&](const Engine::GameObject& o) {
    // The walk goes on after a broken rule; returning at once keeps the first message.
    if (!broke.empty()) return;
    const Engine::Transform& t = o.transform();
    if (!Finite(t.position()) || !Finite(t.rotation()) || !Finite(t.lossyScale())) {
      broke = fmt::format("'{}' has a pose that is not finite", o.name());
      return;
    }
    const Engine::Rigidbody* rb = nullptr;
    const BuildSystem::Block* block = nullptr;
    for (const auto& c : o.components()) {
      // Components no longer alive are passed over, and the first live one of each type is used.
      if (!c->IsAlive()) continue;
      if (!rb) rb = dynamic_cast<const Engine::Rigidbody*>(c.get());
      if (!block) block = dynamic_cast<const BuildSystem::Block*>(c.get());
    }
    if (rb && (!Finite(rb->velocity()) || !Finite(rb->angularVelocity()))) {
      broke = fmt::format("'{}' has a velocity that is not finite", o.name());
      return;
    }
    // A blueprint's blocks are its parts (ghosts or built in place) until it is
    // handed over whole; only then do they count as placed.
    if (!block || (t.parent() != nullptr && o.GetComponentInParent<BuildSystem::BuildPrefab>())) return;
    // A block without a body, or with a kinematic one, is not loose.
    const bool loose = rb && !rb->isKinematic();
    const bool isStanding = !block->isBroken();
    const Engine::vec3 p = t.position();
    // Exactly one of the two must be true. An unbroken block with a moving body is both; a broken
    // block whose body is kinematic or absent is neither.
    if (isStanding == loose) {
      broke = fmt::format("block '{}' at ({}, {}, {}) is {}", o.name(), p.x, p.y, p.z,
                          loose ? "both standing and loose" : "neither standing nor loose");
    } else if (isStanding) {
      ++standing;
      if (!placed.Contains(o.Self()))
        broke = fmt::format("standing block '{}' at ({}, {}, {}) is not in the placed list", o.name(),
                            p.x, p.y, p.z);
    }
  });
  return broke;
}

}  // namespace

std::string CheckWorld(Engine::Scene& scene, const Scenes::GameScene& game) {
  std::size_t standing = 0;
  if (std::string broke = Objects(scene, game, standing); !broke.empty()) return broke;
  if (const auto& p = game.player.controller)
    if (!std::isfinite(p->currentVerticalVelocity()) || !std::isfinite(p->pitch()))
      return "the player's fall or view is not finite";
  // Objects has shown that each standing block is listed, so a difference here means entries with
  // no standing block behind them: 4 listed and 3 standing leaves one too many.
  if (const std::size_t listed = game.building.manager->PlacedBlocks().size(); listed != standing)
    return fmt::format("the placed list holds {} blocks but {} stand", listed, standing);
  if (scene.ObjectCount() > kMaxLiveObjects)
    return fmt::format("{} live objects, more than {}", scene.ObjectCount(), kMaxLiveObjects);
  if (scene.physics().BodyCount() > kMaxLiveBodies)
    return fmt::format("{} bodies in physics, more than {}", scene.physics().BodyCount(), kMaxLiveBodies);
  return "";
}

}  // namespace Quarrystead::App
