// Rendering without a GPU: how the scene becomes draws (one instanced draw per
// opaque mesh and material, see-through instances far to near, canvases last),
// material copies on first write, built-in meshes, PNG files and text layout.
#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/Input/Input.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Mesh.h"
#include "Engine/Render/MeshRenderer.h"
#include "Engine/Render/NullRenderer.h"
#include "Engine/Render/Pixels.h"
#include "Engine/Render/RenderWorld.h"
#include "Engine/Render/Texture.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Engine/Render/TextureTable.h"
#include "Engine/World/StandardServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace Engine;
using Pass = NullRenderer::Pass;

namespace {

struct RenderScene : ::testing::Test {
  Scene scene{StandardServices};
  Input& input = scene.input();
  NullRenderer renderer;
  Ref<Camera> camera;
  std::shared_ptr<Material> stone = std::make_shared<Material>(Shaders::kLit, "Stone");
  std::shared_ptr<Material> glass =
      std::make_shared<Material>(Shaders::kIncreaseContrastTransparent, "Glass");

  void SetUp() override {
    input.SetScreenSize(320, 240);
    // At the origin looking along +z.
    camera = scene.CreateGameObject("Camera")->AddComponent<Camera>();
    camera->isMain = true;
  }

  Ref<MeshRenderer> Cube(vec3 at, const std::shared_ptr<Material>& m) {
    auto go = scene.CreateGameObject("Cube");
    go->transform().SetPosition(at);
    auto r = go->AddComponent<MeshRenderer>();
    r->SetMesh(Mesh::Cube());
    r->SetSharedMaterial(m);
    return r;
  }

  std::vector<NullRenderer::Draw> DrawsOf(Pass pass) const {
    std::vector<NullRenderer::Draw> out;
    for (auto& d : renderer.draws())
      if (d.pass == pass) out.push_back(d);
    return out;
  }
};

}  // namespace

TEST_F(RenderScene, OpaqueRenderersShareOneDrawPerMeshAndMaterial) {
  // A 10 x 10 x 10 block well inside the view.
  for (int i = 0; i < 1000; ++i) Cube({i % 10 - 5, i / 100 - 5, 30 + (i / 10) % 10}, stone);
  ASSERT_TRUE(renderer.Render(scene));
  auto opaque = DrawsOf(Pass::Opaque);
  ASSERT_EQ(opaque.size(), 1u);
  EXPECT_EQ(opaque[0].count, 1000u);
  EXPECT_EQ(opaque[0].material, stone.get());
  EXPECT_EQ(renderer.stats().opaqueDrawCalls, 1);
  EXPECT_EQ(renderer.stats().instances, 1000u);

  auto brick = std::make_shared<Material>(Shaders::kLit, "Brick");
  for (int i = 0; i < 50; ++i) Cube({i, 0, 30}, brick);
  // The same mesh through another shader is another material all the same.
  auto plane = scene.CreateGameObject("Ground")->AddComponent<MeshRenderer>();
  plane->SetMesh(Mesh::Plane());
  plane->SetSharedMaterial(stone);
  ASSERT_TRUE(renderer.Render(scene));
  opaque = DrawsOf(Pass::Opaque);
  ASSERT_EQ(opaque.size(), 3u);
  EXPECT_EQ(opaque[0].count, 1000u);
  EXPECT_EQ(opaque[1].count, 50u);
  EXPECT_EQ(opaque[2].mesh, Mesh::Plane().get());
  // The three batches, then the sky behind them.
  EXPECT_EQ(renderer.draws().back().pass, Pass::Sky);
  EXPECT_EQ(renderer.stats().drawCalls, 4);
  // Every triangle sent is counted: 1,050 cubes, the plane and the sky's one.
  EXPECT_EQ(renderer.stats().triangles, 1050u * 12 + 2 + 1);
}

