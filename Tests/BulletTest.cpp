// The bullet's explosion: blocks whose colliders reach into the blast break and
// are then pushed away; triggers, untagged bodies and blocks outside are left
// alone, and a block already broken is pushed but not broken again.
#include "Engine/Core/Log.h"
#include "Engine/Core/Random.h"
#include "Engine/Physics/BoxCollider.h"
#include "Engine/Physics/Rigidbody.h"
#include "Scripts/WeaponSystem/Bullet.h"
#include "Support/BlockWorld.h"
#include "Support/WeaponWorld.h"

#include <gtest/gtest.h>

using Engine::vec3;
using Testing::BlockRef;
using Testing::BlockWorld;
using Testing::Bullet;

namespace {

// Up in the air, so no ground contact muddles the pushes: three blocks apart
// from each other whose colliders reach into a blast at kCentre, a block wholly
// outside it, a trigger tagged "Block" and an untagged free body inside it, and
// a block broken earlier that a second blast at kLooseCentre reaches.
struct Blast {
  static constexpr vec3 kCentre{0.0f, 10.0f, 0.0f};
  static constexpr vec3 kLoose{20.0f, 10.0f, 0.0f};
  static constexpr vec3 kLooseCentre{20.3f, 10.0f, 0.0f};

  explicit Blast(float force) {
    Engine::Random::Seed(7);
    // 0.7 from the centre, a third of a turn apart: no two boxes touch.
    for (vec3 d : {vec3(0.7f, 0, 0), vec3(-0.35f, 0, 0.606f), vec3(-0.35f, 0, -0.606f)})
      inside.push_back(w.Place(kCentre + d));
    outside = w.Place(kCentre + vec3(2.5f, 0, 0));
    loose = w.Place(kLoose);

    ghost = w.Spawn(kCentre + vec3(0, 0.8f, 0));  // as a blueprint's ghost block
    ghost->GetComponent<Engine::BoxCollider>()->SetTrigger(true);
    auto ghostBody = ghost->GetComponent<Engine::Rigidbody>();
    ghostBody->SetKinematic(false);
    ghostBody->SetUseGravity(false);

    auto crate = w.scene.CreateGameObject("Crate");
    crate->transform().SetPosition(kCentre + vec3(0, -0.8f, 0));
    crate->AddComponent<Engine::BoxCollider>()->SetSize(vec3(0.4f));
    untagged = crate->AddComponent<Engine::Rigidbody>();
    untagged->SetUseGravity(false);

    bullet = w.scene.CreateGameObject("Bullet")->AddComponent<Bullet>();
    bullet->explosionForce = force;
    w.Step(2);
    loose->BreakBlock(true);
    w.Step(1);
    // Back where the second blast reaches it, at rest, at the moment it goes off.
    loose->transform().SetPosition(kLoose);
    loose->GetComponent<Engine::Rigidbody>()->SetVelocity(vec3(0.0f));
  }
  void Explode() {
    log.Clear();
    Engine::Random::Seed(11);  // the same break impulses in every world
    bullet->Explode(kCentre);
    bullet->Explode(kLooseCentre);
  }
  vec3 Velocity(const BlockRef& b) const { return b->GetComponent<Engine::Rigidbody>()->velocity(); }

  BlockWorld w;
  std::vector<BlockRef> inside;
  BlockRef outside, loose, ghost;
  Engine::Ref<Engine::Rigidbody> untagged;
  Engine::Ref<Bullet> bullet;
  Engine::LogCapture log;
};

}  // namespace

