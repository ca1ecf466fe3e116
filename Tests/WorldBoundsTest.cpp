// Nothing the engine holds is ever a pose that is not finite, and nothing stands
// in physics past the world's bounds: such values are refused where they come
// in, and what was there is kept.
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/Input/Input.h"
#include "Engine/Input/ScriptedInputSource.h"
#include "Engine/Physics/BoxCollider.h"
#include "Engine/Physics/PhysicsWorld.h"
#include "Engine/Physics/Rigidbody.h"
#include "Engine/World/StandardServices.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace Engine;

namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

bool Finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

TEST(WorldBounds, TransformKeepsItsPoseWhenGivenOneThatIsNotFinite) {
  struct Case {
    const char* name;
    std::function<void(Transform&)> set;
  };
  const Case cases[] = {
      {"position NaN", [](Transform& t) { t.SetPosition({kNaN, 0, 0}); }},
      {"local position infinite", [](Transform& t) { t.SetLocalPosition({0, kInf, 0}); }},
      {"rotation NaN", [](Transform& t) { t.SetRotation(quat(kNaN, 0, 0, 0)); }},
      {"rotation of length zero", [](Transform& t) { t.SetLocalRotation(quat(0, 0, 0, 0)); }},
      {"scale infinite", [](Transform& t) { t.SetLocalScale({1, 1, -kInf}); }},
      {"pose with a NaN position", [](Transform& t) { t.SetPositionAndRotation({0, 0, kNaN}, Math::kIdentity); }},
  };
  Scene scene{StandardServices};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parent = scene.CreateGameObject("parent");
    parent->transform().SetPosition({10, 0, 0});
    auto o = scene.CreateGameObject("o", &parent->transform());
    o->transform().SetPositionAndRotation({1, 2, 3}, Math::Euler(0, 30, 0));
    const vec3 p = o->transform().position();
    const quat q = o->transform().rotation();
    const vec3 s = o->transform().lossyScale();
    LogCapture log;
    c.set(o->transform());
    c.set(o->transform());
    EXPECT_EQ(o->transform().position(), p);
    EXPECT_EQ(o->transform().rotation(), q);
    EXPECT_EQ(o->transform().lossyScale(), s);
    EXPECT_EQ(log.Texts(LogLevel::Warning).size(), 1u);  // once per object
  }
}

class WorldBoundsPhysics : public ::testing::Test {
 protected:
  Ref<BoxCollider> Box(vec3 position, bool dynamic = false) {
    auto o = scene.CreateGameObject("box");
    o->transform().SetPosition(position);
    auto c = o->AddComponent<BoxCollider>();
    auto rb = o->AddComponent<Rigidbody>();
    rb->SetKinematic(!dynamic);
    return c;
  }
  bool HitAt(vec3 from, vec3 direction) { return scene.physics().Raycast(from, direction, nullptr, 50.0f); }
  Scene scene{StandardServices};
};

TEST_F(WorldBoundsPhysics, ABlockBeyondTheBoundsTakesNoPartUntilItComesBack) {
  // One block far out, then a batch large enough to have the world rebuild its
  // tree of standing objects (a stack overflow when that box reached infinity).
  LogCapture log;
  auto far = Box({0, 1, 3.4e38f});
  for (int i = 0; i < 256; ++i) Box({float(i % 16), float(1 + i / 16), 3});
  scene.Step(5);
  EXPECT_EQ(scene.physics().BodyCount(), 256u);
  EXPECT_EQ(log.Count("[physics] 'box' is beyond 1000000 units or not finite; it takes no part in physics there"), 1);

  // Back inside, it stands where it is; out again, it leaves once more.
  far->transform().SetPosition({-5, 1, 0});
  scene.Step(1);
  EXPECT_TRUE(HitAt({-5, 1, -5}, {0, 0, 1}));
  EXPECT_EQ(scene.physics().BodyCount(), 257u);
  far->transform().SetPosition({2e6f, 1, 0});
  scene.Step(1);
  EXPECT_FALSE(HitAt({-5, 1, -5}, {0, 0, 1}));
  EXPECT_EQ(scene.physics().BodyCount(), 256u);
  EXPECT_EQ(log.Texts(LogLevel::Warning).size(), 2u);

  // A collider too large for the bounds is kept out the same way.
  auto huge = Box({0, 1, -10});
  huge->SetSize(vec3(3e6f));
  scene.Step(1);
  EXPECT_FALSE(HitAt({0, 5, -10}, {0, -1, 0}));
  EXPECT_EQ(scene.physics().BodyCount(), 256u);
}

TEST_F(WorldBoundsPhysics, ABodyThrownPastTheBoundsStopsWhereItWas) {
  auto thrown = Box({0, 10, 0}, true);
  scene.Step(1);
  thrown->GetComponent<Rigidbody>()->SetVelocity({0, 0, 3e38f});
  scene.Step(3);
  const vec3 p = thrown->transform().position();
  EXPECT_TRUE(Finite(p));
  EXPECT_LE(std::abs(p.z), PhysicsWorld::kWorldLimit);
  EXPECT_TRUE(Finite(thrown->GetComponent<Rigidbody>()->velocity()));
}

TEST(WorldBoundsInput, PointerValuesThatAreNotFiniteAreDroppedAndHugeOnesHeld) {
  Scene scene{StandardServices};
  auto script = std::make_shared<ScriptedInputSource>();
  Input& input = scene.input();
  input.SetSource(script);
  input.SetScreenSize(800, 600);
  LogCapture log;
  script->MoveMouseBy(0, {3.4e38f, -3.4e38f});
  script->MoveMouseBy(1, {kNaN, 1});
  script->MoveMouseBy(2, {kInf, 1});
  scene.Step(1);
  EXPECT_EQ(input.mouseDelta(), vec2(1e5f, -1e5f));
  scene.Step(1);
  EXPECT_EQ(input.mouseDelta(), vec2(0.0f));
  scene.Step(1);
  EXPECT_EQ(input.mouseDelta(), vec2(0.0f));
  EXPECT_EQ(log.Texts(LogLevel::Warning).size(), 1u);
}