TEST_F(RenderScene, LargeBatchesDrawOnlyWhatIsInViewStillInOneDraw) {
  renderer.cullFrom = 256;
  for (int i = 0; i < 300; ++i) Cube({i % 10 - 5, (i / 10) % 10 - 5, 20 + i / 100}, stone);
  for (int i = 0; i < 100; ++i) Cube({i % 10, 0, -20}, stone);  // behind the camera
  for (int i = 0; i < 50; ++i) Cube({-200, 0, 10 + i}, stone);  // far to the left
  // Its centre is past the left edge of the view (7.7 units out at this depth), its side is not.
  Cube({-8, 0, 10}, stone);
  auto ghost = Cube({0, 0, -5}, glass);  // see-through, behind
  ASSERT_TRUE(renderer.Render(scene));
  auto opaque = DrawsOf(Pass::Opaque);
  ASSERT_EQ(opaque.size(), 1u);
  EXPECT_EQ(opaque[0].count, 301u);
  EXPECT_FALSE(opaque[0].kept);
  EXPECT_TRUE(DrawsOf(Pass::Transparent).empty());
  EXPECT_EQ(renderer.stats().culled, 151u);

  // A batch wholly in view draws from its kept matrices; one wholly out, not at all.
  auto brick = std::make_shared<Material>(Shaders::kLit, "Brick");
  auto sand = std::make_shared<Material>(Shaders::kLit, "Sand");
  for (int i = 0; i < 300; ++i) {
    Cube({i % 10 - 5, i / 10 % 10 - 5, 60 + i / 100}, brick);
    Cube({i % 10, 0, -40 - i / 10}, sand);
  }
  ASSERT_TRUE(renderer.Render(scene));
  opaque = DrawsOf(Pass::Opaque);
  ASSERT_EQ(opaque.size(), 2u);
  EXPECT_EQ(opaque[1].material, brick.get());
  EXPECT_EQ(opaque[1].count, 300u);
  EXPECT_TRUE(opaque[1].kept);
  EXPECT_EQ(renderer.stats().culled, 451u);
  // Moving one out of view makes the batch cross the edge: a subset this frame.
  scene.FindObjectsOfType<MeshRenderer>().back()->transform().SetPosition({0, 0, 50});
  ASSERT_TRUE(renderer.Render(scene));
  opaque = DrawsOf(Pass::Opaque);
  ASSERT_EQ(opaque.size(), 3u);
  EXPECT_EQ(opaque[2].material, sand.get());
  EXPECT_EQ(opaque[2].count, 1u);
  for (auto& r : scene.FindObjectsOfType<MeshRenderer>())
    if (r->sharedMaterial() == brick || r->sharedMaterial() == sand) scene.Destroy(r->gameObject());
  scene.Step();

  // Turned around, the ones behind come into view and the block goes out of it.
  camera->transform().SetEulerAngles({0, 180, 0});
  ASSERT_TRUE(renderer.Render(scene));
  EXPECT_EQ(DrawsOf(Pass::Opaque)[0].count, 100u);
  EXPECT_EQ(DrawsOf(Pass::Transparent).size(), 1u);
  // Culling off: everything, from the batch's kept matrices.
  renderer.cullFrom = 0;
  ASSERT_TRUE(renderer.Render(scene));
  EXPECT_EQ(DrawsOf(Pass::Opaque)[0].count, 451u);
}

TEST_F(RenderScene, BatchesFollowRenderersThatLeaveMoveOrStopDrawing) {
  std::vector<Ref<MeshRenderer>> cubes;
  for (int i = 0; i < 5; ++i) cubes.push_back(Cube({i, 0, 10}, stone));
  cubes[1]->SetEnabled(false);
  cubes[2]->gameObject().SetActive(false);
  scene.Destroy(cubes[3]->gameObject());
  scene.Step();
  cubes[4]->transform().SetPosition({1, 2, 15});
  ASSERT_TRUE(renderer.Render(scene));
  auto opaque = DrawsOf(Pass::Opaque);
  ASSERT_EQ(opaque.size(), 1u);
  EXPECT_EQ(opaque[0].count, 2u);
  const RenderWorld* world = &scene.render();
  std::vector<vec3> positions;
  for (const mat4& m : world->batches()[0]->matrices) positions.push_back(vec3(m[3]));
  EXPECT_EQ(positions, (std::vector<vec3>{{0, 0, 10}, {1, 2, 15}}));

  // Back on: the renderer rejoins; with every renderer gone, nothing is drawn.
  cubes[1]->SetEnabled(true);
  ASSERT_TRUE(renderer.Render(scene));
  EXPECT_EQ(DrawsOf(Pass::Opaque)[0].count, 3u);
  for (auto& c : cubes)
    if (c) scene.Destroy(c->gameObject());
  scene.Step();
  EXPECT_EQ(scene.render().rendererCount(), 0u);
  EXPECT_TRUE(scene.render().batches().empty());
  ASSERT_TRUE(renderer.Render(scene));
  EXPECT_TRUE(DrawsOf(Pass::Opaque).empty());
}

