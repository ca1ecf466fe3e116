// Physics world: layers, ray casts and sphere overlaps, falling and landing
// bodies with their contact calls, pushes, the query version, and lifetimes.
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/Physics/BoxCollider.h"
#include "Engine/Physics/Layers.h"
#include "Engine/Physics/PhysicsWorld.h"
#include "Engine/Physics/Rigidbody.h"
#include "Engine/Physics/ShapeCache.h"
#include "Scenes/GameLayers.h"
#include "Engine/World/StandardServices.h"
#include "Engine/Physics/BulletHeap.h"
#include "Support/HeapBytes.h"

#include <LinearMath/btAlignedAllocator.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace Engine;

namespace {

constexpr float kExact = 1e-4f;

struct ContactLog : Component {
  std::vector<Collision> hits;
  void OnCollisionEnter(const Collision& c) override { hits.push_back(c); }
};

void ExpectNear(vec3 a, vec3 b, float tol, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

class PhysicsTest : public ::testing::Test {
 protected:
  PhysicsWorld& physics() { return scene.physics(); }

  Ref<BoxCollider> Box(vec3 position, vec3 size = vec3(1.0f), const std::string& name = "box",
                       quat rotation = Math::kIdentity) {
    auto o = scene.CreateGameObject(name);
    o->transform().SetPositionAndRotation(position, rotation);
    auto c = o->AddComponent<BoxCollider>();
    c->SetSize(size);
    return c;
  }
  Ref<Rigidbody> Body(const Ref<BoxCollider>& c, bool kinematic) {
    auto rb = c->gameObject().AddComponent<Rigidbody>();
    rb->SetKinematic(kinematic);
    return rb;
  }
  // A wide floor whose top face is at y = 0.5.
  Ref<BoxCollider> Floor() { return Box(vec3(0.0f), vec3(20.0f, 1.0f, 20.0f), "floor"); }
  void Seconds(float s) { scene.Step(static_cast<int>(std::lround(s * 60.0f))); }

  Scene scene{StandardServices};
};

}  // namespace

// ---------------------------------------------------------------- layers

TEST(PhysicsLayersTest, NamesNumbersAndMasks) {
  struct Row {
    const char* name;
    int layer;
  };
  for (Row r : {Row{"Default", 0}, Row{"TransparentFX", 1}, Row{"Ignore Raycast", 2},
                Row{"Water", 4}, Row{"UI", 5}, Row{"Block", 6}, Row{"Build", 7}}) {
    EXPECT_EQ(NameToLayer(r.name), r.layer) << r.name;
    EXPECT_EQ(LayerToName(r.layer), r.name);
  }
  EXPECT_EQ(NameToLayer("Nothing"), -1);
  EXPECT_EQ(NameToLayer(""), -1);  // unnamed layers are not found by an empty name
  EXPECT_EQ(LayerToName(3), "");
  EXPECT_EQ(LayerToName(31), "");

  LogCapture log;
  EXPECT_EQ(LayerToName(32), "");
  EXPECT_EQ(LayerMask::GetMask({"Block", "Build", "Nope"}), (1 << 6) | (1 << 7));
  EXPECT_EQ(log.Lines().size(), 2u);
  for (const auto& l : log.Lines()) EXPECT_EQ(l.text.rfind("[physics]", 0), 0u) << l.text;

  EXPECT_EQ(kDefaultRaycastLayers & (1 << kIgnoreRaycastLayer), 0);
  EXPECT_EQ(kDefaultRaycastLayers | (1 << kIgnoreRaycastLayer), kAllLayers);
}

TEST(PhysicsLayersTest, TheGameNamesOnlyTheLayersTheEngineLeavesFree) {
  LogCapture log;
  const LayerName names[] = {{6, "Rock"}, {2, "Mine"}, {40, "Far"}, {9, ""}};
  SetLayerNames(names);
  EXPECT_EQ(NameToLayer("Rock"), 6);
  EXPECT_EQ(NameToLayer("Block"), -1);  // the earlier game names are replaced
  EXPECT_EQ(NameToLayer("Build"), -1);
  EXPECT_EQ(LayerToName(2), "Ignore Raycast");  // the engine's own stay
  EXPECT_EQ(NameToLayer("Mine"), -1);
  EXPECT_EQ(log.Lines().size(), 3u);
  Quarrystead::Scenes::UseGameLayers();
  EXPECT_EQ(NameToLayer("Block"), 6);
}

// ---------------------------------------------------------------- ray casts

// Every block casts its six neighbour rays from its own centre: the block itself
// must stay silent, the neighbour's face must come back at exactly 0.5.
TEST_F(PhysicsTest, RayFromInsideABlockHitsEachNeighbourFaceAtHalfAUnit) {
  const vec3 dirs[] = {Math::kRight, Math::kLeft, Math::kUp, Math::kDown, Math::kForward, Math::kBack};
  struct Setup {
    const char* name;
    quat rotation;
    bool kinematicBodies;
  };
  for (Setup s : {Setup{"static, unturned", Math::kIdentity, false},
                  Setup{"kinematic, quarter turns", Math::Euler(0, 90, 0), true},
                  Setup{"kinematic, turned about x and y", Math::Euler(90, 270, 0), true}}) {
    Scene local{StandardServices};
    auto make = [&](vec3 p) {
      auto o = local.CreateGameObject("block");
      o->transform().SetPositionAndRotation(p, s.rotation);
      auto c = o->AddComponent<BoxCollider>();
      if (s.kinematicBodies) o->AddComponent<Rigidbody>()->SetKinematic(true);
      return c;
    };
    const vec3 origin(3.0f, 1.0f, -2.0f);
    make(origin);
    for (vec3 d : dirs) EXPECT_FALSE(local.physics().Raycast(origin, d, nullptr, 1.0f)) << s.name;
    std::vector<Ref<BoxCollider>> neighbours;
    for (vec3 d : dirs) neighbours.push_back(make(origin + d));

    for (std::size_t i = 0; i < 6; ++i) {
      RaycastHit hit;
      ASSERT_TRUE(local.physics().Raycast(origin, dirs[i] * 3.0f, &hit, 1.0f)) << s.name << " " << i;
      EXPECT_TRUE(hit.collider == neighbours[i]) << s.name << " " << i;
      EXPECT_NEAR(hit.distance, 0.5f, kExact) << s.name << " " << i;
      ExpectNear(hit.point, origin + dirs[i] * 0.5f, kExact, s.name);
      ExpectNear(hit.normal, -dirs[i], kExact, s.name);
      EXPECT_TRUE(hit.gameObject() == neighbours[i]->gameObject().Self());
    }
  }
}

TEST_F(PhysicsTest, RayReportsTheNearestHitWithinItsLength) {
  auto near = Box(vec3(0, 0, 5));
  auto far = Box(vec3(0, 0, 8));
  RaycastHit hit;
  ASSERT_TRUE(physics().Raycast(vec3(0.2f, 0.1f, 0), Math::kForward, &hit, 100.0f));
  EXPECT_TRUE(hit.collider == near);
  EXPECT_NEAR(hit.distance, 4.5f, kExact);
  EXPECT_FALSE(physics().Raycast(vec3(0), Math::kForward, &hit, 4.49f));
  EXPECT_TRUE(physics().Raycast(vec3(0), Math::kForward, &hit, std::numeric_limits<float>::infinity()));
  // A slanted ray onto a turned box: the exact entry point, on the box's face.
  auto turned = Box(vec3(10, 0, 0), vec3(2.0f), "turned", Math::Euler(0, 45, 0));
  ASSERT_TRUE(physics().Raycast(vec3(0, 0.5f, 0.3f), Math::kRight, &hit, 100.0f));
  EXPECT_TRUE(hit.collider == turned);
  EXPECT_NEAR(hit.distance, 10.0f - std::sqrt(2.0f) + 0.3f, kExact);
  ExpectNear(hit.normal, glm::normalize(vec3(-1, 0, 1)), kExact, "45 degree face");
  // A disabled collider is passed through.
  near->SetEnabled(false);
  ASSERT_TRUE(physics().Raycast(vec3(0), Math::kForward, &hit, 100.0f));
  EXPECT_TRUE(hit.collider == far);
  EXPECT_NEAR(hit.distance, 7.5f, kExact);
}

TEST_F(PhysicsTest, BadRayInputIsRefusedWithOneLogLine) {
  Box(vec3(0, 0, 2));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Row {
    vec3 origin, dir;
    float length;
  };
  for (Row r : {Row{vec3(nan, 0, 0), Math::kForward, 10}, Row{vec3(0), vec3(0, inf, 1), 10},
                Row{vec3(0), vec3(0), 10}, Row{vec3(0), Math::kForward, nan}}) {
    LogCapture log;
    RaycastHit hit;
    EXPECT_FALSE(physics().Raycast(r.origin, r.dir, &hit, r.length));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text.rfind("[physics]", 0), 0u);
  }
}

