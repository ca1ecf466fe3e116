// The capsule mover: walking on the ground and on blocks, walls of every kind
// of collider, sliding along them, the step limit, falling and landing, and
// what it leaves alone (rays, triggers, its own colliders).
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/Physics/BoxCollider.h"
#include "Engine/Physics/CharacterController.h"
#include "Engine/Physics/PhysicsWorld.h"
#include "Engine/Physics/Rigidbody.h"
#include "Engine/World/StandardServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace Engine;

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kGroundTop = 0.5f;
// Where the object stands when its capsule (height 2, centre at the origin) rests on the ground.
constexpr float kStandY = kGroundTop + 1.0f;

// A ground whose top is at y = 0.5 and a mover (height 2, radius 0.5) standing on it.
struct Rig {
  Rig() {
    Box(vec3(0.0f), vec3(60.0f, 1.0f, 60.0f), "ground");
    auto o = scene.CreateGameObject("player");
    o->transform().SetPosition(vec3(0.0f, kStandY + 0.05f, 0.0f));
    cc = o->AddComponent<CharacterController>();
    Frames(5, vec3(0.0f));  // settle onto the ground
  }

  Ref<BoxCollider> Box(vec3 position, vec3 size = vec3(1.0f), const std::string& name = "block") {
    auto o = scene.CreateGameObject(name);
    o->transform().SetPosition(position);
    auto c = o->AddComponent<BoxCollider>();
    c->SetSize(size);
    return c;
  }
  // A wall of unit blocks across z, its near face at x = nearX, standing on the ground.
  void Wall(float nearX, const std::string& kind) {
    for (int z = -6; z <= 6; ++z) {
      auto b = Box(vec3(nearX + 0.5f, kGroundTop + 0.5f, static_cast<float>(z)));
      if (kind == "trigger") b->SetTrigger(true);
      if (kind == "kinematic" || kind == "dynamic")
        b->gameObject().AddComponent<Rigidbody>()->SetKinematic(kind == "kinematic");
    }
  }

  // Frames as the player runs them: a walk, then gravity (held at -2 on the ground).
  void Frames(int n, vec3 walkPerSecond) {
    for (int i = 0; i < n; ++i) {
      scene.Step(1);
      walkFlags = cc->Move(walkPerSecond * kDt);
      fall = cc->isGrounded() ? -2.0f : fall - 9.81f * kDt;
      cc->Move(vec3(0.0f, fall * kDt, 0.0f));
    }
  }
  vec3 pos() const { return cc->transform().position(); }

  Scene scene{StandardServices};
  Ref<CharacterController> cc;
  float fall = 0.0f;
  CollisionFlags walkFlags = CollisionFlags::None;
};

struct MoverTest : ::testing::Test, Rig {};

}  // namespace

TEST_F(MoverTest, WalksOnTheGroundAndStaysGrounded) {
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_NEAR(pos().y, kStandY, 0.05f);
  for (int i = 0; i < 60; ++i) {
    Frames(1, vec3(5.0f, 0.0f, 0.0f));
    ASSERT_TRUE(cc->isGrounded()) << "frame " << i;
  }
  EXPECT_NEAR(pos().x, 5.0f, 0.02f);
  EXPECT_NEAR(pos().z, 0.0f, 1e-4f);
  EXPECT_NEAR(pos().y, kStandY, 0.05f);
  EXPECT_GE(pos().y, kStandY);  // never sunk into the ground
  EXPECT_NEAR(cc->velocity().x, 5.0f, 0.01f);
}

