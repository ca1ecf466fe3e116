// The world's invariants, read from outside the game's components.
#include "App/WorldChecks.h"

#include "Engine/Physics/PhysicsWorld.h"
#include "Engine/Physics/Rigidbody.h"
#include "Scripts/BuildSystem/Block.h"

#include <fmt/format.h>

#include <cmath>

namespace Quarrystead::App {

namespace {

bool Finite(Engine::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(Engine::quat q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

std::string Poses(const Engine::Scene& scene) {
  // Every object with a component (an object without one has nothing that moves it).
  for (const auto& c : scene.FindObjectsOfType<Engine::Component>()) {
    const Engine::Transform& t = c->transform();
    if (!Finite(t.position()) || !Finite(t.rotation()) || !Finite(t.lossyScale()))
      return fmt::format("'{}' has a pose that is not finite", c->gameObject().name());
  }
  for (const auto& rb : scene.FindObjectsOfType<Engine::Rigidbody>())
    if (!Finite(rb->velocity()) || !Finite(rb->angularVelocity()))
      return fmt::format("'{}' has a velocity that is not finite", rb->gameObject().name());
  return "";
}

std::string Blocks(const Engine::Scene& scene, const Scenes::GameScene& game) {
  const auto& placed = game.building.manager->PlacedBlocks();
  std::size_t standing = 0;
  for (const auto& b : scene.FindObjectsOfType<BuildSystem::Block>()) {
    const auto rb = b->gameObject().GetComponent<Engine::Rigidbody>();
    const bool loose = rb && !rb->isKinematic();
    const bool isStanding = !b->isBroken();
    const Engine::vec3 p = b->transform().position();
    if (isStanding == loose)
      return fmt::format("block '{}' at ({}, {}, {}) is {}", b->gameObject().name(), p.x, p.y, p.z,
                         loose ? "both standing and loose" : "neither standing nor loose");
    if (!isStanding) continue;
    ++standing;
    if (!placed.Contains(b->gameObject().Self()))
      return fmt::format("standing block '{}' at ({}, {}, {}) is not in the placed list",
                         b->gameObject().name(), p.x, p.y, p.z);
  }
  if (standing != placed.size())
    return fmt::format("the placed list holds {} blocks but {} stand", placed.size(), standing);
  return "";
}

}  // namespace

std::string CheckWorld(Engine::Scene& scene, const Scenes::GameScene& game) {
  if (std::string broke = Poses(scene); !broke.empty()) return broke;
  if (const auto& p = game.player.controller)
    if (!std::isfinite(p->currentVerticalVelocity()) || !std::isfinite(p->pitch()))
      return "the player's fall or view is not finite";
  if (std::string broke = Blocks(scene, game); !broke.empty()) return broke;
  if (scene.ObjectCount() > kMaxLiveObjects)
    return fmt::format("{} live objects, more than {}", scene.ObjectCount(), kMaxLiveObjects);
  if (scene.physics().BodyCount() > kMaxLiveBodies)
    return fmt::format("{} bodies in physics, more than {}", scene.physics().BodyCount(), kMaxLiveBodies);
  return "";
}

}  // namespace Quarrystead::App