TEST_F(PhysicsTest, LayerMaskPicksLayersAndIgnoreRaycastIsLeftOutByDefault) {
  auto ignored = Box(vec3(0, 0, 2), vec3(1), "ignored");
  ignored->gameObject().SetLayer(kIgnoreRaycastLayer);
  auto block = Box(vec3(0, 0, 4), vec3(1), "block");
  block->gameObject().SetLayer(NameToLayer("Block"));
  struct Row {
    int mask;
    const char* expect;  // name of the first collider hit, "" for none
  };
  for (Row r : {Row{kDefaultRaycastLayers, "block"}, Row{kAllLayers, "ignored"},
                Row{LayerMask::GetMask({"Ignore Raycast"}), "ignored"},
                Row{LayerMask::GetMask({"Block"}), "block"}, Row{LayerMask::GetMask({"Water"}), ""}}) {
    RaycastHit hit;
    const bool got = physics().Raycast(vec3(0), Math::kForward, &hit, 10.0f, r.mask);
    EXPECT_EQ(got ? hit.gameObject()->name() : std::string(), r.expect) << "mask " << r.mask;
  }
  // A layer change takes effect for the next query.
  block->gameObject().SetLayer(NameToLayer("Build"));
  EXPECT_FALSE(physics().Raycast(vec3(0), Math::kForward, nullptr, 10.0f, LayerMask::GetMask({"Block"})));
  EXPECT_TRUE(physics().Raycast(vec3(0), Math::kForward, nullptr, 10.0f, LayerMask::GetMask({"Build"})));
}

