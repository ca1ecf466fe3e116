// Rendering on OpenGL off screen (SDL's offscreen driver on Mesa): pixels of a
// cube against the sky, see-through glass, batches that change between frames,
// lighting by face, and user-interface images and text over the world.
#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/Input/Input.h"
#include "Engine/Platform/Application.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/GlRenderer.h"
#include "Engine/Render/Light.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Mesh.h"
#include "Engine/Render/MeshRenderer.h"
#include "Engine/Render/Texture.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Engine/World/StandardServices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace Engine;

namespace {

// The pixel positions in the tests are worked out for this size.
constexpr int kWidth = 160, kHeight = 120;

// Brightness from 0 to 255, as the three weights add up to 1.
float Luma(Color32 c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }
std::string Show(Color32 c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}
::testing::AssertionResult Reddish(Color32 c) {
  // Red must be more than twice each other channel, and above 40 so that near-black does not pass:
  // (60, 25, 25) is red and (30, 0, 0) is not.
  if (c.r > 40 && c.r > 2 * c.g && c.r > 2 * c.b) return ::testing::AssertionSuccess() << Show(c);
  return ::testing::AssertionFailure() << Show(c) << " is not red";
}
::testing::AssertionResult SkyBlue(Color32 c) {
  // The lead over red keeps white and grey out: 255 is not above 255 + 30.
  if (c.b > c.r + 30 && c.b > 150) return ::testing::AssertionSuccess() << Show(c);
  return ::testing::AssertionFailure() << Show(c) << " is not sky blue";
}

std::string TempPng(const char* name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

// Gives each test a fresh scene, an off-screen application and a main camera. Tests add objects
// and read back single pixels, with allowances where shading makes exact colours uncertain.
class RenderGl : public ::testing::Test {
 protected:
  // The final 0 keeps a driver that the environment already names.
  static void SetUpTestSuite() { setenv("SDL_AUDIODRIVER", "dummy", 0); }

  void SetUp() override {
    Application::Settings s;
    s.offscreen = true;
    s.audio = false;
    s.vsync = false;
    s.width = kWidth;
    s.height = kHeight;
    app = Application::Create(s);
    // Without a graphics context the tests are skipped, not failed; skipping in SetUp also keeps
    // the test body from using the null app.
    if (!app)
      GTEST_SKIP() << "no GL context off screen; needs libegl1 libegl-mesa0 libgl1-mesa-dri";
    app->Attach(scene);
    auto eye = scene.CreateGameObject("Camera");
    // The camera looks along +z, so a smaller z is nearer and a cube at the origin is in the
    // middle of the picture.
    eye->transform().SetPosition({0, 0, -3});
    camera = eye->AddComponent<Camera>();
    camera->isMain = true;
  }

  // The renderer shares the material and mesh it is given, so later changes to either show in the
  // next shot, and cubes with the same pair can be drawn together.
  Ref<MeshRenderer> Cube(vec3 at, std::shared_ptr<Material> m, const std::shared_ptr<Mesh>& mesh = Mesh::Cube()) {
    auto go = scene.CreateGameObject("Cube");
    go->transform().SetPosition(at);
    auto r = go->AddComponent<MeshRenderer>();
    r->SetMesh(mesh);
    r->SetSharedMaterial(std::move(m));
    return r;
  }
  static std::shared_ptr<Material> Colour(vec4 c, const char* shader = Shaders::kLit) {
    auto m = std::make_shared<Material>(shader);
    m->SetColor(c);
    return m;
  }
  // Draws the scene as it stands without stepping it, so a moved transform shows at once, while a
  // destroyed object needs a Step first.
  Pixels Shot() { return app->Capture(); }

  Scene scene{StandardServices};
  // Refers into the scene, so it has to be declared after it.
  Input& input = scene.input();
  Ref<Camera> camera;
  std::unique_ptr<Application> app;  // last: closes before the scene goes
};

}  // namespace

TEST_F(RenderGl, RedCubeInFrontOfTheCameraOverTheSky) {
  Cube({0, 0, 0}, Colour({0.9f, 0.1f, 0.1f, 1}));
  Pixels p = Shot();
  ASSERT_EQ(p.width, kWidth);
  ASSERT_EQ(p.height, kHeight);
  EXPECT_TRUE(Reddish(p.AtScreen(kWidth / 2, kHeight / 2)));
  // Screen y counts upward: kHeight - 2 is near the top and kHeight / 2 + 2 just above the middle,
  // where a level camera has its horizon. Column 2 stays clear of the cube.
  const Color32 zenithSide = p.AtScreen(2, kHeight - 2), horizon = p.AtScreen(2, kHeight / 2 + 2);
  EXPECT_TRUE(SkyBlue(zenithSide));
  EXPECT_FALSE(Reddish(horizon));
  // Deeper blue up high, paler at the horizon.
  EXPECT_GT(Luma(horizon), Luma(zenithSide));
  // Looking away, only sky.
  camera->transform().SetEulerAngles({0, 180, 0});
  p = Shot();
  EXPECT_FALSE(Reddish(p.AtScreen(kWidth / 2, kHeight / 2)));
  // A solid background instead of the sky.
  camera->transform().SetEulerAngles({0, 0, 0});
  camera->clearFlags = CameraClearFlags::SolidColor;
  camera->backgroundColor = {0, 1, 0, 1};
  p = Shot();
  // An exact match is possible, as no lighting touches the background.
  EXPECT_EQ(p.AtScreen(1, 1), (Color32{0, 255, 0, 255}));
  EXPECT_TRUE(Reddish(p.AtScreen(kWidth / 2, kHeight / 2)));
  // A clear background stays clear in a render texture (icons); the cube is opaque.
  camera->backgroundColor = {0, 0, 0, 0};
  p = Shot();
  EXPECT_EQ(p.AtScreen(1, 1).a, 0);
  EXPECT_EQ(p.AtScreen(kWidth / 2, kHeight / 2).a, 255);
}

TEST_F(RenderGl, GlassInFrontLetsTheBlockBehindShowThrough) {
  Cube({0, 0, 2}, Colour({0.9f, 0.1f, 0.1f, 1}));
  // The red block alone, for comparison. All three shots read the same middle pixel, where the
  // pane later covers the block.
  const Color32 bare = Shot().AtScreen(kWidth / 2, kHeight / 2);
  auto glass = Colour({1, 1, 1, 1}, Shaders::kIncreaseContrastTransparent);
  glass->SetFloat("_Alpha", 0.4f);
  Cube({0, 0, 0}, glass);
  const Color32 through = Shot().AtScreen(kWidth / 2, kHeight / 2);
  // Still red, but lightened by the pane.
  EXPECT_GT(through.r, through.g);
  // The block itself adds little green, so a rise of more than 40 must come from the white pane.
  EXPECT_GT(through.g, bare.g + 40);
  // Opaque white in the same place hides the red entirely.
  glass->SetShader(Shaders::kIncreaseContrastOpaque);
  const Color32 hidden = Shot().AtScreen(kWidth / 2, kHeight / 2);
  // White or grey has nearly equal channels, while any red showing through would pull them apart.
  EXPECT_LT(std::abs(hidden.r - hidden.g), 25);
}

TEST_F(RenderGl, BatchesRedrawWhatMovedJoinedOrLeftSinceTheLastFrame) {
  // From the batch's kept buffer, and from this frame's in-view subset.
  for (std::size_t cullFrom : {std::size_t{0}, std::size_t{1}}) {
    SCOPED_TRACE(cullFrom);
    // The same steps run under both settings, as the two ways of drawing must give the same
    // picture.
    app->renderer().cullFrom = cullFrom;
    // One material for every cube in the round puts them all in one batch.
    auto red = Colour({0.9f, 0.1f, 0.1f, 1});
    auto a = Cube({0, 0, 0}, red);
    EXPECT_TRUE(Reddish(Shot().AtScreen(kWidth / 2, kHeight / 2)));
    a->transform().SetPosition({1.6f, 0, 0});
    // Enough new members to outgrow the buffer the batch had.
    std::vector<Ref<MeshRenderer>> more;
    // These stand far to the left, at x from -30 to -129, so they swell the batch without touching
    // the pixels read below.
    for (int i = 0; i < 100; ++i) more.push_back(Cube({-30.0f - i, 0, 10}, red));
    more.push_back(Cube({0, 1.4f, 0}, red));
    Pixels p = Shot();
    EXPECT_FALSE(Reddish(p.AtScreen(kWidth / 2, kHeight / 2)));
    EXPECT_TRUE(Reddish(p.AtScreen(kWidth / 2 + 40, kHeight / 2)));
    EXPECT_TRUE(Reddish(p.AtScreen(kWidth / 2, kHeight / 2 + 35)));
    // The moved cube, the hundred far ones and the one above make 102 cubes in a single draw call.
    EXPECT_EQ(app->renderer().stats().opaqueDrawCalls, 1);
    // The moved one leaves: the last member takes its slot.
    scene.Destroy(a->gameObject());
    // Destroy takes effect in the step, so the shot must come after it.
    scene.Step();
    p = Shot();
    EXPECT_FALSE(Reddish(p.AtScreen(kWidth / 2 + 40, kHeight / 2)));
    EXPECT_TRUE(Reddish(p.AtScreen(kWidth / 2, kHeight / 2 + 35)));
    // Empties the scene for the second round; the moved cube has already gone.
    for (auto& r : more) scene.Destroy(r->gameObject());
    scene.Step();
  }
}

TEST_F(RenderGl, AMeshRebuiltAtRunTimeDrawsItsNewShape) {
  // A quad facing the camera (wound counter-clockwise as seen from it).
  auto quad = [](float x0, float x1) {
    return std::vector<Vertex>{{{x0, -0.5f, 0}, {0, 0, -1}, {0, 0}},
                               {{x0, 0.5f, 0}, {0, 0, -1}, {0, 1}},
                               {{x1, 0.5f, 0}, {0, 0, -1}, {1, 1}},
                               {{x1, -0.5f, 0}, {0, 0, -1}, {1, 0}}};
  };
  // Corners run bottom left, top left, top right, bottom right. The triangles 0-3-2 and 0-2-1
  // therefore both turn counter-clockwise for the camera.
  const std::vector<std::uint32_t> idx{0, 3, 2, 0, 2, 1};
  auto mesh = std::make_shared<Mesh>("Region", quad(-0.5f, 0.5f), idx);
  Cube({0, 0, 0}, Colour({0.9f, 0.1f, 0.1f, 1}, Shaders::kUnlitColor), mesh);
  EXPECT_TRUE(Reddish(Shot().AtScreen(kWidth / 2, kHeight / 2)));
  // The renderer keeps the same mesh object, so the change has to reach data that was already
  // drawn once.
  mesh->SetData(quad(1.2f, 2.0f), idx);
  // The bounds follow the new corners: halfway between 1.2 and 2.0 is 1.6.
  EXPECT_EQ(mesh->bounds().center.x, 1.6f);
  const Pixels p = Shot();
  // The old place must be empty as well, or the first shape would still be drawn.
  EXPECT_FALSE(Reddish(p.AtScreen(kWidth / 2, kHeight / 2)));
  EXPECT_TRUE(Reddish(p.AtScreen(kWidth / 2 + 50, kHeight / 2)));
}

TEST_F(RenderGl, SunlitTopsOutshineSidesAndTheSunSideOutshinesTheShade) {
  // From the right, above and in front, so the top, the +x face and the -z face are all in view.
  camera->transform().SetPositionAndRotation({2.2f, 2.4f, -2.6f},
                                             Math::LookRotation(vec3(0) - vec3(2.2f, 2.4f, -2.6f)));
  auto sun = scene.CreateGameObject("Sun");
  sun->transform().SetRotation(Math::LookRotation({-0.4f, -1.0f, 0.25f}));
  sun->AddComponent<Light>();
  Cube({0, 0, 0}, Colour({0.8f, 0.8f, 0.8f, 1}));
  const Pixels p = Shot();
  // Finds the pixel through the camera's own projection, so the points stay on their faces if the
  // view is changed.
  auto at = [&](vec3 world) {
    const vec3 s = camera->WorldToScreenPoint(world);
    return p.AtScreen(static_cast<int>(s.x), static_cast<int>(s.y));
  };
  // These are the centres of the three faces. Set against the sun's direction of (-0.4, -1.0,
  // 0.25), their normals give 1.0 for the top, 0.4 for +x and 0.25 for -z, the order expected
  // below.
  const float top = Luma(at({0, 0.5f, 0})), lit = Luma(at({0.5f, 0, 0})), shade = Luma(at({0, 0, -0.5f}));
  // The sun travels toward -x: the +x face faces it, the -z face does not.
  EXPECT_GT(top, lit);
  EXPECT_GT(lit, shade);
  EXPECT_GT(shade, 40.0f);  // shaded, not black
}

TEST_F(RenderGl, ImagesAndTextCoverTheirRectanglesOverTheWorld) {
  Cube({0, 0, 0}, Colour({0.9f, 0.1f, 0.1f, 1}));
  auto canvas = scene.CreateGameObject("Canvas")->AddComponent<Canvas>();
  auto box = RectTransform::Create(scene, "Box", canvas->rectTransform().Get());
  box->Set({0, 0}, {0, 0}, {0, 0}, {40, 30}, {60, 40});  // x 60..100, y 40..70: over the cube
  box->gameObject().AddComponent<Image>()->color = {0, 0, 1, 1};
  const Pixels before = Shot();
  // The first two points lie one pixel inside opposite corners, the next two just past the right
  // and the upper edge, so a box that is shifted or too large is noticed.
  EXPECT_EQ(before.AtScreen(61, 41), (Color32{0, 0, 255, 255}));
  EXPECT_EQ(before.AtScreen(99, 69), (Color32{0, 0, 255, 255}));
  EXPECT_NE(before.AtScreen(101, 50), (Color32{0, 0, 255, 255}));
  EXPECT_NE(before.AtScreen(80, 71), (Color32{0, 0, 255, 255}));

  auto label = RectTransform::Create(scene, "Label", canvas->rectTransform().Get());
  label->Set({0, 0}, {0, 0}, {0, 0}, {70, 24}, {4, 90});  // x 4..74, y 90..114, over the sky
  auto text = label->gameObject().AddComponent<Text>();
  text->text = "Stone";
  text->fontSize = 18;
  text->color = {0, 0, 0, 1};
  const Pixels after = Shot();
  int inside = 0, outside = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // The box is in both pictures, so a pixel that differs was changed by the label.
      if (after.AtScreen(x, y) == before.AtScreen(x, y)) continue;
      const bool in = x >= 4 && x < 74 && y >= 90 && y < 114;
      (in ? inside : outside) += 1;
    }
  // The label's rectangle has 70 x 24 = 1680 pixels; more than 60 changed ones show that letters
  // were drawn, without tying the test to their exact shape.
  EXPECT_GT(inside, 60);
  EXPECT_EQ(outside, 0);
  // A capture at twice the screen size shows the same layout, scaled.
  const Pixels big = app->Capture(kWidth * 2, kHeight * 2);
  // Each point is the earlier one with both coordinates doubled.
  EXPECT_EQ(big.AtScreen(2 * 61, 2 * 41), (Color32{0, 0, 255, 255}));
  EXPECT_EQ(big.AtScreen(2 * 99, 2 * 69), (Color32{0, 0, 255, 255}));
  EXPECT_NE(big.AtScreen(2 * 101, 2 * 50), (Color32{0, 0, 255, 255}));
}

