// Blueprints in the world: ghost blocks, layers by height, building block by
// block with the progress display, and the hand-over of a finished building.
#include "Engine/Core/Log.h"
#include "Engine/Physics/BoxCollider.h"
#include "Engine/Physics/Layers.h"
#include "Scripts/BuildSystem/BlueprintSaver.h"
#include "Support/BlueprintWorld.h"

#include <gtest/gtest.h>

using Engine::vec3;
using Quarrystead::BuildSystem::BuildAlpha;
using Testing::Block;
using Testing::BlueprintWorld;
using Testing::Cells;

namespace {

std::vector<std::size_t> LayerSizes(const Testing::BuildPrefab& b) {
  std::vector<std::size_t> out;
  for (const auto& layer : b.Layers()) out.push_back(layer.size());
  return out;
}

// Finds a renderer by where it stands in the world, so tests need not know its place in the list.
// Empty entries are skipped, and nullptr comes back when nothing is within 0.01 of the point.
Engine::Ref<Engine::MeshRenderer> RendererAt(const Testing::BuildPrefab& b, vec3 at) {
  for (const auto& r : b.objectsRenderers)
    if (r && glm::distance(r->transform().position(), at) < 0.01f) return r;
  return nullptr;
}

// The flags follow the order of objectsRenderers, which is the order the cells were given in, not
// the order of height. Every entry must be set, as there is no check for empty ones here.
std::vector<bool> Visible(const Testing::BuildPrefab& b) {
  std::vector<bool> out;
  for (const auto& r : b.objectsRenderers) out.push_back(r->gameObject().activeInHierarchy());
  return out;
}

}  // namespace

TEST(Blueprint, LayersGroupHeightsWithinAMillionthOfTheirSizeCountedFromTheLayersFirstBlock) {
  struct Case {
    const char* what;
    std::vector<float> heights;
    std::vector<std::size_t> layers;
  };
  // Near 1000 the tolerance is 0.001, so a step of 0.0005 stays in the layer and one of 0.002
  // opens a new one. In the chaining case the third height is 0.0000014 above the first, past the
  // tolerance of 0.000001, although it is only 0.0000007 above the second.
  const Case cases[] = {
      {"zero, zero, one, two", {1, 0, 2, 0}, {2, 1, 1}},
      {"within a millionth", {1000.0f, 1000.0005f, 1001.0f}, {2, 1}},
      {"beyond a millionth", {1000.0f, 1000.002f}, {1, 1}},
      // Each step is within the tolerance of the one before, not of the first.
      {"no chaining", {1.0f, 1.0000007f, 1.0000014f}, {2, 1}},
      {"one course", {3, 3, 3}, {3}},
  };
  for (const Case& c : cases) {
    BlueprintWorld b;
    b.WithConstruction();
    auto prefab = b.Ghostly(b.Row(int(c.heights.size())));
    // Only the heights change, and before the first Step, because the layers are made at start-up.
    for (std::size_t i = 0; i < c.heights.size(); ++i) {
      auto& t = prefab->blocks[i]->transform();
      t.SetPosition({t.position().x, c.heights[i], 0});
    }
    b.Step(1);  // start-up sorts by the heights it finds
    EXPECT_EQ(LayerSizes(*prefab), c.layers) << c.what;
    // Moving it later changes nothing.
    prefab->transform().SetPosition({5, 3, 5});
    EXPECT_EQ(LayerSizes(*prefab), c.layers) << c.what;
  }
}