TEST(MoverWallsTest, WallsOfEverySolidKindStopItAndATriggerDoesNot) {
  struct Case {
    const char* kind;
    bool stops;
  };
  const float nearX = 3.0f;
  for (Case c : {Case{"static", true}, Case{"kinematic", true}, Case{"dynamic", true},
                 Case{"trigger", false}}) {
    SCOPED_TRACE(c.kind);
    Rig r;
    r.Wall(nearX, c.kind);
    r.Frames(30, vec3(0.0f));  // loose blocks come to rest
    r.Frames(120, vec3(5.0f, 0.0f, 0.0f));
    if (c.stops) {
      EXPECT_LT(r.pos().x, nearX - 0.5f);
      EXPECT_GT(r.pos().x, nearX - 0.5f - 0.1f);  // right up against it
      EXPECT_NEAR(r.pos().y, kStandY, 0.05f);     // not climbed
      EXPECT_TRUE(Any(r.walkFlags & CollisionFlags::Sides));
    } else {
      EXPECT_GT(r.pos().x, nearX + 2.0f);
      EXPECT_EQ(r.walkFlags, CollisionFlags::None);
    }
  }
}

TEST_F(MoverTest, SlidesAlongAWallWhenWalkingIntoItAtAnAngle) {
  Wall(2.0f, "static");
  const vec3 diagonal = glm::normalize(vec3(1.0f, 0.0f, 1.0f)) * 5.0f;
  Frames(60, diagonal);
  EXPECT_LT(pos().x, 1.5f);
  EXPECT_GT(pos().x, 1.4f);
  // Along the wall it keeps the whole of that part of the walk, less the
  // frames spent reaching the wall.
  EXPECT_GT(pos().z, 3.3f);
  EXPECT_LT(pos().z, diagonal.z * 1.01f);
  EXPECT_TRUE(cc->isGrounded());
}

TEST_F(MoverTest, StopsInACornerOfTwoWalls) {
  Wall(2.0f, "static");
  for (int x = -6; x <= 1; ++x) Box(vec3(static_cast<float>(x), kGroundTop + 0.5f, 2.5f));
  const vec3 diagonal = glm::normalize(vec3(1.0f, 0.0f, 1.0f)) * 5.0f;
  Frames(60, diagonal);
  EXPECT_NEAR(pos().x, 1.48f, 0.03f);
  EXPECT_NEAR(pos().z, 1.48f, 0.03f);
  EXPECT_LE(pos().x, 1.5f);
  EXPECT_LE(pos().z, 1.5f);
}

TEST_F(MoverTest, JumpsOntoABlockStandsOnItAndWalksOffItsEdge) {
  // A platform one block high from x = 2 on.
  Box(vec3(2.0f + 5.0f, kGroundTop + 0.5f, 0.0f), vec3(10.0f, 1.0f, 10.0f), "platform");
  bool jumped = false;
  int groundedOnTheWayUp = 0;
  for (int i = 0; i < 120; ++i) {
    scene.Step(1);
    const CollisionFlags walk = cc->Move(vec3(4.0f * kDt, 0.0f, 0.0f));
    const bool grounded = cc->isGrounded();
    if (grounded && fall > 0.0f) ++groundedOnTheWayUp;  // rising past the platform's edge
    if (grounded && Any(walk & CollisionFlags::Sides) && !jumped) {
      fall = 6.264f;  // the player's jump speed
      jumped = true;
    } else if (grounded && fall < 0.0f) {
      fall = -2.0f;
    } else if (!grounded) {
      fall -= 9.81f * kDt;
    }
    cc->Move(vec3(0.0f, fall * kDt, 0.0f));
  }
  EXPECT_TRUE(jumped);
  EXPECT_EQ(groundedOnTheWayUp, 0);
  EXPECT_GT(pos().x, 4.0f);
  EXPECT_NEAR(pos().y, kStandY + 1.0f, 0.05f);
  EXPECT_TRUE(cc->isGrounded());

  // Walking back off the edge it falls to the ground.
  Frames(150, vec3(-4.0f, 0.0f, 0.0f));
  EXPECT_LT(pos().x, 1.0f);
  EXPECT_NEAR(pos().y, kStandY, 0.05f);
  EXPECT_TRUE(cc->isGrounded());
}