TEST_F(RenderScene, RenderersBuiltFromATemplateDrawAtTheirPlacedPoseOnlyWhileActive) {
  Template block;
  block.name = "Block";
  block.build = [this](GameObject& o) {
    auto r = o.AddComponent<MeshRenderer>();
    r->SetMesh(Mesh::Cube());
    r->SetSharedMaterial(stone);
  };
  Template hidden = block;
  hidden.build = [&](GameObject& o) {
    block.build(o);
    o.SetActive(false);
  };
  scene.Instantiate(block, {3, 4, 15}, Math::kIdentity);
  auto off = scene.Instantiate(hidden, {-2, 1, 8}, Math::kIdentity);
  ASSERT_TRUE(renderer.Render(scene));
  auto opaque = DrawsOf(Pass::Opaque);
  ASSERT_EQ(opaque.size(), 1u);
  EXPECT_EQ(opaque[0].count, 1u);
  EXPECT_EQ(vec3(scene.render().batches()[0]->matrices[0][3]), vec3(3, 4, 15));
  off->SetActive(true);
  ASSERT_TRUE(renderer.Render(scene));
  EXPECT_EQ(DrawsOf(Pass::Opaque)[0].count, 2u);
}

TEST_F(RenderScene, SeeThroughInstancesDrawAfterOpaqueOnesFarthestFirst) {
  auto tinted = std::make_shared<Material>(Shaders::kUnlitTransparent, "Tinted");
  Cube({0, 0, 5}, glass);
  Cube({0, 0, 20}, glass);
  Cube({0, 0, 12}, tinted);
  Cube({0, 0, 15}, glass);
  Cube({0, 0, 8}, stone);
  ASSERT_TRUE(renderer.Render(scene));
  const auto& draws = renderer.draws();
  // The opaque batch, the sky, then see-through runs: glass (20, 15), tinted (12), glass (5).
  ASSERT_EQ(draws.size(), 5u);
  EXPECT_EQ(draws[0].pass, Pass::Opaque);
  EXPECT_EQ(draws[1].pass, Pass::Sky);
  ASSERT_EQ(draws[2].pass, Pass::Transparent);
  EXPECT_EQ(draws[2].material, glass.get());
  EXPECT_EQ(draws[2].positions, (std::vector<vec3>{{0, 0, 20}, {0, 0, 15}}));
  EXPECT_EQ(draws[3].material, tinted.get());
  EXPECT_EQ(draws[4].positions, (std::vector<vec3>{{0, 0, 5}}));

  // Turned around, the order turns too: depth is along the view.
  camera->transform().SetPosition({0, 0, 30});
  camera->transform().SetEulerAngles({0, 180, 0});
  ASSERT_TRUE(renderer.Render(scene));
  auto seeThrough = DrawsOf(Pass::Transparent);
  ASSERT_EQ(seeThrough.size(), 3u);
  EXPECT_EQ(seeThrough[0].positions, (std::vector<vec3>{{0, 0, 5}}));
  EXPECT_EQ(seeThrough[2].positions, (std::vector<vec3>{{0, 0, 15}, {0, 0, 20}}));
}