// The trigger stands as a collider of its own, as a kinematic body, or as a
// body that was set moving and then kinematic again (a kind switch keeps it a trigger).
TEST_F(PhysicsTest, TriggersAreReportedAsTheGlobalSettingOrTheQuerySays) {
  for (int kind = 0; kind < 3; ++kind) {
    Scene local{StandardServices};
    auto t = local.CreateGameObject("trigger");
    t->transform().SetPosition(vec3(0, 0, 2));
    auto trigger = t->AddComponent<BoxCollider>();
    trigger->SetTrigger(true);
    if (kind > 0) {
      auto rb = t->AddComponent<Rigidbody>();
      rb->SetUseGravity(false);
      rb->SetKinematic(true);
      local.Step(1);
      if (kind == 2) {
        rb->SetKinematic(false);
        local.Step(1);
        rb->SetKinematic(true);
      }
    }
    local.CreateGameObject("solid")->AddComponent<BoxCollider>()->transform().SetPosition(vec3(0, 0, 4));
    using Q = QueryTriggerInteraction;
    struct Row {
      bool global;
      Q query;
      bool seesTrigger;
    };
    for (Row r : {Row{true, Q::UseGlobal, true}, Row{false, Q::UseGlobal, false},
                  Row{true, Q::Ignore, false}, Row{false, Q::Collide, true}}) {
      local.physics().queriesHitTriggers = r.global;
      RaycastHit hit;
      ASSERT_TRUE(local.physics().Raycast(vec3(0), Math::kForward, &hit, 10.0f, kDefaultRaycastLayers,
                                          r.query));
      EXPECT_EQ(hit.gameObject()->name(), r.seesTrigger ? "trigger" : "solid") << kind;
      auto found = local.physics().OverlapSphere(vec3(0, 0, 2), 0.6f, kAllLayers, r.query);
      const bool overlapSees = std::any_of(found.begin(), found.end(),
                                           [&](const Ref<Collider>& c) { return c == trigger; });
      EXPECT_EQ(overlapSees, r.seesTrigger) << kind;
    }
  }
}

// ---------------------------------------------------------------- overlaps

TEST_F(PhysicsTest, OverlapSphereFindsExactlyTheBoxesItReaches) {
  // A 5 x 5 floor of unit boxes around the origin, and a box turned by 45 degrees.
  std::vector<Ref<BoxCollider>> boxes;
  for (int x = -2; x <= 2; ++x)
    for (int z = -2; z <= 2; ++z) boxes.push_back(Box(vec3(x, 0, z), vec3(1), fmt::format("{},{}", x, z)));
  Box(vec3(10, 0, 0), vec3(1), "turned", Math::Euler(0, 45, 0));
  auto names = [&](vec3 c, float r, int mask = kAllLayers) {
    std::vector<std::string> out;
    for (auto& col : physics().OverlapSphere(c, r, mask)) out.push_back(col->gameObject().name());
    std::sort(out.begin(), out.end());
    return out;
  };
  using V = std::vector<std::string>;
  // On the face between 0,0 and 1,0: the two boxes and their side neighbours
  // (0.5 away) but not the next ones along x (1.0 away).
  EXPECT_EQ(names(vec3(0.5f, 0, 0), 0.9f), (V{"0,-1", "0,0", "0,1", "1,-1", "1,0", "1,1"}));
  // From the corner line of four boxes, the diagonal boxes' nearest edges lie
  // sqrt(2) away: just past that they count, just short of it they do not.
  const float edge = std::sqrt(2.0f);
  const V corners{"-1,-1", "-1,2", "2,-1", "2,2"};
  V reach = names(vec3(0.5f, 0, 0.5f), edge + 0.005f);
  V shortOf = names(vec3(0.5f, 0, 0.5f), edge - 0.005f);
  EXPECT_EQ(reach.size(), 16u);
  EXPECT_EQ(shortOf.size(), 12u);
  for (const auto& c : corners) {
    EXPECT_TRUE(std::binary_search(reach.begin(), reach.end(), c)) << c;
    EXPECT_FALSE(std::binary_search(shortOf.begin(), shortOf.end(), c)) << c;
  }
  // The turned box's corner points along +x, 0.707 from its centre.
  EXPECT_EQ(names(vec3(10.9f, 0, 0), 0.2f), (V{"turned"}));
  EXPECT_EQ(names(vec3(10.9f, 0, 0.5f), 0.2f), V{});
  // Far above: nothing; a mask narrows the answer.
  EXPECT_TRUE(names(vec3(0, 10, 0), 1.0f).empty());
  boxes[12]->gameObject().SetLayer(NameToLayer("Block"));  // the box 0,0
  EXPECT_EQ(names(vec3(0, 0, 0), 0.4f, LayerMask::GetMask({"Block"})), (V{"0,0"}));
}

// ---------------------------------------------------------------- bodies

