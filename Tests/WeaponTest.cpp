// The gun: the weapon slot taken on shooting, the shot timer, the firing
// effects following the shoot button, and bullets aimed through the screen centre.
#include "Engine/Core/Log.h"
#include "Support/WeaponWorld.h"

#include <gtest/gtest.h>

using Engine::vec3;
using Testing::WeaponWorld;

namespace {

// Runs `frames` frames of `dt` and returns on which frames a shot left.
std::vector<int> ShotFrames(WeaponWorld& w, int frames, float dt = 1.0f / 60.0f) {
  std::vector<int> out;
  Engine::LogCapture log;
  for (int f = 0; f < frames; ++f) {
    const int before = log.Count("Shoot");
    w.scene().Step(1, dt);
    const int shots = log.Count("Shoot") - before;
    EXPECT_LE(shots, 1) << "at most one bullet a frame";
    if (shots > 0) out.push_back(f);
  }
  return out;
}

}  // namespace

TEST(Weapon, HoldingFireShootsAboutTenTimesASecondAndNeverFasterThanTheCooldown) {
  WeaponWorld w;
  w.HoldFire(true);
  const auto shots = ShotFrames(w, 120);
  EXPECT_GE(shots.size(), 17u);
  EXPECT_LE(shots.size(), 20u);
  ASSERT_FALSE(shots.empty());
  EXPECT_EQ(shots[0], 0) << "the first frame of holding fires";
  for (std::size_t i = 1; i < shots.size(); ++i)
    EXPECT_GE(shots[i] - shots[i - 1], 6) << "0.1 seconds are six frames";
  EXPECT_EQ(w.LiveBullets(), shots.size()) << "each shot makes one bullet";
}