TEST_F(RenderScene, MaterialIsCopiedOnFirstWriteAndSharedMaterialIsNot) {
  auto a = Cube({0, 0, 5}, stone);
  auto b = Cube({1, 0, 5}, stone);
  // Through the shared material both change.
  a->sharedMaterial()->SetColor({1, 0, 0, 1});
  EXPECT_EQ(b->sharedMaterial()->color(), vec4(1, 0, 0, 1));
  EXPECT_FALSE(a->hasOwnMaterial());

  Material* own = a->material().get();
  ASSERT_NE(own, stone.get());
  EXPECT_TRUE(a->hasOwnMaterial());
  EXPECT_EQ(a->material().get(), own);  // one copy, kept
  EXPECT_EQ(a->sharedMaterial().get(), own);
  EXPECT_EQ(own->color(), vec4(1, 0, 0, 1));  // copied with its values
  own->SetFloat("_Alpha", 0.25f);
  own->SetColor({0, 1, 0, 1});
  EXPECT_EQ(stone->color(), vec4(1, 0, 0, 1));
  EXPECT_FALSE(stone->HasFloat("_Alpha"));
  EXPECT_EQ(b->sharedMaterial(), stone);
  // The copy draws in its own batch.
  ASSERT_TRUE(renderer.Render(scene));
  EXPECT_EQ(DrawsOf(Pass::Opaque).size(), 2u);
  // Handing back a shared material ends the private copy.
  a->SetSharedMaterial(stone);
  EXPECT_FALSE(a->hasOwnMaterial());
  ASSERT_TRUE(renderer.Render(scene));
  EXPECT_EQ(DrawsOf(Pass::Opaque).size(), 1u);
}

// Each renderer calls its own hook, told which renderer, for every look change
// (mesh, shared material, private copy), and none once it is cleared.
namespace {
std::vector<std::pair<int, const MeshRenderer*>> gLookCalls;
void FirstLookHook(MeshRenderer& r) { gLookCalls.emplace_back(1, &r); }
void SecondLookHook(MeshRenderer& r) { gLookCalls.emplace_back(2, &r); }
}  // namespace

TEST_F(RenderScene, EachRendererTellsItsOwnLookHookOfLookChanges) {
  gLookCalls.clear();
  auto a = Cube({0, 0, 5}, stone);
  auto b = Cube({1, 0, 5}, stone);
  auto c = Cube({2, 0, 5}, stone);
  a->SetLookHook(&FirstLookHook);
  b->SetLookHook(&SecondLookHook);
  c->SetLookHook(&FirstLookHook);
  EXPECT_EQ(b->lookHook(), &SecondLookHook);
  a->SetMesh(Mesh::Cube());
  b->SetSharedMaterial(glass);
  c->material();
  c->material();  // the copy is made once
  using Calls = std::vector<std::pair<int, const MeshRenderer*>>;
  EXPECT_EQ(gLookCalls, (Calls{{1, a.Get()}, {2, b.Get()}, {1, c.Get()}}));
  a->SetLookHook(nullptr);
  EXPECT_EQ(a->lookHook(), nullptr);
  a->SetSharedMaterial(glass);
  EXPECT_EQ(gLookCalls.size(), 3u);
}

TEST(RenderMaterial, FloatsFallBackToShaderDefaultsAndBadShadersAreRefused) {
  LogCapture log;
  Material glass(Shaders::kIncreaseContrastTransparent);
  EXPECT_TRUE(glass.isTransparent());
  EXPECT_FLOAT_EQ(glass.GetFloat("_Alpha"), 0.5f);
  glass.SetFloat("_Alpha", 0.3f);
  EXPECT_FLOAT_EQ(glass.GetFloat("_Alpha"), 0.3f);
  EXPECT_FLOAT_EQ(glass.GetFloat("_Unknown"), 0.0f);
  EXPECT_FALSE(Material(Shaders::kIncreaseContrastOpaque).isTransparent());

  Material bad("noSuchShader");
  EXPECT_EQ(bad.shader(), Shaders::kLit);
  glass.SetShader("alsoMissing");
  EXPECT_EQ(glass.shader(), Shaders::kIncreaseContrastTransparent);
  const auto errors = log.Texts(LogLevel::Error);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("[render] unknown shader 'noSuchShader'"), std::string::npos);
}

