// The two display helpers: the T key that makes see-through objects solid, and
// rounding an object onto the whole-unit grid.
#include "Engine/Core/Scene.h"
#include "Engine/Input/Input.h"
#include "Engine/Input/ScriptedInputSource.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Mesh.h"
#include "Engine/World/StandardServices.h"
#include "Scripts/BlockTransparency.h"
#include "Scripts/RoundPosition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Engine::vec3;

// Both objects carry their own helper, so one key press has to reach two components, while a
// direct call has to reach one.
TEST(BlockTransparency, ShowsSeeThroughFromTheFirstFrameAndEveryCarrierTurnsSolidOnT) {
  Engine::Scene scene{Engine::StandardServices};
  auto script = std::make_shared<Engine::ScriptedInputSource>();
  Engine::Input& input = scene.input();
  input.SetSource(script);
  auto clear = std::make_shared<Engine::Material>(Engine::Shaders::kUnlitTransparent, "Clear");
  auto solid = std::make_shared<Engine::Material>(Engine::Shaders::kLit, "Solid");
  std::vector<Engine::Ref<Engine::MeshRenderer>> looks;
  std::vector<Engine::Ref<BlockTransparency>> helpers;
  for (int i = 0; i < 2; ++i) {
    auto o = scene.CreateGameObject("Shown");
    looks.push_back(o->AddComponent<Engine::MeshRenderer>());
    // The renderer begins with the solid material, so finding the clear one after the first step
    // shows that the helper put it there.
    looks.back()->SetSharedMaterial(solid);
    helpers.push_back(o->AddComponent<BlockTransparency>());
    helpers.back()->opaqueMaterial = solid;
    helpers.back()->transparentMaterial = clear;
  }
  scene.Step(1);
  for (auto& l : looks) EXPECT_EQ(l->sharedMaterial(), clear);
  // The tap is scripted for the frame the source has reached, so the single step that follows is
  // the one expected to see it.
  script->TapKey(script->frame(), Engine::KeyCode::T);
  scene.Step(1);
  for (auto& l : looks) EXPECT_EQ(l->sharedMaterial(), solid);
  for (auto& h : helpers) EXPECT_FALSE(h->transparent());
  script->TapKey(script->frame(), Engine::KeyCode::T);  // again: nothing changes
  scene.Step(2);
  for (auto& l : looks) EXPECT_EQ(l->sharedMaterial(), solid);
  helpers[0]->SetTransparent(true);  // an event list may ask for either look
  EXPECT_EQ(looks[0]->sharedMaterial(), clear);
  // Unlike the key, a direct SetTransparent call changes the look of its own object alone, so the
  // second one stays solid.
  EXPECT_EQ(looks[1]->sharedMaterial(), solid);
}

TEST(RoundPosition, CoordinatesGoToTheNearestWholeNumberHalvesToEvenClampedAndNanToZero) {
  struct Case {
    double in;
    int out;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Halves show the rule best: 0.5 and 2.5 go down to 0 and 2, while 1.5 goes up to 2, the even
  // neighbour each time. Values past the int range, infinities included, stop at its nearer end.
  const Case cases[] = {{0.5, 0},   {1.5, 2},         {2.5, 2},           {-1.5, -2},         {-2.5, -2},
                        {3.6, 4},   {7.49, 7},        {-0.0, 0},          {1e10, 2147483647}, {-1e10, -2147483648},
                        {inf, 2147483647}, {-inf, -2147483648}, {std::nan(""), 0}};
  for (const Case& c : cases) EXPECT_EQ(RoundPosition::RoundCoordinate(c.in), c.out) << c.in;

  Engine::Scene scene{Engine::StandardServices};
  auto parent = scene.CreateGameObject("Parent");
  // The offset, the turn and the scale of 3 make the child's local coordinates differ from its
  // world ones, so rounding the local position would miss the expected world result.
  parent->transform().SetPositionAndRotation({0.25f, 0, 0}, Engine::Math::Euler(0, 37, 0));
  parent->transform().SetLocalScale(vec3(3));
  auto child = scene.CreateGameObject("Rounded", &parent->transform());
  auto top = scene.CreateGameObject("RoundedTop");
  struct Pose {
    Engine::GameObject* o;  // under a turned, scaled parent, or not
    vec3 world, rounded;
  };
  // The last z of 1e10 is clamped to 2147483647, which a float cannot hold; the nearest float is
  // 2147483648, hence that expected value.
  for (const Pose& p : {Pose{child.Get(), {2.5f, -0.5f, 3.6f}, {2, 0, 4}},
                        Pose{top.Get(), {-2.5f, 7.49f, 1e10f}, {-2, 7, 2147483648.0f}}}) {
    auto o = p.o->Self();
    auto round = o->AddComponent<RoundPosition>();
    o->transform().SetPosition(p.world);
    round->Round();
    const vec3 got = o->transform().position();
    EXPECT_NEAR(got.x, p.rounded.x, 1e-3f);
    EXPECT_NEAR(got.y, p.rounded.y, 1e-3f);
    // The tolerance grows with the value: about 0.001 for 4, but about 2147 for 2147483648, where
    // neighbouring floats lie more than a hundred apart.
    EXPECT_NEAR(got.z, p.rounded.z, p.rounded.z * 1e-6f + 1e-3f);
  }
  top->transform().SetPosition({-0.0f, 0, 0});
  top->GetComponent<RoundPosition>()->Round();
  // Negative zero compares equal to zero, so only the sign bit can tell whether rounding left it
  // behind.
  EXPECT_FALSE(std::signbit(top->transform().position().x));
}