TEST(MoverStepTest, StepsUpLedgesNoHigherThanTheStepOffset) {
  struct Case {
    float height;
    bool climbs;
  };
  for (Case c : {Case{0.1f, true}, Case{0.25f, true}, Case{0.35f, false}, Case{0.5f, false},
                 Case{1.0f, false}}) {
    SCOPED_TRACE("ledge " + std::to_string(c.height));
    Rig r;
    ASSERT_FLOAT_EQ(r.cc->stepOffset(), 0.3f);
    // A wide ledge from x = 2 on.
    r.Box(vec3(2.0f + 5.0f, kGroundTop + c.height * 0.5f, 0.0f), vec3(10.0f, c.height, 10.0f),
          "ledge");
    r.Frames(90, vec3(4.0f, 0.0f, 0.0f));
    if (c.climbs) {
      EXPECT_GT(r.pos().x, 4.0f);
      EXPECT_NEAR(r.pos().y, kStandY + c.height, 0.05f);
      EXPECT_TRUE(r.cc->isGrounded());
    } else {
      EXPECT_LT(r.pos().x, 2.0f);
      EXPECT_NEAR(r.pos().y, kStandY, 0.05f);
    }
  }
}

TEST_F(MoverTest, WalksAcrossTheTopsOfBlocks) {
  // A floor of unit blocks with its top at 1.5, the mover put on it.
  for (int x = -2; x <= 12; ++x)
    for (int z = -2; z <= 2; ++z) {
      auto b = Box(vec3(static_cast<float>(x), kGroundTop + 0.5f, static_cast<float>(z)));
      b->gameObject().AddComponent<Rigidbody>()->SetKinematic(true);
    }
  cc->transform().SetPosition(vec3(0.3f, kStandY + 1.05f, 0.2f));
  Frames(5, vec3(0.0f));
  ASSERT_TRUE(cc->isGrounded());
  const vec3 before = pos();
  Frames(120, vec3(4.0f, 0.0f, 0.0f));
  EXPECT_NEAR(pos().x - before.x, 8.0f, 0.02f);  // no seam held it back
  EXPECT_NEAR(pos().y, kStandY + 1.0f, 0.05f);
  EXPECT_TRUE(cc->isGrounded());
}

TEST_F(MoverTest, FallsLandsAndReportsGroundOnlyOnceDown) {
  cc->transform().SetPosition(vec3(0.0f, 6.0f, 0.0f));
  fall = 0.0f;
  Frames(1, vec3(0.0f));
  EXPECT_FALSE(cc->isGrounded());
  int frames = 0;
  while (!cc->isGrounded() && frames < 300) {
    Frames(1, vec3(0.0f));
    ++frames;
    if (!cc->isGrounded()) {
      ASSERT_GT(pos().y, kStandY);
    }
  }
  // About sqrt(2 * 4.5 / 9.81) = 0.96 s of fall.
  EXPECT_NEAR(frames / 60.0f, 0.96f, 0.05f);
  EXPECT_NEAR(pos().y, kStandY, 0.07f);
  // Held down at -2, it rests on the ground, a skin above it.
  Frames(2, vec3(0.0f));
  EXPECT_TRUE(Any(cc->collisionFlags() & CollisionFlags::Below));
  EXPECT_NEAR(pos().y, kStandY + cc->skinWidth(), 0.01f);

  // A jump leaves the ground at once and comes back down to it.
  fall = 6.264f;
  cc->Move(vec3(0.0f, fall * kDt, 0.0f));
  EXPECT_FALSE(cc->isGrounded());
  float top = pos().y;
  for (int i = 0; i < 120 && !cc->isGrounded(); ++i) {
    scene.Step(1);
    fall -= 9.81f * kDt;
    cc->Move(vec3(0.0f, fall * kDt, 0.0f));
    top = std::max(top, pos().y);
  }
  EXPECT_NEAR(top - kStandY, 2.0f, 0.1f);
  EXPECT_TRUE(cc->isGrounded());
}

TEST_F(MoverTest, HitsItsHeadOnACeiling) {
  // A slab whose underside is 0.5 above the top of the capsule.
  Box(vec3(0.0f, kStandY + 1.5f + 0.5f, 0.0f), vec3(4.0f, 1.0f, 4.0f), "ceiling");
  const CollisionFlags f = cc->Move(vec3(0.0f, 2.0f, 0.0f));
  EXPECT_TRUE(Any(f & CollisionFlags::Above));
  EXPECT_NEAR(pos().y, kStandY + 0.5f, 0.05f);
  EXPECT_LT(pos().y, kStandY + 0.5f);
  EXPECT_FALSE(cc->isGrounded());
}