TEST(Bullet, TheBlastBreaksEveryBlockReachingIntoItAndNothingElse) {
  Blast b(100.0f);
  b.Explode();
  for (auto& block : b.inside) {
    EXPECT_TRUE(block->isBroken());
    EXPECT_FALSE(block->GetComponent<Engine::Rigidbody>()->isKinematic()) << "a loose body now";
  }
  EXPECT_EQ(b.log.Count("Block destroyed!"), 3) << "the broken block is not broken again";
  EXPECT_FALSE(b.outside->isBroken());
  EXPECT_TRUE(b.outside->GetComponent<Engine::Rigidbody>()->isKinematic());
  EXPECT_FALSE(b.ghost->isBroken()) << "a trigger is no block to break";
  EXPECT_FALSE(b.loose->GetComponent<Engine::Rigidbody>()->isKinematic());
  b.w.Step(3);
  for (auto& block : b.inside) EXPECT_TRUE(block) << "removed 1 to 3 seconds later";
  b.w.Step(185);
  for (auto& block : b.inside) EXPECT_FALSE(block);
  EXPECT_TRUE(b.outside);
}

TEST(Bullet, TheBlastPushesBrokenBlocksAwayFromItsCentreAfterBreakingThem) {
  // The same world with and without force: the same random break impulses, so
  // the difference in velocity is the blast's push alone.
  Blast pushed(100.0f), still(0.0f);
  std::vector<vec3> before;
  for (auto& b : pushed.inside) before.push_back(b->transform().position());
  before.push_back(pushed.loose->transform().position());
  pushed.Explode();
  still.Explode();
  pushed.w.Step(3);
  still.w.Step(3);
  std::vector<BlockRef> flung = pushed.inside;
  flung.push_back(pushed.loose);
  std::vector<BlockRef> control = still.inside;
  control.push_back(still.loose);
  for (std::size_t i = 0; i < flung.size(); ++i) {
    SCOPED_TRACE(i);
    const vec3 push = pushed.Velocity(flung[i]) - still.Velocity(control[i]);
    const vec3 centre = i < 3 ? Blast::kCentre : Blast::kLooseCentre;
    const vec3 away = before[i] - centre;
    EXPECT_GT(glm::length(push), 0.05f);
    EXPECT_GT(glm::dot(glm::normalize(push), glm::normalize(away)), 0.95f);
  }
  EXPECT_EQ(pushed.Velocity(pushed.ghost), vec3(0.0f)) << "triggers are not pushed";
  EXPECT_EQ(pushed.untagged->velocity(), vec3(0.0f)) << "untagged bodies are not pushed";
  EXPECT_EQ(pushed.Velocity(pushed.outside), vec3(0.0f));
}

TEST(Bullet, ItExplodesOnItsFirstContactAndVanishes) {
  struct Case {
    const char* what;
    bool blockAhead;
  };
  const Case cases[] = {{"into a block", true}, {"into the ground, nothing near", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BlockWorld w;
    BlockRef target = c.blockAhead ? w.Place({0, 1, 5}) : nullptr;
    BlockRef far = w.Place({10, 1, 10});
    w.Step(2);
    auto bullet = w.scene.Instantiate(*Testing::MakeBulletTemplate(), {0, 1, 0}, Engine::Math::kIdentity);
    const vec3 heading = c.blockAhead ? vec3(0, 0, 1) : vec3(0, -1, 1);
    bullet->GetComponent<Engine::Rigidbody>()->AddForce(heading * 20.0f, Engine::ForceMode::VelocityChange);
    std::vector<vec3> blasts;
    bullet->GetComponent<Bullet>()->explodeEvents.AddListener([&](vec3 at) { blasts.push_back(at); });
    Engine::LogCapture log;
    w.Step(30);
    EXPECT_FALSE(bullet);
    ASSERT_EQ(blasts.size(), 1u) << "one explosion, on the first contact";
    // Falling steeply, it meets the ground within a physics step or two of where its path does.
    EXPECT_NEAR(blasts[0].z, c.blockAhead ? 4.4f : 0.5f, c.blockAhead ? 0.35f : 0.7f) << "where it hit";
    if (target) {
      EXPECT_TRUE(target->isBroken());
    }
    EXPECT_FALSE(far->isBroken());
    EXPECT_EQ(log.Count("Block destroyed!"), c.blockAhead ? 1 : 0);
  }
}
