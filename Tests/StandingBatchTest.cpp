// Many standing boxes that join in one flush go into Bullet together: the same
// world built in small batches must answer every ray and sphere alike, bodies
// already there must be paired with the new boxes (woken, pushed, told), and
// the boxes must leave, move and loosen as any other.
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Scene.h"
#include "Engine/Physics/BoxCollider.h"
#include "Engine/Physics/PhysicsWorld.h"
#include "Engine/Physics/Rigidbody.h"
#include "Engine/World/StandardServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace Engine;

namespace {

struct ContactLog : Component {
  std::vector<std::string> with;
  void OnCollisionEnter(const Collision& c) override { with.push_back(c.gameObject->name()); }
};

// A floor, two bodies resting on it beside where the batch comes (one asleep
// long enough to have left Bullet's moving tree, one that just landed), then
// 20 x 20 x 2 standing boxes: static, kinematic bodies and triggers mixed,
// with a body dropped among them halfway through. `chunk` boxes join per
// flush (a query flushes).
struct BatchWorld {
  Scene scene{StandardServices};
  std::vector<Ref<GameObject>> boxes;
  Ref<Rigidbody> sleeper, lander, dropped;
  bool sleeperSlept = false;  // before the batch came

  explicit BatchWorld(int chunk) {
    Box("floor", vec3(0, 0, 0), vec3(60, 1, 60));
    // Beside the cell (-1, 1, 0) the batch leaves free, a tenth of a unit into
    // the boxes at (-2, 1, 0) and (0, 1, 0) once they come.
    sleeper = Body(Box("sleeper", vec3(-1.0f, 1.0f, 0.0f), vec3(1.2f, 1.0f, 0.8f)), false);
    scene.Step(300);
    lander = Body(Box("lander", vec3(-1.0f, 1.6f, 5.0f), vec3(1.2f, 1.0f, 0.8f)), false);
    scene.Step(40);
    sleeperSlept = sleeper->IsSleeping();
    int n = 0;
    for (int y = 1; y <= 2; ++y)
      for (int x = -10; x < 10; ++x)
        for (int z = -10; z < 10; ++z) {
          if (x == -1 && (z == 0 || z == 5)) continue;
          auto o = Box("b" + std::to_string(boxes.size()), vec3(x, y, z), vec3(1.0f));
          if (n % 3 == 1) Body(o->GetComponent<BoxCollider>(), true);
          if (n % 7 == 2) o->GetComponent<BoxCollider>()->SetTrigger(true);
          boxes.push_back(o);
          if (++n % chunk == 0) scene.physics().Raycast(vec3(0, 50, 0), Math::kDown, nullptr, 1.0f);
          if (n == 400)  // between two boxes of the first layer, overlapping both
            dropped = Body(Box("dropped", vec3(3.5f, 1.0f, 3.0f), vec3(0.9f)), false);
        }
    scene.physics().Raycast(vec3(0, 50, 0), Math::kDown, nullptr, 1.0f);
  }
  Ref<GameObject> Box(const std::string& name, vec3 p, vec3 size) {
    auto o = scene.CreateGameObject(name);
    o->transform().SetPosition(p);
    o->AddComponent<BoxCollider>()->SetSize(size);
    return o;
  }
  Ref<Rigidbody> Body(const Ref<BoxCollider>& c, bool kinematic) {
    auto rb = c->gameObject().AddComponent<Rigidbody>();
    rb->SetKinematic(kinematic);
    return rb;
  }
  Ref<Rigidbody> Body(const Ref<GameObject>& o, bool kinematic) {
    return Body(o->GetComponent<BoxCollider>(), kinematic);
  }
};

std::string Ray(PhysicsWorld& p, vec3 from, vec3 dir, float length, bool axis = false) {
  RaycastHit hit;
  const bool got = axis ? p.AxisRaycast(from, dir, &hit, length) : p.Raycast(from, dir, &hit, length);
  if (!got) return "none";
  return hit.gameObject()->name() + " " + std::to_string(hit.distance) + " " +
         std::to_string(hit.normal.x) + std::to_string(hit.normal.y) + std::to_string(hit.normal.z);
}

std::vector<std::string> Sphere(PhysicsWorld& p, vec3 c, float r) {
  std::vector<std::string> out;
  for (auto& col : p.OverlapSphere(c, r)) out.push_back(col->gameObject().name());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST(StandingBatchTest, OneLargeBatchAnswersAsSmallBatchesDo) {
  BatchWorld bulk(1000), small(100);
  EXPECT_EQ(bulk.scene.physics().BodyCount(), small.scene.physics().BodyCount());
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-12.0f, 12.0f);
  for (int i = 0; i < 400; ++i) {
    const vec3 from(u(rng), u(rng) * 0.3f + 3.0f, u(rng));
    const vec3 dir = glm::normalize(vec3(u(rng), u(rng), u(rng)) + vec3(0, 1e-3f, 0));
    EXPECT_EQ(Ray(bulk.scene.physics(), from, dir, 30.0f), Ray(small.scene.physics(), from, dir, 30.0f)) << i;
    EXPECT_EQ(Sphere(bulk.scene.physics(), from, 0.7f), Sphere(small.scene.physics(), from, 0.7f)) << i;
  }
  // The axis-ray index, built before a second large batch, notices it.
  auto& p = bulk.scene.physics();
  auto axisRays = [&](const char* when) {
    for (int x = -11; x <= 11; ++x)
      for (int z = -11; z <= 11; ++z)
        for (vec3 dir : {Math::kDown, Math::kRight, Math::kForward}) {
          const vec3 from(x, 4, z);
          EXPECT_EQ(Ray(p, from, dir, 8.0f, true), Ray(p, from, dir, 8.0f)) << when << " " << x << "," << z;
        }
  };
  axisRays("before");
  const std::uint64_t indexed = p.AxisRaysIndexed();
  EXPECT_GT(indexed, 0u);
  for (int x = -10; x < 10; ++x)
    for (int z = -10; z < 10; ++z) bulk.Box("top", vec3(x, 3, z), vec3(1.0f));
  axisRays("after");
  EXPECT_GT(p.AxisRaysIndexed(), indexed);
  EXPECT_EQ(Ray(p, vec3(0.2f, 10, 0.3f), Math::kDown, 20.0f).substr(0, 3), "top");
}

// Without its pairs a resting body would never notice a box appearing where it
// is: it would stay inside it, untold.
TEST(StandingBatchTest, BodiesWhereALargeBatchAppearsArePushedOutAndTold) {
  for (int chunk : {1000, 100}) {
    BatchWorld w(chunk);
    auto sleeperLog = w.sleeper->gameObject().AddComponent<ContactLog>();
    auto landerLog = w.lander->gameObject().AddComponent<ContactLog>();
    auto droppedLog = w.dropped->gameObject().AddComponent<ContactLog>();
    ASSERT_TRUE(w.sleeperSlept) << chunk;
    w.scene.Step(120);
    for (auto* log : {sleeperLog.Get(), landerLog.Get(), droppedLog.Get()}) {
      // Told of the solid boxes it was pushed from (triggers tell nothing).
      EXPECT_NE(std::find_if(log->with.begin(), log->with.end(),
                             [](const std::string& n) { return n[0] == 'b'; }),
                log->with.end())
          << log->gameObject().name() << " " << chunk;
    }
    // Squeezed a tenth of a unit each side in x: it rises out or stays
    // centred, never sinks or drifts in z.
    for (auto& rb : {w.sleeper, w.lander}) {
      const vec3 at = rb->transform().position();
      EXPECT_NEAR(at.x, -1.0f, 0.2f) << chunk;
      EXPECT_GE(at.y, 0.95f) << chunk;
    }
    EXPECT_GE(w.dropped->transform().position().y, 0.95f) << chunk;
  }
}

TEST(StandingBatchTest, BoxesOfALargeBatchLeaveMoveAndLoosenAsAnyOther) {
  BatchWorld w(1000);
  auto& p = w.scene.physics();
  const std::size_t count = p.BodyCount();
  auto at = [&](vec3 cell) -> GameObject& {
    for (auto& o : w.boxes)
      if (o && o->transform().position() == cell) return *o;
    ADD_FAILURE() << "no box at " << cell.x << "," << cell.y << "," << cell.z;
    return *w.boxes[0];
  };
  // A solid kinematic box of the upper layer is loosened: it falls on the
  // floor through the hole below it, and a box resting on it falls with it.
  GameObject* under = nullptr;
  for (auto& o : w.boxes) {
    const vec3 c = o->transform().position();
    if (c.y == 2 && std::abs(c.x) < 8 && std::abs(c.z) < 8 && o->GetComponent<Rigidbody>() &&
        !o->GetComponent<BoxCollider>()->isTrigger()) {
      under = o.Get();
      break;
    }
  }
  ASSERT_NE(under, nullptr);
  const vec3 cell = under->transform().position();
  w.scene.Destroy(at(cell - vec3(0, 1, 0)));
  auto top = w.Box("top", cell + vec3(0, 1.05f, 0), vec3(0.8f));
  w.Body(top, false);
  w.scene.Step(60);
  EXPECT_NEAR(top->transform().position().y, cell.y + 0.9f, 0.03f);
  under->GetComponent<Rigidbody>()->SetKinematic(false);
  w.scene.Step(120);
  EXPECT_NEAR(under->transform().position().y, 1.0f, 0.05f);
  EXPECT_NEAR(top->transform().position().y, 1.9f, 0.05f);
  // Removed and moved: rays go through where they were and find them where they went.
  for (int z = -10; z < 10; ++z) w.scene.Destroy(at(vec3(-10, 2, z)));
  at(vec3(9, 2, 9)).transform().SetPosition(vec3(20, 1, 20));
  w.scene.Step(1);
  EXPECT_EQ(Ray(p, vec3(-10, 2, -12), Math::kForward, 25.0f), "none");
  EXPECT_EQ(Ray(p, vec3(9, 5, 9), Math::kDown, 2.0f), "none");
  EXPECT_NE(Ray(p, vec3(20, 5, 20), Math::kDown, 10.0f).substr(0, 1), "n");
  // Back again as a small batch.
  for (int z = -10; z < 10; ++z) w.Box("again", vec3(-10, 2, z), vec3(1.0f));
  EXPECT_EQ(Ray(p, vec3(-10, 2, -12), Math::kForward, 5.0f).substr(0, 5), "again");
  w.scene.Step(2);
  EXPECT_EQ(p.BodyCount(), count);  // one top in, one box under the hole out
}