TEST(Blueprint, GhostBlocksAreSeeThroughSwitchedOffTriggersOnTheBuildLayerWithTheirMark) {
  BlueprintWorld b;
  auto prefab = b.Ghostly(b.Blueprint({{"Stone", {0, 1, 0}}, {"Glass", {1, 1, 0}}}));
  b.Step(1);
  for (const auto& o : prefab->blocks) {
    auto r = o->GetComponent<Engine::MeshRenderer>();
    // Each ghost has a material of its own, so fading it does not fade the placed blocks of the
    // same kind.
    EXPECT_TRUE(r->hasOwnMaterial());
    EXPECT_EQ(r->material()->shader(), Engine::Shaders::kIncreaseContrastTransparent);
    EXPECT_FLOAT_EQ(r->material()->GetFloat("_Alpha"), 0.5f);
    // The component is switched off, so its start-up search for neighbours has not run; the empty
    // neighbour set below shows the same.
    EXPECT_FALSE(o->GetComponent<Block>()->enabled());
    EXPECT_FALSE(o->GetComponent<Block>()->isCheckPending());
    EXPECT_FALSE(o->GetComponent<Engine::Rigidbody>());
    EXPECT_TRUE(o->GetComponent<Engine::BoxCollider>()->isTrigger());
    EXPECT_TRUE(o->GetComponent<BuildAlpha>());
    EXPECT_EQ(o->layer(), Engine::NameToLayer("Build"));
    EXPECT_TRUE(o->GetComponent<Block>()->neighboringBlocks.empty());  // it has not started
  }
  // Rays see ghosts only when they ask for triggers; the kind's shared material is untouched.
  Engine::RaycastHit hit;
  auto& physics = b.w.scene.physics();
  // The ray falls from y = 5 through the ghost at (0, 1, 0). Asked to collide with triggers it
  // stops at the ghost; told to ignore them it goes on to the ground beneath.
  EXPECT_TRUE(physics.Raycast({0, 5, 0}, {0, -1, 0}, &hit, 10, Engine::kAllLayers,
                              Engine::QueryTriggerInteraction::Collide));
  EXPECT_EQ(hit.collider->gameObject().name(), "Stone");
  EXPECT_TRUE(physics.Raycast({0, 5, 0}, {0, -1, 0}, &hit, 10, Engine::kAllLayers,
                              Engine::QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.collider->gameObject().name(), "Ground");
}

TEST(Blueprint, OpacityIsClampedAndAShaderWithoutAlphaIsStillSwitched) {
  struct Case {
    float alpha;
    float expected;
  };
  // Opacity is held to 0..1: 1.5 becomes 1, -1 becomes 0, and 0.25 passes unchanged. No frame is
  // stepped here, so the call has to work on a prefab that has only just been instantiated.
  for (const Case& c : {Case{1.5f, 1.0f}, Case{-1.0f, 0.0f}, Case{0.25f, 0.25f}}) {
    BlueprintWorld b;
    auto root = b.w.scene.Instantiate(*b.Row(1), {0, 0, 0}, Engine::Math::kIdentity);
    auto prefab = root->GetComponent<Testing::BuildPrefab>();
    prefab->SetBlockTransparency(c.alpha);
    EXPECT_FLOAT_EQ(prefab->objectsRenderers[0]->material()->GetFloat("_Alpha"), c.expected) << c.alpha;
  }
  BlueprintWorld b;
  auto root = b.w.scene.Instantiate(*b.Row(2), {0, 0, 0}, Engine::Math::kIdentity);
  auto prefab = root->GetComponent<Testing::BuildPrefab>();
  prefab->increaseContrastTransparentShader = Engine::Shaders::kUnlitColor;  // no "_Alpha"
  // An empty entry must cost one warning and not stop the loop over the others.
  prefab->objectsRenderers[1] = nullptr;
  Engine::LogCapture log;
  prefab->SetBlockTransparency(0.5f);
  const auto& m = prefab->blocks[0]->GetComponent<Engine::MeshRenderer>()->material();
  EXPECT_EQ(m->shader(), Engine::Shaders::kUnlitColor);
  // Switching to a shader without the property must not add it to the material.
  EXPECT_FALSE(m->HasFloat("_Alpha"));
  EXPECT_EQ(log.Texts(Engine::LogLevel::Warning), std::vector<std::string>{"Renderer at index 1 is null."});
  // The block of the empty entry is still made a ghost; its look is left alone.
  EXPECT_TRUE(prefab->blocks[1]->GetComponent<BuildAlpha>());
  EXPECT_FALSE(prefab->blocks[1]->GetComponent<Engine::MeshRenderer>()->hasOwnMaterial());
}

TEST(Blueprint, OnlyTheLowestLayerShowsAndTheNextOpensWhenItsLastBlockIsBuilt) {
  BlueprintWorld b;
  b.WithConstruction();
  // Two blocks on the ground, one above, one on top of that.
  auto prefab = b.Ghostly(b.Blueprint(
      {{"Stone", {0, 2, 0}}, {"Stone", {0, 1, 0}}, {"Stone", {1, 1, 0}}, {"Stone", {0, 3, 0}}}));
  // Set before the first Step, because start-up shows the initial progress only when there is a
  // controller.
  prefab->buildingConstruction = b.construction;
  b.Step(1);
  EXPECT_EQ(prefab->progressText->text, "0/4");
  EXPECT_FLOAT_EQ(prefab->progressBar->rect().width, 0.0f);
  EXPECT_FALSE(prefab->progressPanel->activeSelf());
  EXPECT_EQ(Visible(*prefab), (std::vector<bool>{true, true, true, true}));  // being placed: all
  // No frame is stepped from here to the end of the test, so the count can change only through the
  // BuildBlock calls below.
  prefab->StartAutoBuild();
  prefab->ShowByLayers();
  EXPECT_TRUE(prefab->progressPanel->activeSelf());
  // The list has the block at y = 2 first, then the two on the ground, then the one at y = 3, so
  // the lowest layer is the middle pair.
  EXPECT_EQ(Visible(*prefab), (std::vector<bool>{false, true, true, false}));

  auto ground0 = RendererAt(*prefab, {0, 1, 0});
  prefab->BuildBlock(ground0);
  prefab->BuildBlock(ground0);  // twice: counted once
  EXPECT_EQ(prefab->remaining(), 3);
  EXPECT_EQ(prefab->progressText->text, "1/4");
  EXPECT_FLOAT_EQ(prefab->progressBar->rect().width, 75.0f);  // a quarter of 300
  // The other ground block is still a ghost, so the next layer stays hidden; the built one stays
  // in sight.
  EXPECT_EQ(Visible(*prefab), (std::vector<bool>{false, true, true, false}));
  EXPECT_EQ(prefab->currentLayer(), 0);

  prefab->BuildBlock(RendererAt(*prefab, {1, 1, 0}));  // the layer's last: the next opens now
  EXPECT_EQ(prefab->currentLayer(), 1);
  EXPECT_EQ(Visible(*prefab), (std::vector<bool>{true, true, true, false}));
  // A built block of an unfinished blueprint keeps its marker and layer, is solid, and cannot break.
  auto built = ground0->GetComponent<Block>();
  EXPECT_TRUE(built->IsBuilt);
  EXPECT_FALSE(ground0->GetComponent<Engine::BoxCollider>()->isTrigger());
  EXPECT_TRUE(ground0->GetComponent<BuildAlpha>());
  EXPECT_EQ(ground0->gameObject().layer(), Engine::NameToLayer("Build"));
  EXPECT_EQ(ground0->material()->shader(), Engine::Shaders::kIncreaseContrastOpaque);
  built->BreakBlock(false);
  EXPECT_FALSE(built->isBroken());
}

TEST(Blueprint, BuildingASeeThroughKindKeepsItsShaderAtFullOpacity) {
  BlueprintWorld b;
  // The stone block is never built, which keeps the blueprint unfinished while the glass is looked
  // at.
  auto prefab = b.Ghostly(b.Blueprint({{"Glass", {0, 1, 0}}, {"Stone", {1, 1, 0}}}));
  b.Step(1);
  prefab->ShowByLayers();
  auto glass = RendererAt(*prefab, {0, 1, 0});
  prefab->BuildBlock(glass);
  // Stone changes to the opaque shader when built, as the test above shows. Glass has to stay
  // see-through, so only its opacity goes up, from the ghost's 0.5 to 1.
  EXPECT_EQ(glass->material()->shader(), Engine::Shaders::kIncreaseContrastTransparent);
  EXPECT_FLOAT_EQ(glass->material()->GetFloat("_Alpha"), 1.0f);
}

TEST(Blueprint, TheLastTapHandsEveryBlockOverToStandLinkAndCollapseLikePlacedOnes) {
  BlueprintWorld b;
  b.WithConstruction();
  // A bridge: two piers and a deck over the gap between them.
  Cells cells = {{"Stone", {0, 1, 0}}, {"Stone", {4, 1, 0}}};
  for (int x = 0; x <= 4; ++x) cells.push_back({"Stone", {x, 2, 0}});
  b.construction->builds.push_back({b.Blueprint(cells)});
  // The way through the controller: StartBuilding picks the entry of builds by its index, the Step
  // lets the new prefab start up and sort its layers, and Build sets it down.
  b.construction->StartBuilding(0);
  auto prefab = b.construction->placing();
  b.Step(1);
  b.construction->Build();
  const int layers = int(prefab->Layers().size());
  ASSERT_EQ(layers, 2);
  Engine::LogCapture log;
  // Taps the layers from the bottom up. The layer count is taken beforehand and each layer is
  // copied, so the loops do not depend on what BuildBlock does to the prefab's own lists.
  for (int layer = 0; layer < layers; ++layer)
    for (const auto& r : std::vector(prefab->Layers()[layer])) prefab->BuildBlock(r);
  EXPECT_EQ(log.Count("Blueprint block built, blocks left: 0"), 1);
  EXPECT_TRUE(prefab->builded);
  EXPECT_EQ(prefab->progressText->text, "7/7");
  EXPECT_FLOAT_EQ(prefab->progressBar->rect().width, 300.0f);
  EXPECT_FALSE(prefab->progressPanel->activeSelf());
  // The controller lets go of the building at the last tap, before any frame has passed.
  EXPECT_FALSE(b.construction->inWorld());
  // Copied now because the prefab that holds the list is gone after the next Step.
  const auto blocks = prefab->blocks;
  b.Step(1);
  EXPECT_FALSE(prefab);  // the root went at the end of the frame
  for (const auto& o : blocks) {
    ASSERT_TRUE(o);
    auto block = o->GetComponent<Block>();
    EXPECT_TRUE(block->enabled());
    // A block still marked as built refuses to break, so the mark has to go before the building
    // can collapse.
    EXPECT_FALSE(block->IsBuilt);
    EXPECT_FALSE(o->GetComponent<BuildAlpha>());
    EXPECT_EQ(o->layer(), 6);
    // The blocks no longer hang under the prefab's root, whose removal they have to outlive.
    EXPECT_EQ(o->transform().parent(), nullptr);
    ASSERT_TRUE(o->GetComponent<Engine::Rigidbody>());
    EXPECT_TRUE(o->GetComponent<Engine::Rigidbody>()->isKinematic());
    EXPECT_FALSE(o->GetComponent<Engine::BoxCollider>()->isTrigger());
  }
  EXPECT_EQ(b.m->PlacedBlocks().size(), blocks.size());
  b.Step(2);  // start-up: neighbours by ray, then the structure
  auto pier = blocks[0]->GetComponent<Block>();
  // The pier's set names all seven blocks, so it reaches the far pier by way of the deck.
  EXPECT_EQ(Testing::Members(pier).size(), blocks.size());
  // One pier goes: the deck still rests on the other. Both go: everything falls.
  pier->BreakBlock(false);
  b.m->RemoveNeighbors(blocks[0]);
  b.Step(2);
  // Tests the reference first, because a fallen block may already have been removed from the
  // scene, and its component can then no longer be asked.
  auto standing = [&] {
    int n = 0;
    for (const auto& o : blocks) n += o && !o->GetComponent<Block>()->isBroken();
    return n;
  };
  // Seven blocks less the broken pier: the whole deck hangs on the pier that is left.
  EXPECT_EQ(standing(), 6);
  auto other = blocks[1]->GetComponent<Block>();
  other->BreakBlock(false);
  b.m->RemoveNeighbors(blocks[1]);
  b.Step(2);
  EXPECT_EQ(standing(), 0);
}

TEST(Blueprint, WithoutAControllerCompletionOnlySetsTheFlagAndOneLayerOpensNothingFurther) {
  BlueprintWorld b;
  auto prefab = b.Ghostly(b.Row(3));
  b.Step(1);
  EXPECT_EQ(prefab->progressText->text, "");  // no controller: no initial progress
  prefab->ShowByLayers();
  // Goes over a copy of the list, for the same reason as the layers in the test above.
  for (const auto& r : std::vector(prefab->objectsRenderers)) prefab->BuildBlock(r);
  EXPECT_TRUE(prefab->builded);
  // The index moves from 0 to 1 although layer 0 is the only one, so after completion currentLayer
  // may not be used to look up a layer unchecked.
  EXPECT_EQ(prefab->currentLayer(), 1);  // past the only layer; nothing to show
  b.Step(1);
  // With no controller there is no hand-over: the root stays, and its blocks keep their marker and
  // their built state.
  ASSERT_TRUE(prefab);
  EXPECT_TRUE(prefab->blocks[0]->GetComponent<BuildAlpha>());
  EXPECT_TRUE(prefab->blocks[0]->GetComponent<Block>()->IsBuilt);
}

TEST(Blueprint, AutomaticBuildingBuildsABlockEveryTenthOfASecondWithoutOpeningLayers) {
  BlueprintWorld b;
  auto prefab = b.Ghostly(b.Blueprint({{"Stone", {0, 1, 0}}, {"Stone", {0, 2, 0}}}));
  b.Step(1);
  prefab->ShowByLayers();
  prefab->BeginAutoBuild();
  // The first block is built in the very next frame; the wait of a tenth of a second comes between
  // blocks.
  b.Step(1);
  EXPECT_EQ(prefab->remaining(), 1);
  // One frame more than the interval, so that rounding in the frame count cannot leave the second
  // block waiting.
  b.Step(BlueprintWorld::Frames(0.1) + 1);
  EXPECT_EQ(prefab->remaining(), 0);
  // The lower layer is complete, but unlike tapping, automatic building does not move on to the
  // next layer.
  EXPECT_EQ(prefab->currentLayer(), 0);
  EXPECT_FALSE(prefab->blocks[1]->activeSelf());  // built, in a layer never opened
}

TEST(Blueprint, ASavedStructureKeepsItsStandingBlocksOnWholeUnitsFromItsLowestCell) {
  BlueprintWorld b;
  // The second block is placed off the grid on purpose: (4.9, 2.1, 2) rounds to the cell (5, 2,
  // 2), which is also the lowest and so becomes the root.
  std::vector<Testing::BlockRef> blocks = {b.w.Place({5, 3, 2}), b.w.Place({4.9f, 2.1f, 2}), b.w.Place({6, 2, 2}),
                                           b.w.Place({6, 2, 3})};
  b.Step(2);
  blocks[3]->BreakBlock(false);  // broken: not saved
  Quarrystead::BuildSystem::Blueprint out;
  // Every cell has the root taken away and y = 1 added, the height at which the blueprint reader
  // wants the lowest blocks: (5, 3, 2) less (5, 2, 2) gives (0, 2, 0). The order of the given
  // blocks is kept.
  ASSERT_TRUE(Quarrystead::BuildSystem::BlueprintSaver::FromBlocks(blocks, out));
  std::vector<glm::ivec3> cells;
  for (const auto& c : out.blocks) cells.push_back(c.cell);
  // The lowest cell, (5, 2, 2) (lowest y, then x), stands at (0, 1, 0).
  EXPECT_EQ(cells, (std::vector<glm::ivec3>{{0, 2, 0}, {0, 1, 0}, {1, 1, 0}}));
  EXPECT_EQ(out.blocks[0].kind, "Stone");
  // The only block given is broken, so there is nothing to save and the call reports failure.
  EXPECT_FALSE(Quarrystead::BuildSystem::BlueprintSaver::FromBlocks({blocks[3]}, out));
}
