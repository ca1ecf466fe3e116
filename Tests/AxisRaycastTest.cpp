// The axis-ray index against the plain ray cast, on random worlds: standing
// boxes on the grid (quarter turns), half a unit off it, turned 45 degrees or
// anywhere; two in one cell; loose boxes in flight; triggers, other layers,
// large and flat boxes and bodies without a collider; compact worlds and worlds
// spread far apart. Every answer must be the same to the bit, before and after
// the world changes.
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Scene.h"
#include "Engine/Physics/BoxCollider.h"
#include "Engine/Physics/Layers.h"
#include "Engine/Physics/PhysicsWorld.h"
#include "Engine/Physics/Rigidbody.h"
#include "Engine/World/StandardServices.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace Engine;

namespace {

constexpr int kOtherLayer = 5;

class RandomWorld {
 public:
  // `spread`: two more blocks far apart, so that the index cannot file the
  // cells in one dense table and hashes them.
  explicit RandomWorld(unsigned seed, bool spread = false) : rng_(seed) {
    for (int i = 0; i < 260; ++i) Add();
    if (spread) {
      Block(vec3(300, 1, -200), Math::kIdentity, true);
      Block(vec3(-250, 40, 260), Math::kIdentity, true);
    }
    // Blocks half a unit apart and half a unit beyond a ray's reach.
    for (int i = 0; i < 20; ++i) {
      const vec3 p = GridPoint();
      Block(p, Math::kIdentity, true);
      Block(p + vec3(0.0f, 0.0f, 1.5f), Math::Euler(0, 90, 0), true);
    }
    scene.Step(1);
  }

  Scene scene{StandardServices};
  std::vector<Ref<GameObject>> objects;

  // Origins worth asking from: every object's position and grid points, half
  // points and arbitrary points among them.
  std::vector<vec3> Origins() {
    std::vector<vec3> out;
    for (auto& o : objects)
      if (o) out.push_back(o->transform().position());
    for (int i = 0; i < 120; ++i) {
      out.push_back(GridPoint());
      out.push_back(GridPoint() + vec3(0.5f, 0.0f, 0.5f));
      out.push_back(vec3(Real(-7, 7), Real(-1, 7), Real(-7, 7)));
    }
    return out;
  }

  // Moves, removals, kinds, layers and triggers changed, then `frames` frames
  // (none: the index of the last round is still there; one: so is the index,
  // kept a step after its last use, with loose boxes moved since).
  void Change(int frames) {
    for (auto& o : objects) {
      if (!o) continue;
      const int roll = Int(0, 30);
      if (roll == 0) {
        scene.Destroy(*o);
      } else if (roll == 1) {
        o->transform().SetPosition(GridPoint());
      } else if (roll == 2) {
        if (auto rb = o->GetComponent<Rigidbody>()) rb->SetKinematic(!rb->isKinematic());
      } else if (roll == 3) {
        o->SetLayer(o->layer() == 0 ? kOtherLayer : 0);
      } else if (roll == 4) {
        if (auto c = o->GetComponent<BoxCollider>()) c->SetTrigger(!c->isTrigger());
      }
    }
    for (int i = 0; i < 30; ++i) Add();
    scene.Step(frames);
  }

 private:
  std::mt19937 rng_;

  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  float Real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
  vec3 GridPoint() { return vec3(Int(-6, 6), Int(0, 6), Int(-6, 6)); }
  quat QuarterTurn() { return Math::Euler(90.0f * Int(0, 1), 90.0f * Int(0, 3), 0); }

  Ref<GameObject> Block(vec3 p, quat r, bool kinematic, vec3 size = vec3(1.0f)) {
    auto o = scene.CreateGameObject("block");
    o->transform().SetPositionAndRotation(p, r);
    o->AddComponent<BoxCollider>()->SetSize(size);
    if (kinematic) o->AddComponent<Rigidbody>()->SetKinematic(true);
    objects.push_back(o);
    return o;
  }