TEST_F(MoverTest, IsInvisibleToRaysAndIgnoresItsOwnColliders) {
  // A collider on the mover's own object (and one on a child) does not hold it back.
  cc->gameObject().AddComponent<BoxCollider>()->SetSize(vec3(1.0f, 2.0f, 1.0f));
  auto child = scene.CreateGameObject("eyes", &cc->transform());
  child->transform().SetLocalPosition(vec3(0.3f, 0.5f, 0.0f));
  child->AddComponent<BoxCollider>()->SetSize(vec3(0.5f));
  Frames(30, vec3(5.0f, 0.0f, 0.0f));
  EXPECT_NEAR(pos().x, 2.5f, 0.02f);

  // A ray through the capsule (where no collider of its own is) passes it by.
  cc->gameObject().GetComponent<BoxCollider>()->SetEnabled(false);
  child->SetActive(false);
  auto far = Box(vec3(pos().x + 5.0f, kStandY, 0.0f), vec3(1.0f), "far");
  RaycastHit hit;
  ASSERT_TRUE(scene.physics().Raycast(vec3(pos().x - 3.0f, kStandY, 0.0f), Math::kRight, &hit, 20.0f,
                                      kAllLayers));
  EXPECT_TRUE(hit.collider == far);
}

TEST_F(MoverTest, ABlockDroppedOnItRestsOnItsHeadAndFallsWhenItWalksAway) {
  const float head = kStandY + 1.0f;
  auto block = Box(vec3(0.0f, head + 2.0f, 0.0f), vec3(1.0f), "dropped");
  auto rb = block->gameObject().AddComponent<Rigidbody>();
  Frames(120, vec3(0.0f));
  EXPECT_NEAR(block->bounds().min().y, head, 0.1f);
  EXPECT_NEAR(pos().y, kStandY, 0.05f);  // not pressed into the ground
  Frames(60, vec3(3.0f, 0.0f, 0.0f));
  Frames(60, vec3(0.0f));
  EXPECT_NEAR(block->bounds().min().y, kGroundTop, 0.05f);
  EXPECT_NEAR(pos().x, 3.0f, 0.05f);
}

TEST_F(MoverTest, ABlockBuiltWhereItStandsPushesItOutOnTop) {
  Box(vec3(0.0f, kGroundTop + 0.5f, 0.0f), vec3(1.0f), "built");
  Frames(10, vec3(0.0f));
  EXPECT_NEAR(pos().x, 0.0f, 0.01f);
  EXPECT_NEAR(pos().y, kStandY + 1.0f, 0.05f);
  EXPECT_TRUE(cc->isGrounded());
}

TEST(MoverSettingsTest, BadValuesAreRefusedWithOneLineEach) {
  Scene scene{StandardServices};
  auto cc = scene.CreateGameObject("p")->AddComponent<CharacterController>();
  LogCapture log;
  cc->SetHeight(-1.0f);
  cc->SetRadius(std::nanf(""));
  cc->SetSkinWidth(-0.1f);
  cc->SetStepOffset(INFINITY);
  cc->SetSlopeLimit(200.0f);
  cc->SetCenter(vec3(NAN));
  EXPECT_EQ(log.Lines().size(), 6u);
  EXPECT_FLOAT_EQ(cc->height(), 2.0f);
  EXPECT_FLOAT_EQ(cc->radius(), 0.5f);
  EXPECT_EQ(cc->Move(vec3(NAN)), CollisionFlags::None);
  EXPECT_EQ(log.Lines().size(), 7u);
  EXPECT_EQ(cc->transform().position(), vec3(0.0f));

  // A switched-off mover stays put and says so once.
  cc->SetEnabled(false);
  cc->Move(vec3(1.0f, 0.0f, 0.0f));
  cc->Move(vec3(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(log.Lines().size(), 8u);
  EXPECT_EQ(cc->transform().position(), vec3(0.0f));
}