TEST(RenderMesh, BuiltInMeshesAreClosedUnitShapesWoundOutward) {
  const Mesh& cube = *Mesh::Cube();
  EXPECT_EQ(cube.vertices().size(), 24u);
  EXPECT_EQ(cube.indices().size(), 36u);
  EXPECT_EQ(cube.bounds().extents, vec3(0.5f));
  // Counter-clockwise seen from outside: in these left-handed axes the
  // algebraic cross product of the first two edges points into the cube.
  auto wound = [](const Mesh& m, std::size_t t) {
    const auto& v = m.vertices();
    const auto& i = m.indices();
    const vec3 a = v[i[t]].position, b = v[i[t + 1]].position, c = v[i[t + 2]].position;
    return glm::dot(glm::cross(b - a, c - a), v[i[t]].normal);
  };
  for (std::size_t t = 0; t < cube.indices().size(); t += 3) {
    EXPECT_LT(wound(cube, t), 0.0f) << "triangle " << t / 3;
    for (int k = 0; k < 3; ++k) {
      const Vertex& v = cube.vertices()[cube.indices()[t + k]];
      EXPECT_FLOAT_EQ(glm::dot(v.position, v.normal), 0.5f);  // on its face
    }
  }
  const Mesh& plane = *Mesh::Plane();
  EXPECT_LT(wound(plane, 0), 0.0f);
  EXPECT_LT(wound(plane, 3), 0.0f);

  const Mesh& wire = *Mesh::WireCube();
  ASSERT_EQ(wire.topology(), MeshTopology::Lines);
  ASSERT_EQ(wire.indices().size(), 24u);
  for (std::size_t e = 0; e < 24; e += 2)
    EXPECT_FLOAT_EQ(glm::distance(wire.vertices()[wire.indices()[e]].position,
                                  wire.vertices()[wire.indices()[e + 1]].position),
                    1.0f);
}