TEST_F(PhysicsTest, FallingBoxLandsOnTheFloorWithOneContactCallEachSide) {
  struct Row {
    const char* name;
    vec3 center;
    vec3 scale;
    float restY;  // object position when resting on the floor's top at 0.5
  };
  for (Row r : {Row{"plain", vec3(0), vec3(1), 1.0f}, Row{"centre raised", vec3(0, 0.5f, 0), vec3(1), 0.5f},
                Row{"scaled", vec3(0), vec3(2), 1.5f}}) {
    Scene local{StandardServices};
    auto floorObj = local.CreateGameObject("floor");
    floorObj->AddComponent<BoxCollider>()->SetSize(vec3(20, 1, 20));
    auto floorLog = floorObj->AddComponent<ContactLog>();
    auto o = local.CreateGameObject("falling");
    o->transform().SetPosition(vec3(0, 4, 0));
    o->transform().SetLocalScale(r.scale);
    o->AddComponent<BoxCollider>()->SetCenter(r.center);
    auto rb = o->AddComponent<Rigidbody>();
    auto log = o->AddComponent<ContactLog>();

    local.Step(30);  // half a second: still in the air, falling
    EXPECT_TRUE(log->hits.empty()) << r.name;
    EXPECT_LT(rb->velocity().y, -3.0f) << r.name;
    local.Step(150);
    EXPECT_NEAR(o->transform().position().y, r.restY, 0.03f) << r.name;
    EXPECT_NEAR(o->transform().position().x, 0.0f, 0.01f) << r.name;
    EXPECT_LT(glm::length(rb->velocity()), 0.05f) << r.name;

    ASSERT_EQ(log->hits.size(), 1u) << r.name;
    ASSERT_EQ(floorLog->hits.size(), 1u) << r.name;
    const Collision& c = log->hits[0];
    EXPECT_TRUE(c.gameObject == floorObj);
    EXPECT_TRUE(c.rigidbody.IsNull());
    EXPECT_GT(c.relativeVelocity.y, 4.0f) << r.name;  // the floor came up at it
    ASSERT_FALSE(c.contacts.empty());
    ExpectNear(c.contacts[0].normal, Math::kUp, 0.01f, r.name);
    EXPECT_NEAR(c.contacts[0].point.y, 0.5f, 0.1f) << r.name;  // a fast landing sinks in a little
    const Collision& f = floorLog->hits[0];
    EXPECT_TRUE(f.gameObject == o);
    EXPECT_TRUE(f.rigidbody == rb);
    ExpectNear(f.contacts[0].normal, Math::kDown, 0.01f, r.name);
    // The ray sees the body where it now rests.
    RaycastHit hit;
    ASSERT_TRUE(local.physics().Raycast(vec3(0, 10, 0), Math::kDown, &hit, 20.0f));
    EXPECT_TRUE(hit.gameObject() == o) << r.name;
    EXPECT_NEAR(hit.point.y, 0.5f + r.scale.y, 0.03f) << r.name;
  }
}

TEST_F(PhysicsTest, KinematicBodySwitchedToDynamicFallsAndBackStops) {
  Floor();
  auto c = Box(vec3(0, 5, 0));
  auto rb = Body(c, true);
  Seconds(0.5f);
  EXPECT_FLOAT_EQ(c->transform().position().y, 5.0f);
  EXPECT_TRUE(rb->isKinematic());

  rb->SetKinematic(false);
  Seconds(0.5f);
  const float y = c->transform().position().y;
  EXPECT_LT(y, 4.0f);
  EXPECT_LT(rb->velocity().y, -3.0f);

  rb->SetKinematic(true);  // caught in mid-air: stays where it is
  EXPECT_EQ(rb->velocity(), vec3(0.0f));
  Seconds(0.5f);
  EXPECT_FLOAT_EQ(c->transform().position().y, y);

  rb->SetKinematic(false);
  Seconds(2.0f);
  EXPECT_NEAR(c->transform().position().y, 1.0f, 0.03f);
}

// Bodies loosened together are paired with what still stands beside them and
// with each other only in the next step: the upper two of a standing column
// must land on the lower two, not fall through them.
TEST_F(PhysicsTest, BodiesLoosenedTogetherRestOnWhatStillStands) {
  Floor();
  std::vector<Ref<Rigidbody>> column;
  for (int i = 0; i < 4; ++i) column.push_back(Body(Box(vec3(0, 1 + i, 0)), true));
  Seconds(0.5f);  // long enough to count as resting in the broadphase
  column[3]->SetKinematic(false);
  column[2]->SetKinematic(false);
  Seconds(2.0f);
  EXPECT_NEAR(column[2]->transform().position().y, 3.0f, 0.03f);
  EXPECT_NEAR(column[3]->transform().position().y, 4.0f, 0.03f);
  // Loosened and destroyed in the same frame: nothing is left to pair with.
  column[1]->SetKinematic(false);
  scene.Destroy(column[1]->gameObject());
  Seconds(2.0f);
  EXPECT_NEAR(column[2]->transform().position().y, 2.0f, 0.03f);
}

// Objects that leave between two steps give up their pairs together: what
// rested on them wakes (at once, as read), and what comes in their place
// before the next step keeps its own pairs and contacts.
TEST_F(PhysicsTest, BodiesLeavingTogetherWakeWhatRestedOnThemAndSpareWhatCameInstead) {
  Floor();
  auto left = Body(Box(vec3(-1, 1, 0)), false);
  auto right = Body(Box(vec3(1, 1, 0)), false);
  auto plank = Body(Box(vec3(0, 1.75f, 0), vec3(3, 0.5f, 1), "plank"), false);
  Seconds(4.0f);
  ASSERT_TRUE(plank->IsSleeping());
  scene.Destroy(left->gameObject());
  scene.Destroy(right->gameObject());
  scene.Step(1);
  EXPECT_FALSE(plank->IsSleeping());
  Seconds(1.5f);
  EXPECT_NEAR(plank->transform().position().y, 0.75f, 0.03f);

  // The plank's support goes and a new one stands in its place before the next step.
  auto support = Body(Box(vec3(0, 1, 4)), false);
  auto top = Body(Box(vec3(0, 2, 4), vec3(1), "top"), false);
  auto log = top->gameObject().AddComponent<ContactLog>();
  Seconds(4.0f);
  ASSERT_TRUE(top->IsSleeping());
  ASSERT_EQ(log->hits.size(), 1u);
  scene.Destroy(support->gameObject());
  scene.Step(1);  // gone at the end of this frame
  auto standIn = Body(Box(vec3(0, 1, 4), vec3(1), "stand-in"), false);
  Seconds(1.0f);
  EXPECT_NEAR(top->transform().position().y, 2.0f, 0.03f);
  ASSERT_EQ(log->hits.size(), 2u);
  EXPECT_TRUE(log->hits[1].collider == standIn->GetComponent<BoxCollider>());
  EXPECT_EQ(physics().BodyCount(), 4u);  // floor, plank, top, stand-in

  // One that comes (paired with the top box by the ray's flush) and goes
  // before any step ever looked at its pairs.
  auto passing = Body(Box(vec3(0, 3, 4), vec3(1), "passing"), false);
  EXPECT_TRUE(physics().Raycast(vec3(0, 3, 0), Math::kForward, nullptr, 10.0f));
  passing->gameObject().SetActive(false);
  EXPECT_FALSE(physics().Raycast(vec3(0, 3, 0), Math::kForward, nullptr, 10.0f));
  Seconds(0.5f);
  EXPECT_NEAR(top->transform().position().y, 2.0f, 0.03f);
  EXPECT_EQ(physics().BodyCount(), 4u);
}