  void Add() {
    const int kind = Int(0, 99);
    if (kind < 45) {
      Block(GridPoint(), QuarterTurn(), Int(0, 9) < 7);
    } else if (kind < 55) {
      Block(GridPoint() + vec3(0.5f * Int(0, 1), 0.5f * Int(0, 1), 0.5f), QuarterTurn(), true);
    } else if (kind < 62) {
      Block(GridPoint(), Math::Euler(0, 45, 0), Int(0, 1) == 0);
    } else if (kind < 67) {
      Block(vec3(Real(-6, 6), Real(0, 6), Real(-6, 6)), Math::Euler(Real(0, 360), Real(0, 360), 0), true);
    } else if (kind < 72) {
      auto o = Block(vec3(Real(-6, 6), Real(2, 8), Real(-6, 6)), Math::Euler(0, Real(0, 90), 0), false);
      o->AddComponent<Rigidbody>()->SetMass(1.0f);
    } else if (kind < 77) {
      Block(GridPoint(), Math::kIdentity, false)->GetComponent<BoxCollider>()->SetTrigger(true);
    } else if (kind < 82) {
      Block(GridPoint(), QuarterTurn(), true)->SetLayer(Int(0, 1) == 0 ? kOtherLayer : kIgnoreRaycastLayer);
    } else if (kind < 85) {
      Block(vec3(Real(-4, 4), Real(0, 6), Real(-4, 4)), Math::kIdentity, false, vec3(7.0f, 0.3f, 9.0f));
    } else if (kind < 88) {
      Block(GridPoint() + vec3(0, 0.5f, 0), Math::kIdentity, false, vec3(1.0f, 0.0f, 1.0f));
    } else if (kind < 91) {
      Block(GridPoint(), QuarterTurn(), true, vec3(0.5f, 2.0f, 1.0f));
    } else if (kind < 94) {
      auto o = scene.CreateGameObject("bare body");
      o->transform().SetPosition(GridPoint());
      o->AddComponent<Rigidbody>()->SetKinematic(true);
      objects.push_back(o);
    } else {
      // A second block in a taken cell: ties.
      for (auto& o : objects)
        if (o && o->GetComponent<BoxCollider>()) {
          Block(o->transform().position(), o->transform().rotation(), true);
          break;
        }
    }
  }
};

std::string Describe(bool found, const RaycastHit& h) {
  if (!found) return "miss";
  std::ostringstream s;
  s << (h.collider ? h.collider->gameObject().name() : "?") << " at " << h.distance << " (" << h.point.x << ","
    << h.point.y << "," << h.point.z << ") normal (" << h.normal.x << "," << h.normal.y << "," << h.normal.z
    << ")";
  return s.str();
}

// Asks every origin along the six axes (and scaled axes) at several lengths,
// masks and trigger modes; returns how many answers differ.
int CompareAll(RandomWorld& w, std::string& first) {
  PhysicsWorld& physics = w.scene.physics();
  const vec3 axes[] = {vec3(1, 0, 0), vec3(-1, 0, 0), vec3(0, 1, 0), vec3(0, -1, 0), vec3(0, 0, 1),
                       vec3(0, 0, -3)};
  const float lengths[] = {1.0f, 0.5f, 2.0f, 0.25f, 1.5f};
  const int masks[] = {kDefaultRaycastLayers, kAllLayers, 1 << kOtherLayer};
  const QueryTriggerInteraction modes[] = {QueryTriggerInteraction::UseGlobal, QueryTriggerInteraction::Ignore,
                                           QueryTriggerInteraction::Collide};
  int differ = 0, asked = 0;
  for (const vec3& origin : w.Origins())
    for (const vec3& d : axes)
      for (float len : lengths) {
        const int mask = masks[asked % 3];
        const QueryTriggerInteraction mode = modes[(asked / 3) % 3];
        ++asked;
        RaycastHit a, b;
        const bool fa = physics.AxisRaycast(origin, d, &a, len, mask, mode);
        const bool fb = physics.Raycast(origin, d, &b, len, mask, mode);
        Collider* const c = physics.AxisRaycastCollider(origin, d, len, mask, mode);
        const bool same = fa == fb && (!fa || (a.collider == b.collider && a.distance == b.distance &&
                                               a.point == b.point && a.normal == b.normal)) &&
                          c == (fb ? b.collider.Get() : nullptr);
        if (same) continue;
        if (differ++ == 0) {
          std::ostringstream s;
          s << "from (" << origin.x << "," << origin.y << "," << origin.z << ") along (" << d.x << "," << d.y
            << "," << d.z << ") length " << len << ": index " << Describe(fa, a) << ", ray " << Describe(fb, b);
          first = s.str();
        }
      }
  return differ;
}

TEST(AxisRaycastTest, AnswersAsThePlainRayCastOnRandomWorldsBeforeAndAfterChanges) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    RandomWorld w(seed, seed % 2 == 0);
    for (int round = 0; round < 4; ++round) {
      const std::uint64_t before = w.scene.physics().AxisRaysIndexed();
      std::string first;
      EXPECT_EQ(CompareAll(w, first), 0) << "seed " << seed << " round " << round << ", first: " << first;
      // Most of them came from the index (the rest: ties, lengths it does not
      // take, and the plain rays asked before it was built).
      EXPECT_GT(w.scene.physics().AxisRaysIndexed() - before, 10000u) << "seed " << seed;
      w.Change(round);
    }
  }
}