TEST(RenderPng, WrittenImagesReadBackExactlyAndBadFilesAreReported) {
  Pixels p(5, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      p.Set(x, y, {static_cast<std::uint8_t>(x * 50), static_cast<std::uint8_t>(y * 100), 7,
                   static_cast<std::uint8_t>(255 - x)});
  const auto path = (std::filesystem::temp_directory_path() / "quarry_render_roundtrip.png").string();
  ASSERT_TRUE(WritePng(path, p));
  const Pixels back = ReadPng(path);
  EXPECT_EQ(back.width, 5);
  EXPECT_EQ(back.height, 3);
  EXPECT_EQ(back.rgba, p.rgba);
  EXPECT_EQ(back.At(4, 0), (Color32{200, 0, 7, 251}));  // top row first
  EXPECT_EQ(back.AtScreen(4, 0), (Color32{200, 200, 7, 251}));
  std::filesystem::remove(path);

  LogCapture log;
  EXPECT_FALSE(WritePng("/nonexistent-dir/x.png", p));
  EXPECT_FALSE(WritePng(path, Pixels{}));
  EXPECT_TRUE(ReadPng("/nonexistent-dir/x.png").empty());
  const unsigned char junk[] = {1, 2, 3, 4};
  EXPECT_TRUE(DecodePng(junk, sizeof junk).empty());
  EXPECT_EQ(log.Texts(LogLevel::Error).size(), 4u);
  for (const auto& line : log.Texts(LogLevel::Error)) EXPECT_EQ(line.rfind("[render]", 0), 0u);
  EXPECT_EQ(Texture::FromPixels(Pixels{}), nullptr);
}

TEST_F(RenderScene, CanvasesDrawLastInTheOrderPointerHitsCallTopmost) {
  Cube({0, 0, 5}, stone);
  auto canvas = scene.CreateGameObject("Canvas")->AddComponent<Canvas>();
  auto panel = RectTransform::Create(scene, "Panel", canvas->rectTransform().Get());
  panel->gameObject().AddComponent<Image>();
  auto label = RectTransform::Create(scene, "Label", panel.Get());
  auto text = label->gameObject().AddComponent<Text>();
  text->text = "Hi";
  auto icon = RectTransform::Create(scene, "Icon", panel.Get());
  icon->gameObject().AddComponent<Image>();
  auto hidden = RectTransform::Create(scene, "Hidden", panel.Get());
  hidden->gameObject().AddComponent<Image>();
  hidden->gameObject().SetActive(false);

  ASSERT_TRUE(renderer.Render(scene));
  auto ui = DrawsOf(Pass::Ui);
  // Panel (white), then the label's glyphs (atlas), then the icon (white again).
  ASSERT_EQ(ui.size(), 3u);
  EXPECT_EQ(ui[0].texture, Texture::White().get());
  EXPECT_EQ(ui[0].count, 1u);
  EXPECT_EQ(ui[1].texture, text->usedFont()->Atlas(text->fontSize).get());
  EXPECT_EQ(ui[1].count, 2u);
  EXPECT_EQ(ui[2].count, 1u);
  EXPECT_EQ(renderer.draws().back().pass, Pass::Ui);

  // A canvas sorted higher draws over one made later; equal orders go by creation.
  auto sprite = Texture::FromPixels(Pixels(2, 2, {9, 9, 9, 255}));
  scene.textures().Register("render-test-top", sprite);
  auto top = scene.CreateGameObject("Top")->AddComponent<Canvas>();
  top->sortingOrder = 1;
  auto topImage = RectTransform::Create(scene, "TopImage", top->rectTransform().Get());
  topImage->gameObject().AddComponent<Image>()->sprite = "render-test-top";
  auto later = scene.CreateGameObject("Later")->AddComponent<Canvas>();
  RectTransform::Create(scene, "LaterImage", later->rectTransform().Get())
      ->gameObject().AddComponent<Image>();
  ASSERT_TRUE(renderer.Render(scene));
  ui = DrawsOf(Pass::Ui);
  ASSERT_EQ(ui.size(), 4u);  // the later canvas's white quad joins the icon's run
  EXPECT_EQ(ui[2].count, 2u);
  EXPECT_EQ(ui[3].texture, sprite.get());
}

TEST(RenderText, GlyphsLieInsideTheRectangleOnTheSideTheAlignmentNames) {
  auto font = Font::Default();
  ASSERT_NE(font, nullptr) << "DejaVu Sans is missing (fonts-dejavu-core)";
  const Rect box{100, 50, 300, 120};
  struct Case {
    TextAnchor anchor;
    int column, row;  // 0 left/top, 1 centre, 2 right/bottom
  };
  const Case cases[] = {
      {TextAnchor::UpperLeft, 0, 0},  {TextAnchor::UpperCenter, 1, 0}, {TextAnchor::UpperRight, 2, 0},
      {TextAnchor::MiddleLeft, 0, 1}, {TextAnchor::MiddleCenter, 1, 1}, {TextAnchor::MiddleRight, 2, 1},
      {TextAnchor::LowerLeft, 0, 2},  {TextAnchor::LowerCenter, 1, 2}, {TextAnchor::LowerRight, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.anchor));
    const auto quads = font->Layout("Place 12 blocks", 24, box, c.anchor);
    ASSERT_EQ(quads.size(), 13u);  // spaces draw nothing
    vec2 lo(1e9f), hi(-1e9f);
    for (const auto& q : quads) {
      lo = glm::min(lo, q.rect.min());
      hi = glm::max(hi, q.rect.max());
    }
    EXPECT_GE(lo.x, box.x);
    EXPECT_LE(hi.x, box.x + box.width);
    EXPECT_GE(lo.y, box.y);
    EXPECT_LE(hi.y, box.y + box.height);
    const float slackX = box.width - (hi.x - lo.x), slackY = box.height - (hi.y - lo.y);
    const float left = lo.x - box.x, top = box.y + box.height - hi.y;
    // Within a few pixels of the named side (glyph bearings), or centred.
    EXPECT_NEAR(left, c.column * slackX / 2, 4.0f);
    EXPECT_NEAR(top, c.row * slackY / 2, 8.0f);
  }
  // Too long for the width: wrapped at spaces onto more lines, still inside.
  const auto wrapped = font->Layout("one two three four five six seven", 20, {0, 0, 90, 400},
                                    TextAnchor::UpperLeft);
  float right = 0, lowest = 400;
  for (const auto& q : wrapped) {
    right = std::max(right, q.rect.max().x);
    lowest = std::min(lowest, q.rect.y);
  }
  EXPECT_LE(right, 90.0f);
  EXPECT_LT(lowest, 400 - 3 * font->LineHeight(20));
}