// A standing body set moving keeps its contacts: a box resting on it falls with
// it, with no new contact call while they keep touching (twice: the second time
// after it stood again).
TEST_F(PhysicsTest, BoxRestingOnAStandingBodyFallsWithItWhenItStartsMoving) {
  Floor();
  auto under = Box(vec3(0, 3, 0));
  auto rb = Body(under, true);
  auto top = Box(vec3(0, 4.2f, 0));
  auto topBody = Body(top, false);
  auto log = top->gameObject().AddComponent<ContactLog>();
  for (int round = 0; round < 2; ++round) {
    rb->SetKinematic(true);
    under->transform().SetPosition(vec3(0, 3, 0));
    top->transform().SetPosition(vec3(0, 4.2f, 0));
    topBody->SetVelocity(vec3(0.0f));
    Seconds(1.0f);
    EXPECT_NEAR(top->transform().position().y, 4.0f, 0.03f) << round;
    const std::size_t hits = log->hits.size();
    rb->SetKinematic(false);
    Seconds(1.5f);
    EXPECT_NEAR(under->transform().position().y, 1.0f, 0.03f) << round;
    EXPECT_NEAR(top->transform().position().y, 2.0f, 0.03f) << round;
    EXPECT_EQ(log->hits.size(), hits) << round;
  }
}

TEST_F(PhysicsTest, RigidbodyAddedAfterTheColliderTakesItOverAndLeavesItBehindWhenRemoved) {
  Floor();
  auto c = Box(vec3(0, 3, 0));
  EXPECT_TRUE(physics().Raycast(vec3(0, 3, -5), Math::kForward, nullptr, 10.0f));
  auto rb = c->gameObject().AddComponent<Rigidbody>();
  EXPECT_TRUE(c->attachedRigidbody() == rb);
  Seconds(2.0f);
  EXPECT_NEAR(c->transform().position().y, 1.0f, 0.03f);
  // Without its body the collider stands on where it was, as a static box.
  scene.Destroy(*rb);
  Seconds(0.1f);
  EXPECT_TRUE(c->attachedRigidbody().IsNull());
  RaycastHit hit;
  ASSERT_TRUE(physics().Raycast(vec3(0, 1, -5), Math::kForward, &hit, 10.0f));
  EXPECT_TRUE(hit.collider == c);
  EXPECT_NEAR(hit.distance, 4.5f, 0.03f);
  // A template that adds the body before the collider builds the same thing.
  Template t{"block", vec3(0), Math::kIdentity, vec3(1), [](GameObject& o) {
               o.AddComponent<Rigidbody>()->SetKinematic(true);
               o.AddComponent<BoxCollider>();
             }};
  auto placed = scene.Instantiate(t, vec3(5, 1, 0), Math::kIdentity);
  ASSERT_TRUE(physics().Raycast(vec3(5, 1, -5), Math::kForward, &hit, 10.0f));
  EXPECT_TRUE(hit.gameObject() == placed);
  EXPECT_NEAR(hit.distance, 4.5f, kExact);
  Seconds(0.5f);
  EXPECT_FLOAT_EQ(placed->transform().position().y, 1.0f);
}

// Colliders and a body among other components, in any order: the body takes
// the first collider as its shape; once that one (and another component) is
// removed, the next one behind the other components takes its place, and
// without the body each collider left stands on its own.
TEST_F(PhysicsTest, BodyFindsItsShapeBehindOtherComponentsAsCollidersComeAndGo) {
  struct Plain : Component {};
  auto o = scene.CreateGameObject("mixed");
  o->transform().SetPosition(vec3(0, 1, 0));
  auto first = o->AddComponent<Plain>();
  auto small = o->AddComponent<BoxCollider>();
  small->SetSize(vec3(0.5f));
  o->AddComponent<Plain>();
  auto rb = o->AddComponent<Rigidbody>();
  rb->SetKinematic(true);
  o->AddComponent<Plain>();
  auto large = o->AddComponent<BoxCollider>();
  large->SetSize(vec3(2.0f));
  auto distance = [&] {
    RaycastHit hit;
    return physics().Raycast(vec3(0, 1, -5), Math::kForward, &hit, 10.0f) ? hit.distance : -1.0f;
  };
  scene.Step(1);
  EXPECT_NEAR(distance(), 4.75f, kExact);
  scene.Destroy(*first);
  scene.Destroy(*small);
  scene.Step(1);
  EXPECT_NEAR(distance(), 4.0f, kExact);
  auto last = o->AddComponent<BoxCollider>();
  last->SetSize(vec3(3.0f));
  scene.Destroy(*rb);
  scene.Step(1);
  EXPECT_NEAR(distance(), 3.5f, kExact);
  scene.Destroy(*last);
  scene.Step(1);
  EXPECT_NEAR(distance(), 4.0f, kExact);
}