// Six sides at once, and a large batch of such searches worked out ahead on
// several threads: the same answers as the plain ray cast, asked in order with
// some skipped, and after the world changes (when the batch must not serve);
// what the batch's reader read of each hit is what it reads of that collider.
TEST(AxisRaycastTest, SearchesOfSixSidesAndPreparedBatchesAnswerAsThePlainRayCast) {
  const vec3 sides[] = {vec3(0, 0, 1), vec3(0, 0, -1), vec3(-1, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, -1, 0)};
  const PhysicsWorld::AxisHitReader reader = [](const Collider& c) -> const void* { return &c.gameObject(); };
  for (unsigned seed : {5u, 6u}) {
    RandomWorld w(seed, seed == 6);
    PhysicsWorld& physics = w.scene.physics();
    std::vector<vec3> origins;
    while (origins.size() < 5000)
      for (const vec3& o : w.Origins()) origins.push_back(o);
    physics.PrepareAxisRays(origins, sides, 1.0f, kDefaultRaycastLayers, QueryTriggerInteraction::UseGlobal, reader);
    ASSERT_EQ(physics.PreparedAxisRaysWaiting(), origins.size()) << "seed " << seed;
    int differ = 0, readsServed = 0, readsDiffer = 0;
    std::string first;
    for (std::size_t i = 0; i < origins.size(); ++i) {
      if (i % 7 == 3) continue;  // a block that never starts
      if (i == origins.size() / 2) {
        EXPECT_GT(physics.PreparedAxisRaysWaiting(), 0u) << "seed " << seed;
        // The world changes under the rest of the batch.
        for (std::size_t k = 0; k < w.objects.size(); k += 9)
          if (w.objects[k]) w.objects[k]->transform().SetPosition(w.objects[k]->transform().position() + vec3(0, 0, 1));
      }
      Collider* hits[6];
      physics.AxisRaycastColliders(origins[i], sides, 1.0f, hits);
      if (const void* reads[6]; physics.PreparedAxisRayReads(reader, reads)) {
        ++readsServed;
        for (int d = 0; d < 6; ++d) readsDiffer += reads[d] != (hits[d] ? reader(*hits[d]) : nullptr);
      }
      for (int d = 0; d < 6; ++d) {
        RaycastHit b;
        const bool fb = physics.Raycast(origins[i], sides[d], &b, 1.0f);
        if (hits[d] == (fb ? b.collider.Get() : nullptr)) continue;
        if (differ++ == 0)
          first = "origin " + std::to_string(i) + " side " + std::to_string(d) + ": ray " + Describe(fb, b);
      }
    }
    EXPECT_EQ(differ, 0) << "seed " << seed << ", first: " << first;
    EXPECT_GT(readsServed, 1000) << "seed " << seed;
    EXPECT_EQ(readsDiffer, 0) << "seed " << seed;
    EXPECT_EQ(physics.PreparedAxisRaysWaiting(), 0u) << "seed " << seed;
  }
}

TEST(AxisRaycastTest, AWorldThatKeepsChangingIsAnsweredWithoutTheIndex) {
  RandomWorld w(9);
  PhysicsWorld& physics = w.scene.physics();
  const std::uint64_t before = physics.AxisRaysIndexed();
  for (int i = 0; i < 400; ++i) {
    // A collider moving between every two rays makes any index stale at once.
    w.objects.front()->transform().SetPosition(vec3(0.0f, 20.0f + float(i), 0.0f));
    RaycastHit a, b;
    const vec3 origin(float(i % 7 - 3), 1.0f, 0.0f);
    const bool fa = physics.AxisRaycast(origin, vec3(1, 0, 0), &a, 1.0f);
    const bool fb = physics.Raycast(origin, vec3(1, 0, 0), &b, 1.0f);
    ASSERT_EQ(fa, fb);
    if (fa) {
      EXPECT_TRUE(a.collider == b.collider);
    }
  }
  EXPECT_EQ(physics.AxisRaysIndexed(), before);
}

}  // namespace
