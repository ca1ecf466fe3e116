// Standing blocks drawn from chunk meshes: which faces a chunk keeps, how its
// corners are shaded, and how blocks hand their looks to the world mesh and
// take them back when they break, turn off the grid or change their look.
#include "Engine/Render/Material.h"
#include "Engine/Render/Mesh.h"
#include "Engine/Render/MeshRenderer.h"
#include "Engine/Render/Texture.h"
#include "Scripts/World/ChunkMesher.h"
#include "Scripts/World/WorldMesh.h"
#include "Support/BlockWorld.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <map>

using Engine::Material;
using Engine::vec3;
using glm::ivec3;
using Quarrystead::World::BlockGrid;
using Quarrystead::World::BlockLook;
using Quarrystead::World::MeshChunk;
using Quarrystead::World::SeeThroughFaces;
using Quarrystead::World::WorldMesh;

namespace {

struct Looks {
  std::shared_ptr<Material> stone = std::make_shared<Material>(Engine::Shaders::kLit, "Stone");
  std::shared_ptr<Material> leaves = std::make_shared<Material>(Engine::Shaders::kLit, "Leaves");
  std::shared_ptr<Material> glass =
      std::make_shared<Material>(Engine::Shaders::kIncreaseContrastTransparent, "Glass");
  std::shared_ptr<Material> tinted =
      std::make_shared<Material>(Engine::Shaders::kIncreaseContrastTransparent, "Tinted");
  // Ids 1..5: stone, leaves (cut-out, hides nothing), glass, tinted, stone turned a quarter.
  std::vector<BlockLook> table{
      {stone, glm::mat3(1.0f), true, false},
      {leaves, glm::mat3(1.0f), false, false},
      {glass, glm::mat3(1.0f), false, true},
      {tinted, glm::mat3(1.0f), false, true},
      {stone, glm::mat3(glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), vec3(0, 1, 0))), true, false},
  };
};

std::size_t Triangles(const std::vector<Quarrystead::World::ChunkPart>& parts) {
  std::size_t n = 0;
  for (const auto& p : parts) n += p.indices.size() / 3;
  return n;
}

int Bits(std::uint8_t m) { return __builtin_popcount(m); }

}  // namespace

TEST(ChunkMesher, FacesAgainstABlockThatHidesAreLeftOut) {
  Looks looks;
  struct Case {
    const char* what;
    std::vector<std::pair<ivec3, BlockGrid::Id>> cells;
    std::size_t triangles;  // in the meshes of chunk (0, 0, 0)
    int seeThroughFaces;    // shown by the see-through block at the origin, if one stands there
  };
  const Case cases[] = {
      {"a lone block", {{{0, 0, 0}, 1}}, 12, 0},
      {"two side by side", {{{0, 0, 0}, 1}, {{1, 0, 0}, 1}}, 20, 0},
      {"a quarter-turned one beside", {{{0, 0, 0}, 1}, {{0, 1, 0}, 5}}, 20, 0},
      {"a cut-out block hides nothing", {{{0, 0, 0}, 1}, {{1, 0, 0}, 2}}, 22, 0},
      {"stone shows through glass; glass against stone does not", {{{0, 0, 0}, 3}, {{1, 0, 0}, 1}}, 12, 5},
      {"two panes of one kind are one pane", {{{0, 0, 0}, 3}, {{1, 0, 0}, 3}}, 0, 5},
      {"panes of two kinds both show", {{{0, 0, 0}, 3}, {{1, 0, 0}, 4}}, 0, 6},
      {"a block in the next chunk hides the face across the border",
       {{{BlockGrid::kSide - 1, 0, 0}, 1}, {{BlockGrid::kSide, 0, 0}, 1}}, 10, 0},
  };
  for (const Case& c : cases) {
    BlockGrid grid;
    for (auto [cell, id] : c.cells) grid.Set(cell, id);
    EXPECT_EQ(Triangles(MeshChunk(grid, {0, 0, 0}, looks.table)), c.triangles) << c.what;
    if (c.seeThroughFaces > 0) {
      EXPECT_EQ(Bits(SeeThroughFaces(grid, {0, 0, 0}, looks.table)), c.seeThroughFaces) << c.what;
    }
  }
}