TEST_F(PhysicsTest, PushesChangeVelocityByModeAndMass) {
  physics().SetGravity(vec3(0.0f));
  struct Row {
    ForceMode mode;
    float mass;
    vec3 push;
    vec3 expected;  // velocity right away, or after one step for the continuous modes
  };
  for (Row r : {Row{ForceMode::Impulse, 1, vec3(0, 2, 0), vec3(0, 2, 0)},
                Row{ForceMode::Impulse, 2, vec3(0, 2, 0), vec3(0, 1, 0)},
                Row{ForceMode::VelocityChange, 2, vec3(1, 0, 3), vec3(1, 0, 3)},
                Row{ForceMode::Force, 2, vec3(0, 100, 0), vec3(0, 1, 0)},  // 100 / 2 * 0.02
                Row{ForceMode::Acceleration, 2, vec3(0, 100, 0), vec3(0, 2, 0)}}) {
    auto c = Box(vec3(0, 10, 0));
    auto rb = Body(c, false);
    rb->SetMass(r.mass);
    rb->SetDrag(0);
    rb->SetAngularDrag(0);
    rb->AddForce(r.push, r.mode);
    if (r.mode == ForceMode::Force || r.mode == ForceMode::Acceleration) {
      EXPECT_EQ(rb->velocity(), vec3(0.0f));
      physics().Step(0.02f);
    }
    ExpectNear(rb->velocity(), r.expected, kExact, "mode " + std::to_string(int(r.mode)));
    scene.Destroy(c->gameObject());
    scene.Step(1);
  }
  // A kinematic body does not take pushes.
  auto k = Body(Box(vec3(0)), true);
  k->AddForce(vec3(0, 5, 0), ForceMode::Impulse);
  EXPECT_EQ(k->velocity(), vec3(0.0f));
}

TEST_F(PhysicsTest, ImpulseWakesASleepingBody) {
  Floor();
  auto rb = Body(Box(vec3(0, 1, 0)), false);
  Seconds(4.0f);  // resting long enough to fall asleep
  ASSERT_TRUE(rb->IsSleeping());
  rb->AddForce(vec3(0, 3, 0), ForceMode::Impulse);
  EXPECT_FALSE(rb->IsSleeping());
  scene.Step(6);
  EXPECT_GT(rb->transform().position().y, 1.2f);
}

TEST_F(PhysicsTest, ExplosionPushesAwayWithLinearFallOffToNothingAtTheRadius) {
  physics().SetGravity(vec3(0.0f));
  const vec3 center(0, 5, 0);
  struct Row {
    vec3 offset;
    float upwards;
    vec3 expected;  // velocity of a unit mass after an impulse-mode blast of 10, radius 4
  };
  for (Row r : {Row{vec3(1, 0, 0), 0, vec3(7.5f, 0, 0)}, Row{vec3(0, 0, -2), 0, vec3(0, 0, -5)},
                Row{vec3(0, 3, 0), 0, vec3(0, 2.5f, 0)}, Row{vec3(4, 0, 0), 0, vec3(0)},
                Row{vec3(0, 0, 6), 0, vec3(0)},
                // Lowering the centre by 1 tilts the push up by 45 degrees at distance 1.
                Row{vec3(1, 0, 0), 1, glm::normalize(vec3(1, 1, 0)) * 7.5f}}) {
    auto rb = Body(Box(center + r.offset, vec3(0.5f)), false);
    rb->SetDrag(0);
    rb->AddExplosionForce(10, center, 4, r.upwards, ForceMode::Impulse);
    ExpectNear(rb->velocity(), r.expected, kExact, "offset " + Math::Format(r.offset));
    scene.Destroy(rb->gameObject());
    scene.Step(1);
  }
  // As a continuous force (the gun's way), half way out gives half the push of one step.
  auto rb = Body(Box(center + vec3(2, 0, 0), vec3(0.5f)), false);
  rb->SetDrag(0);
  rb->AddExplosionForce(100, center, 4);
  physics().Step(0.02f);
  EXPECT_NEAR(rb->velocity().x, 50 * 0.02f, kExact);
}

// Scenes and buildings arrive as large batches, which the world files away in
// bulk; the boxes of such a batch must answer and change like any other.
TEST_F(PhysicsTest, LargeBatchOfStandingBoxesStaysQueryableAndChangeable) {
  Floor();
  std::vector<Ref<BoxCollider>> grid;
  for (int x = 0; x < 20; ++x)
    for (int z = 0; z < 20; ++z) {
      auto c = Box(vec3(x, 1, z), vec3(1), fmt::format("{},{}", x, z));
      Body(c, true);
      grid.push_back(c);
    }
  auto at = [&](int x, int z) { return grid[static_cast<std::size_t>(x * 20 + z)]; };
  auto topAt = [&](float x, float z) {
    RaycastHit hit;
    EXPECT_TRUE(physics().Raycast(vec3(x, 10, z), Math::kDown, &hit, 20.0f));
    return hit.point.y;
  };
  for (int i : {0, 7, 19}) EXPECT_NEAR(topAt(i, 19 - i), 1.5f, kExact);
  scene.Step(3);
  scene.Destroy(at(5, 5)->gameObject());
  at(0, 0)->transform().SetPosition(vec3(0, 4, 0));
  auto loose = at(10, 10)->GetComponent<Rigidbody>();
  loose->SetKinematic(false);
  loose->AddForce(vec3(0, 5, 0), ForceMode::VelocityChange);
  scene.Step(1);
  EXPECT_NEAR(topAt(5, 5), 0.5f, kExact);  // the floor shows through the hole
  EXPECT_NEAR(topAt(0, 0), 4.5f, kExact);
  EXPECT_GT(topAt(10, 10), 1.5f);  // on its way up
  Seconds(3.0f);
  EXPECT_NEAR(loose->transform().position().y, 1.0f, 0.05f);  // back down in its slot
  EXPECT_EQ(physics().OverlapSphere(vec3(5, 1, 5), 0.4f).size(), 0u);
  EXPECT_EQ(physics().OverlapSphere(vec3(2, 1, 2), 0.4f).size(), 1u);
}