TEST(Weapon, TheShotTimerRunsOnGameTime) {
  struct Case {
    const char* what;
    float dt;
    float timeScale;
    int frames;
    std::size_t shots;
  };
  const Case cases[] = {
      // The short frame of the first shot counts before the first long one.
      {"long frames fire one bullet each", 0.3f, 1.0f, 4, 3},
      {"a paused game fires once and then waits", 1.0f / 60.0f, 0.0f, 60, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WeaponWorld w;
    w.scene().time().timeScale = c.timeScale;
    w.HoldFire(true);
    Engine::LogCapture log;
    w.scene().Step(1, 1.0f / 60.0f);  // fires at once whatever the scale
    EXPECT_EQ(log.Count("Shoot"), 1);
    const auto shots = ShotFrames(w, c.frames, c.dt);
    EXPECT_EQ(shots.size(), c.shots);
  }
}

TEST(Weapon, ABulletWithoutABodyStillFiresAndResetsTheTimer) {
  WeaponWorld w;
  auto bare = std::make_shared<Engine::Template>();
  bare->name = "BareBullet";
  w.gun->bulletPrefab = bare;
  w.HoldFire(true);
  const auto shots = ShotFrames(w, 13);
  EXPECT_EQ(shots, (std::vector<int>{0, 6, 12}));
  EXPECT_TRUE(w.scene().Find("BareBullet"));
}

TEST(Weapon, TheFiringEffectsFollowTheButtonFromItsFirstAndLastFrame) {
  WeaponWorld w;
  EXPECT_EQ(w.animator->speed, 0.0f);
  EXPECT_FALSE(w.muzzleFlash->isPlaying());
  for (int round = 0; round < 2; ++round) {
    w.HoldFire(true);
    w.Step(1);
    EXPECT_EQ(w.animator->speed, 1.0f);
    EXPECT_TRUE(w.muzzleFlash->isPlaying());
    w.Step(5);
    EXPECT_TRUE(w.muzzleFlash->isPlaying());
    w.HoldFire(false);
    w.Step(1);
    EXPECT_EQ(w.animator->speed, 0.0f) << "frozen at once";
    EXPECT_FALSE(w.muzzleFlash->isPlaying());
  }
}

TEST(Weapon, ShootingTakesTheWeaponSlotFromWhateverWasSelected) {
  struct Case {
    const char* what;
    bool slot0IsWeapon;
    int selected;
    int gridRequests;  // openInventoryEvents calls the first held frame causes
  };
  const Case cases[] = {
      {"from an empty block slot", true, 2, 0},
      {"from the gun: not touched", true, 0, 0},
      // A block slot at 0 tells a needless re-selection apart: it would ask for the grid.
      {"slot 0 a block slot and already selected: not touched", false, 0, 0},
      {"slot 0 a block slot, slot 2 selected", false, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WeaponWorld::Options o;
    o.slot0IsWeapon = c.slot0IsWeapon;
    WeaponWorld w(o);
    if (c.selected != 0) w.TapSlot(c.selected);
    const int opened = w.inventoryOpened;
    w.HoldFire(true);
    Engine::LogCapture log;
    w.Step(1);
    EXPECT_EQ(w.inventory->GetSelectedSlotIndex(), 0);
    EXPECT_EQ(w.inventoryOpened - opened, c.gridRequests);
    EXPECT_EQ(w.minigun->activeSelf(), c.slot0IsWeapon);
    EXPECT_EQ(log.Count("Shoot"), 1);
  }
}

TEST(Weapon, BulletsFlyFromTheMuzzleToThePointUnderTheScreenCentre) {
  struct Case {
    const char* what;
    float wallZ;  // a wall straight ahead; 0: none
    bool aimsAtWall;
  };
  // The eye is at z = -10 looking along +z; the ray reaches 100 units.
  const Case cases[] = {
      {"a wall 30 units away", 20.0f, true},
      {"a wall beyond the ray's reach", 95.0f, false},
      {"nothing ahead", 0.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WeaponWorld w;
    if (c.wallZ != 0)
      for (int x = -2; x <= 2; ++x)
        for (int y = 1; y <= 4; ++y) w.b.w.Place({float(x), float(y), c.wallZ});
    w.Step(2);
    w.HoldFire(true);
    w.Step(1);
    auto bullets = w.scene().FindObjectsOfType<Testing::Bullet>();
    ASSERT_EQ(bullets.size(), 1u);
    const vec3 velocity = bullets[0]->GetComponent<Engine::Rigidbody>()->velocity();
    EXPECT_NEAR(glm::length(velocity), 20.0f, 1e-3f);
    const vec3 muzzle = w.muzzle->transform().position();
    const vec3 expected = c.aimsAtWall ? glm::normalize(vec3(0, 1.6f, c.wallZ - 0.5f) - muzzle)
                                       : w.b.camera->transform().forward();
    EXPECT_NEAR(glm::dot(glm::normalize(velocity), expected), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(bullets[0]->transform().position(), muzzle), 0.0f, 0.5f)
        << "starts at the muzzle";
  }
}

TEST(Weapon, ATowerShotAtItsBaseComesDownAndIsGoneAfterwards) {
  WeaponWorld::Options o;
  o.lookAt = {0, 1.0f, 0};  // the screen centre on the tower's lowest block
  WeaponWorld w(o);
  std::vector<Testing::BlockRef> tower;
  for (int y = 1; y <= 6; ++y) tower.push_back(w.b.w.Place({0, float(y), 0}));
  w.Step(3);
  w.HoldFire(true);
  w.Step(1);
  w.HoldFire(false);
  w.Step(60);  // the bullet's flight of half a second, the blast and the support wave
  EXPECT_EQ(w.LiveBullets(), 0u);
  for (auto& b : tower) {
    EXPECT_TRUE(b->isBroken()) << b->transform().position().y;
    EXPECT_FALSE(b->GetComponent<Engine::Rigidbody>()->isKinematic());
  }
  EXPECT_EQ(w.b.m->PlacedBlocks().size(), 0u);
  w.Step(180);
  for (auto& b : tower) EXPECT_FALSE(b);
}