TEST(ChunkMesher, OnePartPerMaterialAndEmptiedChunksAreFreed) {
  Looks looks;
  BlockGrid grid;
  grid.Set({0, 0, 0}, 1);
  grid.Set({2, 0, 0}, 2);
  grid.Set({4, 0, 0}, 5);  // stone again, turned
  grid.Set({-1, 0, 0}, 1);  // chunk (-1, 0, 0)
  const auto parts = MeshChunk(grid, {0, 0, 0}, looks.table);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].material, looks.stone.get());
  EXPECT_EQ(parts[0].indices.size() / 3, 22u);  // the one at the origin lost its face to (-1, 0, 0)
  EXPECT_EQ(parts[1].material, looks.leaves.get());
  EXPECT_EQ(grid.chunkCount(), 2u);
  grid.Set({-1, 0, 0}, 0);
  EXPECT_EQ(grid.chunkCount(), 1u);
  EXPECT_EQ(grid.Get({-1, 0, 0}), 0);
}

TEST(ChunkMesher, CornersDarkenWithTheBlocksThatCrowdThem) {
  Looks looks;
  BlockGrid grid;
  for (int x = -1; x <= 1; ++x)
    for (int z = -1; z <= 1; ++z) grid.Set({x + 4, 4, z + 4}, 1);
  // The shade of every top corner, by where it is.
  auto topShades = [&] {
    std::map<std::pair<float, float>, float> out;
    for (const auto& part : MeshChunk(grid, {0, 0, 0}, looks.table))
      for (const auto& v : part.vertices)
        if (v.normal.y > 0.5f) {
          auto [it, fresh] = out.emplace(std::pair{v.position.x, v.position.z}, v.color.r);
          if (!fresh) it->second = std::min(it->second, v.color.r);
        }
    return out;
  };
  // A flat floor is one even colour.
  for (auto [at, shade] : topShades()) EXPECT_EQ(shade, 1.0f);
  // A block on its middle darkens the corners around its foot; a wall on two
  // sides of a corner closes it.
  grid.Set({4, 5, 4}, 1);
  auto shades = topShades();
  EXPECT_EQ((shades[{3.5f, 3.5f}]), Quarrystead::World::kCornerShade[1]);
  EXPECT_EQ((shades[{2.5f, 2.5f}]), 1.0f);
  grid.Set({3, 5, 4}, 1);
  grid.Set({4, 5, 3}, 1);
  shades = topShades();
  EXPECT_EQ((shades[{3.5f, 3.5f}]), Quarrystead::World::kCornerShade[3]);
}

// ---- blocks in a scene

namespace {

struct MeshWorld : ::testing::Test {
  Testing::BlockWorld w;
  Engine::Ref<WorldMesh> mesh = w.scene.CreateGameObject("WorldMesh")->AddComponent<WorldMesh>();
  Looks looks;
  Engine::TemplateRef stone = Kind("Stone", looks.stone);
  Engine::TemplateRef glass = Kind("Glass", looks.glass);

  Engine::TemplateRef Kind(const char* name, std::shared_ptr<Material> m) {
    return Quarrystead::Scenes::MakeBlockTemplate(
        {name, m->isTransparent(), 0.0f, nullptr, nullptr, m, nullptr, mesh});
  }
  Testing::BlockRef Put(const Engine::TemplateRef& t, vec3 at, float yaw = 0.0f) {
    auto o = w.scene.Instantiate(*t, at, Engine::Math::Euler(0, yaw, 0));
    return o->GetComponent<Testing::Block>();
  }
  static Engine::Ref<Engine::MeshRenderer> Look(const Testing::BlockRef& b) {
    return b->GetComponent<Engine::MeshRenderer>();
  }
};

}  // namespace

