// The construction mode: choosing a blueprint, moving and turning it under the
// orbiting build camera, placing or cancelling it, and the taps that build it.
#include "Engine/Core/Log.h"
#include "Support/BlueprintWorld.h"

#include <gtest/gtest.h>

using Engine::vec2;
using Engine::vec3;
using Testing::Block;
using Testing::BlueprintWorld;

namespace {

// Each axis is checked by itself, so a failure shows which one is off. The default tolerance
// leaves room for expected values written to three decimals, such as 9.330.
void ExpectNear(vec3 a, vec3 b, float tol = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// The test framework makes a new fixture for each test, so the angle, mode and objects left by one
// test never reach the next.
struct Construction : ::testing::Test {
  BlueprintWorld b;
  void SetUp() override {
    b.WithConstruction();
    // The valid indexes are 0, a row of three, and 1, a column of two stones; 2 is the first index
    // out of range.
    b.construction->builds = {{b.Row(3)}, {b.Blueprint({{"Stone", {0, 1, 0}}, {"Stone", {0, 2, 0}}})}};
  }
  // Places blueprint `id` where the player stands; the frame after it is placed.
  Engine::Ref<Testing::BuildPrefab> Placed(int id) {
    b.construction->StartBuilding(id);
    // The handle is taken while the blueprint is still being placed; after Build the tests reach
    // it through inWorld().
    auto p = b.construction->placing();
    b.Step(1);
    b.construction->Build();
    b.Step(1);
    return p;
  }
  // True only when all four switches agree, so a half-finished change of mode counts as not being
  // in game mode. A false result alone does not prove that building mode is complete.
  bool GameMode() const {
    return b.player->activeSelf() && b.gameRoot->activeSelf() && !b.buildRoot->activeSelf() &&
           !b.buildCamera->gameObject().activeSelf();
  }
};

}  // namespace

TEST_F(Construction, AChoiceStandsAtThePlayersRoundedPlaceOnHeightZeroInBuildingMode) {
  struct Case {
    vec3 player;
    vec3 root;
  };
  // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -3.5 gives -4 and -2.5 gives -2.
  // Rounding halves away from zero would fail the first case with 3. The player's height, 7.3 or
  // 1, is dropped.
  for (const Case& c : {Case{{2.5f, 7.3f, -3.5f}, {2, 0, -4}}, Case{{3.5f, 1, 0.4f}, {4, 0, 0}},
                        Case{{-2.5f, 0, 0.5f}, {-2, 0, 0}}}) {
    b.player->transform().SetPosition(c.player);
    b.construction->StartBuilding(0);
    auto placing = b.construction->placing();
    ASSERT_TRUE(placing);
    EXPECT_EQ(placing->transform().position(), c.root);
    EXPECT_TRUE(placing->blocks[0]->GetComponent<Quarrystead::BuildSystem::BuildAlpha>());
    EXPECT_TRUE(placing->buildingConstruction == b.construction);
    EXPECT_FALSE(GameMode());
    EXPECT_TRUE(b.buildRoot->activeSelf());
    EXPECT_TRUE(Engine::Camera::Main(b.w.scene) == b.camera);  // the player's view is still on
    b.camera->gameObject().SetActive(false);  // as it is when the player's body hides it
    EXPECT_TRUE(Engine::Camera::Main(b.w.scene) == b.buildCamera);
    b.construction->CancelBuild();
    // Restored before the checks below, which expect the player's camera to be the main one, and
    // for the next case, which uses the same world.
    b.camera->gameObject().SetActive(true);
    EXPECT_TRUE(GameMode());
    EXPECT_TRUE(Engine::Camera::Main(b.w.scene) == b.camera);
    // Destruction takes effect at the end of a frame, so the handle tests false only after a step.
    b.Step(1);
    EXPECT_FALSE(placing);  // a cancel leaves nothing behind
  }
}

TEST_F(Construction, ABadIndexCreatesNothingButStillAbandonsAnUnfinishedBlueprint) {
  auto first = Placed(0);
  // Counted while the first blueprint stands, so the smaller count at the end shows that its
  // objects went and were not replaced.
  const auto objects = b.w.scene.ObjectCount();
  b.construction->StartBuilding(2);  // the length of builds
  b.construction->StartBuilding(-1);
  // Checked before any step: the mode is right at once, while the removal of the old blueprint
  // needs the frame below.
  EXPECT_TRUE(GameMode());
  EXPECT_FALSE(b.construction->placing());
  b.Step(1);
  EXPECT_FALSE(first);
  EXPECT_FALSE(b.construction->inWorld());
  EXPECT_LT(b.w.scene.ObjectCount(), objects);

  // A finished one is left alone.
  auto done = Placed(0);
  // Loops over a copy, so the loop holds even if building a block changes the blueprint's own
  // list.
  for (const auto& r : std::vector(done->objectsRenderers)) done->BuildBlock(r);
  const auto blocks = done->blocks;
  b.construction->StartBuilding(5);
  b.Step(2);
  for (const auto& o : blocks) EXPECT_TRUE(o);
}

TEST_F(Construction, ASecondChoiceWhilePlacingReplacesTheOneBeingPlaced) {
  b.construction->StartBuilding(0);
  auto first = b.construction->placing();
  b.construction->StartBuilding(1);
  auto second = b.construction->placing();
  EXPECT_FALSE(second == first);
  b.Step(1);
  EXPECT_FALSE(first);
  ASSERT_TRUE(second);
  EXPECT_FALSE(GameMode());
  b.construction->Build();
  EXPECT_TRUE(GameMode());
  // No step comes between Build and this check, so the blueprint must count as placed within the
  // call itself.
  EXPECT_TRUE(b.construction->inWorld() == second);
}

TEST_F(Construction, FourTurnsComeBackToZeroAndTheAngleCarriesToTheNextChoice) {
  b.construction->RotateBuilding();  // nothing being placed: nothing turns
  EXPECT_EQ(b.construction->rotationAngle(), 0.0f);
  b.construction->StartBuilding(0);
  auto placing = b.construction->placing();
  // The fourth turn must give 0 and not 360, because the angle is compared exactly.
  for (float expected : {90.0f, 180.0f, 270.0f, 0.0f}) {
    b.construction->RotateBuilding();
    EXPECT_EQ(b.construction->rotationAngle(), expected);
    EXPECT_NEAR(placing->transform().eulerAngles().y, expected, 1e-3f);
    EXPECT_NEAR(placing->transform().eulerAngles().x, 0.0f, 1e-3f);
  }
  // Leaves the angle at 90, which the cancel does not reset. The next turn adds 90 to that and
  // applies the whole sum, hence 180 on a blueprint that stood at 0.
  b.construction->RotateBuilding();
  b.construction->CancelBuild();
  b.construction->StartBuilding(0);  // made unturned; the first turn jumps to 180
  EXPECT_NEAR(b.construction->placing()->transform().eulerAngles().y, 0.0f, 1e-3f);
  b.construction->RotateBuilding();
  EXPECT_NEAR(b.construction->placing()->transform().eulerAngles().y, 180.0f, 1e-3f);
}

TEST_F(Construction, TheStickMovesTheBlueprintOneUnitPerStepOnlyBeyondHalfAPush) {
  b.construction->StartBuilding(0);
  auto placing = b.construction->placing();
  b.Step(1);
  // The push is about 0.57 long but only 0.4 on each axis, so this also shows that the threshold
  // applies to each axis and not to the length.
  b.PushStick(0.4f, 0.4f);
  b.Step(30);
  EXPECT_EQ(placing->transform().position(), vec3(0, 0, 0));
  EXPECT_EQ(b.construction->movementTimer(), 0.0f);
  b.ReleaseStick();
  b.Step(1);
  // Straight ahead of the build camera (which looks along +z): one unit a step.
  b.PushStick(0.0f, 0.6f);
  std::vector<int> stepFrames;
  for (int frame = 1; frame <= 40; ++frame) {
    const float z = placing->transform().position().z;
    b.Step(1);
    if (placing->transform().position().z != z) {
      stepFrames.push_back(frame);
      // The timer starts again from zero at each step, which is what keeps the gaps below equal.
      EXPECT_EQ(b.construction->movementTimer(), 0.0f);
      EXPECT_EQ(placing->transform().position().z, z + 1.0f);
    }
  }
  // Guards the indexing below. Even at a step every 7 frames, 40 frames hold five: 7, 14, 21, 28
  // and 35.
  ASSERT_GE(stepFrames.size(), 5u);
  // Steps fall on whole frames a tenth of a second apart, the remainder dropped.
  const int gap = stepFrames[1] - stepFrames[0];
  // A tenth of a second is six frames of 1/60, but float rounding in the summed time can push the
  // step to the seventh.
  EXPECT_TRUE(gap == 6 || gap == 7) << gap;
  for (std::size_t i = 1; i < stepFrames.size(); ++i) EXPECT_EQ(stepFrames[i] - stepFrames[i - 1], gap);
  EXPECT_EQ(placing->transform().position().x, 0.0f);
  EXPECT_EQ(placing->transform().position().y, 0.0f);
}

TEST_F(Construction, TheBuildCameraOrbitsTheBlueprintAndLooksTwoUnitsAboveIt) {
  // Away from the origin, so a camera circling the world's centre instead of the blueprint would
  // fail.
  b.player->transform().SetPosition({3, 0, 1});
  b.construction->StartBuilding(0);
  b.Step(1);
  const vec3 root(3, 0, 1);
  auto& eye = b.buildCamera->transform();
  ExpectNear(eye.position(), root + vec3(0, 5, -10));
  ExpectNear(eye.forward(), glm::normalize(root + vec3(0, 2, 0) - eye.position()));
  // A level right vector means the camera has no roll.
  EXPECT_NEAR(eye.right().y, 0.0f, 1e-5f);
  // One drag of 100 pixels to the right in one frame: 100 x 54 x 1/60 = 90 degrees of yaw.
  b.construction->rotationSpeed = 54.0f;
  const int f = b.next();
  b.script->PressFinger(f, 1, {500, 300});
  b.script->MoveFinger(f + 1, 1, {600, 300});
  b.Step(2);
  EXPECT_NEAR(b.construction->yaw(), 90.0f, 1e-3f);
  ExpectNear(eye.position(), root + vec3(-10, 5, 0));
  // Back to no yaw, then 100 pixels down at a third of the speed: 30 degrees of pitch.
  b.script->MoveFinger(f + 2, 1, {500, 300});
  // The drag back must be stepped at the old speed before the speed changes, or it would not undo
  // the full 90 degrees.
  b.Step(1);
  b.construction->rotationSpeed = 18.0f;
  b.script->MoveFinger(b.next(), 1, {500, 200});
  b.Step(1);
  EXPECT_NEAR(b.construction->pitch(), 30.0f, 1e-3f);
  // Turning the offset (0, 5, -10) by 30 degrees gives y = 5 x 0.866 + 10 x 0.5 = 9.330 and z =
  // -10 x 0.866 + 5 x 0.5 = -6.160.
  ExpectNear(eye.position(), root + vec3(0, 9.330f, -6.160f));
  ExpectNear(eye.forward(), glm::normalize(root + vec3(0, 2, 0) - eye.position()));
  // However far the finger goes, the pitch stays inside its limits.
  b.construction->rotationSpeed = 1.0f;
  // Each drag overshoots a limit. From 200 to -5000 is 5200 / 60, about 87 degrees on top of 30;
  // the next two are about 167 down and 417 up, so the last ends at exactly 60.
  for (float y : {-5000.0f, 5000.0f, -20000.0f}) {
    b.script->MoveFinger(b.next(), 1, {500, y});
    b.Step(1);
    EXPECT_GE(b.construction->pitch(), -30.0f);
    EXPECT_LE(b.construction->pitch(), 60.0f);
  }
  EXPECT_EQ(b.construction->pitch(), 60.0f);
}

TEST_F(Construction, OnlyDragsRightOfTheScreensMiddlePixelTurnTheCamera) {
  b.input.SetScreenSize(1081, 600);
  b.construction->StartBuilding(0);
  b.Step(1);
  struct Case {
    float x;
    bool turns;
  };
  // The case that must not turn comes first: the pitch is not reset between cases, so once it has
  // changed the check against zero would no longer tell them apart.
  for (const Case& c : {Case{540, false}, Case{541, true}}) {
    const float before = b.construction->yaw();
    const int f = b.next();
    b.script->PressFinger(f, 2, {c.x, 300});
    // Only y changes, so a drag that counts alters the pitch and leaves the yaw as it was.
    b.script->MoveFinger(f + 1, 2, {c.x, 310});  // moved, but ends where it does
    b.script->ReleaseFinger(f + 2, 2);
    b.Step(3);
    EXPECT_EQ(b.construction->pitch() != 0.0f, c.turns) << c.x;
    EXPECT_EQ(b.construction->yaw(), before);
  }
}

TEST_F(Construction, ATapWithinFiftyPixelsAndTenUnitsBuildsTheGhostItHits) {
  // The player's view at (0, 6, -8) is 9.4 units from the ghost at (0, 1, 0).
  auto placed = Placed(0);
  auto target = placed->objectsRenderers[0];
  const vec2 at = b.Pixel(target->transform().position());
  struct Case {
    const char* what;
    vec2 from;
    bool builds;
  };
  // Both taps end on the ghost and differ only in where they began. The refused one runs first,
  // while the target is still unbuilt; the limit of 50 itself is allowed.
  const Case cases[] = {{"ends 50.5 pixels away", at + vec2(50.5f, 0), false},
                        {"ends exactly 50 pixels away", at + vec2(0, 50), true}};
  for (const Case& c : cases) {
    // A new capture for each case, so the count covers that tap alone.
    Engine::LogCapture log;
    const int f = b.next();
    b.script->PressFinger(f, 0, c.from);
    b.script->MoveFinger(f + 1, 0, at);
    b.script->ReleaseFinger(f + 2, 0, at);
    b.Step(3);
    EXPECT_EQ(target->GetComponent<Block>()->IsBuilt, c.builds) << c.what;
    EXPECT_EQ(log.Count("Blueprint block tapped: Stone"), c.builds ? 1 : 0) << c.what;
  }
  EXPECT_EQ(placed->remaining(), 2);
}

TEST_F(Construction, AGhostBeyondTenUnitsOfTheMainCameraCannotBeTapped) {
  struct Case {
    float distance;
    bool builds;
  };
  for (const Case& c : {Case{12.0f, false}, Case{9.0f, true}}) {
    // A fresh world for each case, so no camera pose or built block carries over.
    BlueprintWorld w;
    w.WithConstruction();
    w.construction->builds = {{w.Row(2)}};
    w.construction->StartBuilding(0);
    w.Step(1);
    w.construction->Build();
    w.Step(1);
    // Straight down onto the block's top face, `distance` from it.
    auto& view = w.camera->transform();
    // The height comes to 1 + distance, 13 and 10 here, above a block centred at height 1.
    view.SetPositionAndRotation({0, 1.5f + c.distance - 0.5f, 0}, Engine::Math::Euler(90, 0, 0));
    auto block = w.construction->inWorld()->objectsRenderers[0]->GetComponent<Block>();
    // The pixel is worked out after the camera has moved, since it depends on the view.
    w.Touch(w.Pixel({0, 1, 0}), 2);
    w.Step(3);
    // The handle is tested first because reading through one whose object is gone stops the
    // program.
    EXPECT_EQ(block && block->IsBuilt, c.builds) << c.distance;
  }
}

TEST_F(Construction, ATapOverAControlBuildsNothing) {
  auto placed = Placed(0);
  auto target = placed->objectsRenderers[0];
  const vec2 at = b.Pixel(target->transform().position());
  // A control covering the ghost on the screen.
  auto canvas = b.w.scene.CreateGameObject("Over")->AddComponent<Engine::Canvas>();
  auto rt = Engine::RectTransform::Create(b.w.scene, "Button", canvas->rectTransform().Get());
  rt->Set(vec2(0), vec2(0), vec2(0.5f), vec2(80), at);
  rt->gameObject().AddComponent<Engine::Image>();
  b.Touch(at, 2);
  b.Step(3);
  EXPECT_FALSE(target->GetComponent<Block>()->IsBuilt);
  // The same tap is repeated with the control hidden, which proves that the control blocked it and
  // not a poor aim.
  canvas->gameObject().SetActive(false);
  b.Touch(at, 2);
  b.Step(3);
  EXPECT_TRUE(target->GetComponent<Block>()->IsBuilt);
}