// Boxes of one size share their Bullet shape: resizing or rescaling one must
// leave the others as they were, and one scaled to the same size answers alike.
TEST_F(PhysicsTest, EqualBoxesStayIndependentWhenOneIsResizedOrRescaled) {
  auto a = Box(vec3(0, 0, 0));
  auto b = Box(vec3(5, 0, 0));
  auto c = Box(vec3(10, 0, 0), vec3(0.5f));
  c->transform().SetLocalScale(vec3(2.0f));
  Body(Box(vec3(15, 0, 0)), true);
  auto topAt = [&](float x) {
    RaycastHit hit;
    EXPECT_TRUE(physics().Raycast(vec3(x, 10, 0), Math::kDown, &hit, 20.0f)) << x;
    return hit.point.y;
  };
  auto tops = [&] { return std::vector<float>{topAt(0), topAt(5), topAt(10), topAt(15)}; };
  EXPECT_EQ(tops(), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}));
  scene.Step(1);
  a->SetSize(vec3(1, 3, 1));
  EXPECT_EQ(tops(), (std::vector<float>{1.5f, 0.5f, 0.5f, 0.5f}));
  c->transform().SetLocalScale(vec3(4.0f));
  scene.Step(1);
  EXPECT_EQ(tops(), (std::vector<float>{1.5f, 0.5f, 1.0f, 0.5f}));
  EXPECT_EQ(physics().OverlapSphere(vec3(5, 0.9f, 0), 0.35f).size(), 0u);
  EXPECT_EQ(physics().OverlapSphere(vec3(0, 0.9f, 0), 0.35f).size(), 1u);
}

// A shape is held once per size, margin and scale, and goes with its last holder.
TEST(ShapeCacheTest, HoldersOfOneShapeShareItUntilTheLastLetsGo) {
  detail::ShapeCache shapes;
  auto a = shapes.Box(vec3(0.5f), 0.04f, vec3(1.0f));
  auto b = shapes.Box(vec3(0.5f), 0.04f, vec3(1.0f));
  auto otherScale = shapes.Box(vec3(0.5f), 0.04f, vec3(0.5f));
  auto otherMargin = shapes.Box(vec3(0.5f), 0.02f, vec3(1.0f));
  EXPECT_EQ(a.get(), b.get());
  EXPECT_NE(a.get(), otherScale.get());
  EXPECT_NE(a.get(), otherMargin.get());
  EXPECT_EQ(otherScale.scale(), vec3(0.5f));
  EXPECT_EQ(shapes.size(), 3u);
  a = detail::ShapeHold();
  EXPECT_EQ(shapes.size(), 3u);  // b holds it still
  b = std::move(otherScale);     // b's first shape goes with b's hold
  EXPECT_EQ(shapes.size(), 2u);
  EXPECT_EQ(b.scale(), vec3(0.5f));
  b = detail::ShapeHold();
  otherMargin = detail::ShapeHold();
  EXPECT_EQ(shapes.size(), 0u);
}

// ---------------------------------------------------------------- query version

TEST_F(PhysicsTest, QueryVersionChangesExactlyWhenQueriesCouldAnswerDifferently) {
  Floor();
  auto standing = Box(vec3(3, 1, 0));
  auto blockBox = Box(vec3(0, 1, 0));
  auto rb = Body(blockBox, true);
  scene.Step(2);
  auto v = physics().QueryVersion();
  auto unchanged = [&](const char* what) {
    EXPECT_EQ(physics().QueryVersion(), v) << what;
    v = physics().QueryVersion();
  };
  auto changed = [&](const char* what) {
    EXPECT_NE(physics().QueryVersion(), v) << what;
    v = physics().QueryVersion();
  };
  scene.Step(3);
  unchanged("steps where nothing moves");
  RaycastHit before;
  ASSERT_TRUE(physics().Raycast(vec3(0, 1, -5), Math::kForward, &before, 10.0f));
  rb->SetKinematic(false);
  unchanged("kinematic to dynamic");
  rb->AddForce(vec3(0, 4, 0), ForceMode::Impulse);
  unchanged("impulse");
  RaycastHit after;
  ASSERT_TRUE(physics().Raycast(vec3(0, 1, -5), Math::kForward, &after, 10.0f));
  EXPECT_TRUE(after.collider == before.collider);
  EXPECT_EQ(after.point, before.point);
  physics().Step(0.02f);
  changed("a step that moves a body");
  standing->transform().SetPosition(vec3(3, 2, 0));
  changed("a standing box moved");
  standing->SetTrigger(true);
  changed("trigger flag");
  standing->gameObject().SetLayer(NameToLayer("Water"));
  changed("layer");
  standing->SetSize(vec3(2));
  changed("size");
  standing->SetEnabled(false);
  changed("collider disabled");
  standing->SetEnabled(true);
  changed("collider enabled");
}

// ---------------------------------------------------------------- lifetimes