TEST_F(MeshWorld, StandingBlocksDrawFromTheChunkAndThemselvesOnceTheyBreak) {
  auto a = Put(stone, {0, 1, 0});
  auto b = Put(stone, {1, 1, 0}, 90.0f);
  w.Step(1);
  EXPECT_FALSE(Look(a)->enabled());
  EXPECT_FALSE(Look(b)->enabled());
  EXPECT_EQ(mesh->partCount(), 1u);
  EXPECT_EQ(mesh->triangleCount(), 20u);

  // The broken block draws itself at once; the chunk gives its faces back to the other.
  b->BreakBlock(false);
  EXPECT_TRUE(Look(b)->enabled());
  w.Step(1);
  EXPECT_EQ(mesh->triangleCount(), 12u);
  w.scene.Destroy(a->gameObject());
  w.Step(2);
  EXPECT_EQ(mesh->partCount(), 0u);

  // A block switched off (its object) gives its look back and comes back into
  // the chunk when switched on again.
  auto c = Put(stone, {3, 1, 0});
  w.Step(1);
  EXPECT_EQ(mesh->triangleCount(), 12u);
  c->gameObject().SetActive(false);
  EXPECT_TRUE(Look(c)->enabled());
  w.Step(1);
  EXPECT_EQ(mesh->triangleCount(), 0u);
  c->gameObject().SetActive(true);
  w.Step(1);
  EXPECT_FALSE(Look(c)->enabled());
  EXPECT_EQ(mesh->triangleCount(), 12u);

  // The block component going on its own does the same, for good; its
  // renderer's look hook then finds no block to tell.
  EXPECT_EQ(c->breakEvents.listenerCount(), 0u);
  auto cLook = Look(c);
  w.scene.Destroy(*c);
  w.Step(2);
  EXPECT_TRUE(cLook->enabled());
  EXPECT_EQ(mesh->triangleCount(), 0u);
  cLook->SetSharedMaterial(looks.glass);
  cLook->gameObject().transform().SetPosition({4, 1, 0});
  w.Step(1);
  EXPECT_TRUE(cLook->enabled());
  EXPECT_EQ(mesh->triangleCount(), 0u);
}

TEST_F(MeshWorld, BlocksOffTheGridOrWithTheirOwnLookDrawThemselves) {
  auto turned = Put(stone, {0, 1, 0}, 45.0f);
  auto between = Put(stone, {3.5f, 1, 0});
  auto own = Put(stone, {6, 1, 0});
  auto twin = Put(stone, {6, 1, 0});  // a second block in a taken cell
  w.Step(1);
  EXPECT_TRUE(Look(turned)->enabled());
  EXPECT_TRUE(Look(between)->enabled());
  EXPECT_FALSE(Look(own)->enabled());
  EXPECT_TRUE(Look(twin)->enabled());
  EXPECT_EQ(mesh->triangleCount(), 12u);

  // A private material (a blueprint's ghost look) takes the block out of the chunk.
  Look(own)->material()->SetFloat("_Alpha", 0.5f);
  EXPECT_TRUE(Look(own)->enabled());
  w.Step(1);
  EXPECT_EQ(mesh->triangleCount(), 0u);
  // Moving onto the grid later joins it.
  between->transform().SetPosition({3, 1, 0});
  w.Step(1);
  EXPECT_FALSE(Look(between)->enabled());
  EXPECT_EQ(mesh->triangleCount(), 12u);
}

TEST_F(MeshWorld, PanesOfOneKindShowOnlyTheirOuterFaces) {
  auto left = Put(glass, {0, 1, 0});
  auto right = Put(glass, {1, 1, 0});
  auto wall = Put(stone, {0, 1, 1});
  w.Step(1);
  // Each pane keeps its renderer, drawn after the opaque pass, without the
  // face against the other pane (and the left one without the face on the stone).
  EXPECT_TRUE(Look(left)->enabled());
  EXPECT_EQ(Look(left)->mesh()->indices().size(), 4u * 6);
  EXPECT_EQ(Look(right)->mesh()->indices().size(), 5u * 6);
  EXPECT_EQ(Look(left)->mesh()->bounds().extents, Engine::Mesh::Cube()->bounds().extents);
  EXPECT_EQ(mesh->triangleCount(), 12u);  // glass hides none of the stone's faces
  wall->BreakBlock(false);
  w.Step(1);
  EXPECT_EQ(Look(left)->mesh()->indices().size(), 5u * 6);
  right->BreakBlock(false);
  EXPECT_EQ(Look(right)->mesh(), Engine::Mesh::Cube());
  w.Step(1);
  EXPECT_EQ(Look(left)->mesh(), Engine::Mesh::Cube());
}