TEST_F(RenderGl, TexturedBlocksOnGroundUnderTheSkyLookRight) {
  // Also written out as a picture to look at.
  const std::string dir = std::string(QUARRY_SOURCE_DIR) + "/Assets/Textures/";
  // The name serves both as the material's name and as the file's name without its ending.
  auto textured = [&](const char* name, const char* shader = Shaders::kLit) {
    auto m = std::make_shared<Material>(shader, name);
    m->SetMainTexture(Texture::LoadPng(dir + name + ".png"));
    return m;
  };
  // The stone texture stands for the whole set: if it is absent, the test is skipped before
  // anything is loaded.
  if (!std::filesystem::exists(dir + "stone.png")) GTEST_SKIP() << "textures not generated";
  // The renderer and the input each hold a screen size, so both are set to the size captured
  // below.
  app->renderer().SetScreenSize(640, 400);
  input.SetScreenSize(640, 400);
  camera->fieldOfView = 65;
  const vec3 eye{-2.6f, 3.4f, -4.6f};
  camera->transform().SetPositionAndRotation(eye, Math::LookRotation(vec3(1.2f, 1.0f, 2) - eye));
  auto sun = scene.CreateGameObject("Sun");
  sun->transform().SetRotation(Math::LookRotation({-0.45f, -0.8f, 0.4f}));
  sun->AddComponent<Light>();
  auto ground = textured("ground");
  ground->SetTextureScale({100, 100});
  auto plane = Cube({0, 0.5f, 0}, ground, Mesh::Plane());
  plane->transform().SetLocalScale({200, 1, 200});
  const char* kinds[] = {"stone", "brick", "planks", "grass", "sand"};
  for (int i = 0; i < 5; ++i) Cube({i - 1.0f, 1, 2}, textured(kinds[i]));
  Cube({0, 2, 2}, textured("stone"));
  Cube({1, 2, 2}, textured("brick"));
  Cube({0, 3, 2}, textured("planks"));
  Cube({3, 1, 0}, textured("sand"));
  Cube({2, 1, 4}, textured("brick"));
  Cube({2, 2, 4}, textured("brick"));
  auto glass = textured("glass", Shaders::kIncreaseContrastTransparent);
  glass->SetFloat("_Alpha", 1.0f);
  Cube({1, 1, 0}, glass);
  Cube({1, 2, 0}, glass);
  auto outline = Colour({0.05f, 0.05f, 0.05f, 1}, Shaders::kUnlitColor);
  // Surrounds the sand block at the same place. At 1.02 its edges lie 0.01 outside the block's
  // faces, so the lines do not share a plane with them.
  Cube({3, 1, 0}, outline, Mesh::WireCube())->transform().SetLocalScale(vec3(1.02f));

  const Pixels p = app->Capture(640, 400);
  ASSERT_FALSE(p.empty());
  EXPECT_TRUE(WritePng(TempPng("quarry_render_look.png"), p));
  // Sky along the top, grass on the lower edge.
  EXPECT_TRUE(SkyBlue(p.AtScreen(320, 398)));
  const Color32 grass = p.AtScreen(320, 2);
  EXPECT_GT(grass.g, grass.r);
  EXPECT_GT(grass.g, grass.b);
}

TEST_F(RenderGl, TheFrameLoopRunsTheSceneAndDrawsTheWindow) {
  Cube({0, 0, 0}, Colour({0.9f, 0.1f, 0.1f, 1}));
  app->SetTargetFrameRate(100);
  const int frames = app->Run(5);
  EXPECT_EQ(frames, 5);
  // The scene was stepped once for each frame drawn.
  EXPECT_EQ(scene.time().frameCount, 5);
  // Frames are held to about a hundredth of a second with vertical sync off.
  EXPECT_GE(app->lastFrameSeconds(), 0.009f);
  EXPECT_EQ(app->renderer().stats().opaqueDrawCalls, 1);
  // What the window's buffer holds before the swap.
  app->renderer().Render(scene);
  const Pixels window = app->renderer().ReadPixels();
  ASSERT_EQ(window.width, kWidth);
  EXPECT_TRUE(Reddish(window.AtScreen(kWidth / 2, kHeight / 2)));
  EXPECT_FALSE(app->isMobilePlatform());
  // The input learned the window's size from the application; this test never sets it.
  EXPECT_EQ(input.screen().width, kWidth);
}