TEST_F(PhysicsTest, DestroyedOrDeactivatedColliderLeavesTheQueries) {
  auto c = Box(vec3(0, 0, 3));
  Body(c, true);
  auto hits = [&] { return physics().Raycast(vec3(0), Math::kForward, nullptr, 10.0f); };
  c->gameObject().SetActive(false);
  EXPECT_FALSE(hits());
  c->gameObject().SetActive(true);
  EXPECT_TRUE(hits());
  scene.Destroy(c->gameObject());
  EXPECT_TRUE(hits());  // destruction takes effect at the end of the frame
  scene.Step(1);
  EXPECT_FALSE(hits());
  EXPECT_TRUE(physics().OverlapSphere(vec3(0, 0, 3), 1.0f).empty());
  EXPECT_EQ(physics().ColliderCount(), 0u);
}

TEST(PhysicsLifetimeTest, SceneGoesFirstWhileHandlesToCollidersAndBodiesRemain) {
  Ref<BoxCollider> collider;
  Ref<Rigidbody> body;
  Ref<BoxCollider> destroyedEarlier;
  {
    auto scene = std::make_unique<Scene>(StandardServices);
    auto o = scene->CreateGameObject("kept");
    o->transform().SetPosition(vec3(0, 3, 0));
    collider = o->AddComponent<BoxCollider>();
    body = o->AddComponent<Rigidbody>();
    auto other = scene->CreateGameObject("gone");
    destroyedEarlier = other->AddComponent<BoxCollider>();
    scene->Destroy(*other);
    scene->Step(5);
    auto floorObj = scene->CreateGameObject("floor");  // dropped with the scene
    floorObj->AddComponent<BoxCollider>();
    floorObj->AddComponent<Rigidbody>()->SetKinematic(true);
  }
  EXPECT_FALSE(collider);
  EXPECT_FALSE(body);
  EXPECT_FALSE(destroyedEarlier);
  // The components went with the scene; the handles only remember them.
  EXPECT_DEATH(collider->SetTrigger(true), "destroyed");
  EXPECT_FALSE(RefCast<Collider>(body));
  collider.Reset();
  body.Reset();
  destroyedEarlier.Reset();
}

// Bullet's blocks (a tree node is 56 bytes) cost what the C heap charges for
// them, not the padding Bullet's own aligner adds; wider alignments still hold.
TEST(BulletHeapTest, BlocksComeUnpaddedAndAligned) {
  constexpr int kBlocks = 1000;
  std::vector<void*> blocks;
  blocks.reserve(kBlocks + 1);
  const std::size_t before = Testing::HeapBytesInUse();
  for (int i = 0; i < kBlocks; ++i) blocks.push_back(btAlignedAlloc(56, 16));
  const double perBlock = double(Testing::HeapBytesInUse() - before) / kBlocks;
  // 64 in the heap (56 asked under ASan); padded by Bullet, 96 (79 asked).
  EXPECT_LT(perBlock, 72.0);
  for (void* b : blocks) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 16, 0u);
  void* wide = btAlignedAlloc(100, 64);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide) % 64, 0u);
  blocks.push_back(wide);
  for (void* b : blocks) btAlignedFree(b);
}

// Blocks of every size Bullet asks for, small (its own pool) and large (the
// heap), mixed and freed out of order: none overlaps another, each keeps what
// was written to it, a freed block serves the next of its size, and the
// pool's count of bytes in use comes back to where it was.
TEST(BulletHeapTest, MixedBlocksStayApartAndAreCountedBack) {
  const std::size_t sizes[] = {1, 16, 17, 56, 88, 112, 128, 129, 744};
  struct Block {
    unsigned char* p;
    std::size_t size;
  };
  std::vector<Block> blocks, sorted;
  std::vector<unsigned char*> freed;
  blocks.reserve(300 * std::size(sizes));
  sorted.reserve(blocks.capacity());
  freed.reserve(blocks.capacity());
  const std::size_t before = Engine::detail::BulletBytesInUse();
  for (int round = 0; round < 300; ++round)
    for (std::size_t size : sizes)
      blocks.push_back({static_cast<unsigned char*>(btAlignedAlloc(int(size), 16)), size});
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(blocks[i].p) % 16, 0u);
    std::fill_n(blocks[i].p, blocks[i].size, static_cast<unsigned char>(i));
  }
  sorted = blocks;
  std::sort(sorted.begin(), sorted.end(), [](const Block& a, const Block& b) { return a.p < b.p; });
  for (std::size_t i = 1; i < sorted.size(); ++i) ASSERT_LE(sorted[i - 1].p + sorted[i - 1].size, sorted[i].p);
  for (std::size_t i = 0; i < blocks.size(); ++i)
    ASSERT_EQ(std::count(blocks[i].p, blocks[i].p + blocks[i].size, static_cast<unsigned char>(i)),
              std::ptrdiff_t(blocks[i].size));
  // Every other block goes, then one of each size comes: the small ones where
  // a block of their size was.
  for (std::size_t i = 0; i < blocks.size(); i += 2) {
    freed.push_back(blocks[i].p);
    btAlignedFree(blocks[i].p);
  }
  for (std::size_t size : sizes) {
    void* again = btAlignedAlloc(int(size), 16);
    if (size <= 128 && Engine::detail::BulletBytesInUse() != 0) {
      EXPECT_NE(std::find(freed.begin(), freed.end(), again), freed.end()) << size;
    }
    btAlignedFree(again);
  }
  for (std::size_t i = 1; i < blocks.size(); i += 2) btAlignedFree(blocks[i].p);
  EXPECT_EQ(Engine::detail::BulletBytesInUse(), before);
}