TEST_F(RenderScene, OwnCopiesThatLookAlikeDrawTogetherAndSeeThroughOnesStayFarToNear) {
  // A row of blocks, each with its own copy of one material, as a building's
  // blocks have: opaque ones draw in one call, whatever their number.
  std::vector<Ref<MeshRenderer>> row;
  for (int i = 0; i < 40; ++i) {
    row.push_back(Cube({float(i % 8) - 4.0f, 0, 10.0f + float(i / 8)}, stone));
    row.back()->material();
  }
  ASSERT_TRUE(renderer.Render(scene));
  ASSERT_EQ(DrawsOf(Pass::Opaque).size(), 1u);
  EXPECT_EQ(DrawsOf(Pass::Opaque)[0].count, 40u);
  // One copy that no longer looks the same draws on its own.
  row[3]->material()->SetColor({1, 0, 0, 1});
  ASSERT_TRUE(renderer.Render(scene));
  EXPECT_EQ(DrawsOf(Pass::Opaque).size(), 2u);

  // See-through copies of one look, in a line along the view: one draw, far first.
  for (auto& r : row) {
    r->material()->SetShader(Shaders::kIncreaseContrastTransparent);
    r->material()->SetColor({1, 1, 1, 1});
  }
  ASSERT_TRUE(renderer.Render(scene));
  auto seeThrough = DrawsOf(Pass::Transparent);
  ASSERT_EQ(seeThrough.size(), 1u);
  ASSERT_EQ(seeThrough[0].positions.size(), 40u);
  EXPECT_EQ(seeThrough[0].positions.front().z, 14.0f);
  EXPECT_EQ(seeThrough[0].positions.back().z, 10.0f);

  // Two looks alternating along the view: exact order while the changes are few...
  for (std::size_t i = 0; i < row.size(); ++i)
    row[i]->material()->SetFloat("_Alpha", (i / 8) % 2 ? 0.3f : 0.5f);
  ASSERT_TRUE(renderer.Render(scene));
  seeThrough = DrawsOf(Pass::Transparent);
  ASSERT_EQ(seeThrough.size(), 5u);  // rows z = 14, 13, 12, 11, 10
  EXPECT_EQ(seeThrough[0].positions.size(), 8u);
  // ...and one draw per look once they would be many, each far to near.
  for (std::size_t i = 0; i < row.size(); ++i)
    row[i]->material()->SetFloat("_Alpha", i % 2 ? 0.3f : 0.5f);
  for (std::size_t i = 0; i < row.size(); ++i)  // a line straight ahead, one per depth
    row[i]->transform().SetPosition({0, 0, 10.0f + float(i)});
  ASSERT_TRUE(renderer.Render(scene));
  seeThrough = DrawsOf(Pass::Transparent);
  ASSERT_EQ(seeThrough.size(), 2u);
  EXPECT_EQ(seeThrough[0].positions.front().z, 49.0f);  // the farthest look first
  EXPECT_EQ(seeThrough[0].positions.size(), 20u);
  for (const auto& d : seeThrough)
    EXPECT_TRUE(std::is_sorted(d.positions.begin(), d.positions.end(),
                               [](vec3 a, vec3 b) { return a.z > b.z; }));
}

TEST_F(RenderScene, AStaticMeshOutsideTheViewIsNotSent) {
  // A batch of one large mesh in world coordinates, as a chunk of the world is.
  auto mesh = std::make_shared<Mesh>("Static", std::vector<Vertex>{}, std::vector<std::uint32_t>{});
  auto r = scene.CreateGameObject("Static")->AddComponent<MeshRenderer>();
  r->SetSharedMaterial(stone);
  auto shape = [&](float z) {
    mesh->SetData({{{-5, 0, z}}, {{5, 0, z}}, {{0, 5, z}}}, {0, 1, 2});
    r->SetMesh(mesh);  // joining again measures the new shape
  };
  shape(-20.0f);
  ASSERT_TRUE(renderer.Render(scene));
  EXPECT_TRUE(DrawsOf(Pass::Opaque).empty());
  EXPECT_EQ(renderer.stats().culled, 1u);
  EXPECT_EQ(renderer.stats().triangles, 1u);  // the sky's
  shape(20.0f);
  ASSERT_TRUE(renderer.Render(scene));
  EXPECT_EQ(DrawsOf(Pass::Opaque).size(), 1u);
  EXPECT_EQ(renderer.stats().triangles, 2u);
}
