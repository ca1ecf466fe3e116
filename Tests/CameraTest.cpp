// Camera: rays through screen pixels in the left-handed world, the inverse
// mapping back to pixels, the projection matrix, and which camera is main.
#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/Input/Input.h"
#include "Engine/Render/Camera.h"
#include "Engine/World/StandardServices.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Engine;

namespace {

// Known poses and pixels are turned into rays, points and matrices, and the results are compared
// with directions worked out by hand or mapped back to where they began. The fixture gives each
// test a fresh scene with a 1600 by 900 screen and one camera with a 60 degree field of view, so
// the centre pixel is (800, 450) and the half angle is 30 degrees. The last tests change where the
// size comes from and which cameras are enabled, marked or tagged. Vectors are compared part by
// part within a small tolerance, since rotations leave rounding errors.
void ExpectNear(vec3 a, vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

struct CameraTest : ::testing::Test {
  Scene scene{StandardServices};
  Input& input = scene.input();
  Ref<Camera> cam;
  void SetUp() override {
    input.SetScreenSize(1600, 900);
    cam = scene.CreateGameObject("cam")->AddComponent<Camera>();
    cam->fieldOfView = 60.0f;
  }
};

}  // namespace

TEST_F(CameraTest, RayThroughTheCentreFollowsForwardFromTheNearPlane) {
  const vec3 poses[] = {{0, 0, 0}, {0, 90, 0}, {30, -45, 0}, {-80, 200, 10}};
  for (vec3 euler : poses) {
    SCOPED_TRACE(Math::Format(euler));
    cam->transform().SetPosition({1, 2, 3});
    cam->transform().SetEulerAngles(euler);
    const Ray r = cam->ScreenPointToRay({800, 450});
    ExpectNear(r.direction, cam->transform().forward());
    // The ray starts on the near plane, not at the camera. At the centre pixel that is exactly
    // nearClipPlane along forward; towards the edges the ray slants.
    ExpectNear(r.origin, vec3(1, 2, 3) + cam->transform().forward() * cam->nearClipPlane);
  }
}

TEST_F(CameraTest, EdgeRaysOpenByTheFieldOfViewAndAspect) {
  // At depth 1 the view reaches tan(30) = 0.577 up and 0.577 * 1.778 = 1.026 to the side. The
  // field of view is therefore the vertical one, and the aspect widens it.
  const float t = std::tan(glm::radians(30.0f));
  const float aspect = 1600.0f / 900.0f;
  EXPECT_FLOAT_EQ(cam->aspect(), aspect);
  struct Case {
    vec2 pixel;
    vec3 expected;  // unnormalised camera-space direction
  };
  const Case cases[] = {
      {{1600, 450}, {t * aspect, 0, 1}},   // right edge
      {{800, 900}, {0, t, 1}},             // top edge: y grows upward
      {{0, 0}, {-t * aspect, -t, 1}},      // bottom-left corner is the origin
  };
  for (const Case& c : cases) {
    cam->transform().SetEulerAngles({0, 0, 0});
    // The expected vectors reach to depth 1 and are longer than 1 away from the centre, so they
    // are normalised to match a ray's unit direction.
    ExpectNear(cam->ScreenPointToRay(c.pixel).direction, glm::normalize(c.expected));
  }
  // Turned to face +x, the right edge leans toward -z (left-handed, +y up).
  cam->transform().SetEulerAngles({0, 90, 0});
  const vec3 d = cam->ScreenPointToRay({1600, 450}).direction;
  // Turned by 90 degrees, the right edge's (1.026, 0, 1) becomes (1, 0, -1.026), about (0.698, 0,
  // -0.716) once normalised.
  ExpectNear(d, glm::normalize(vec3(1, 0, -t * aspect)));
}

TEST_F(CameraTest, OrthographicRaysRunParallelAcrossTheView) {
  cam->orthographic = true;
  cam->orthographicSize = 1.0f;
  cam->transform().SetEulerAngles({0, 90, 0});  // facing +x: screen right is -z
  const Ray centre = cam->ScreenPointToRay({800, 450});
  const Ray corner = cam->ScreenPointToRay({1600, 900});
  ExpectNear(centre.direction, vec3(1, 0, 0));
  ExpectNear(corner.direction, vec3(1, 0, 0));
  // Taking the difference of the origins cancels the camera's position and near plane. What is
  // left is half the view: orthographicSize = 1 upward and 1 * 1600 / 900 = 1.78 to the right,
  // which is -z here.
  ExpectNear(corner.origin - centre.origin, vec3(0, 1, -1600.0f / 900.0f));
}

TEST_F(CameraTest, WorldToScreenPointInvertsTheRay) {
  cam->transform().SetPosition({-4, 1.6f, 7});
  cam->transform().SetEulerAngles({20, 135, 0});
  const vec2 pixels[] = {{800, 450}, {0, 0}, {1600, 900}, {123, 777}};
  for (bool ortho : {false, true}) {
    cam->orthographic = ortho;
    for (vec2 p : pixels) {
      SCOPED_TRACE(ortho ? "orthographic" : "perspective");
      const Ray r = cam->ScreenPointToRay(p);
      // Any point on the ray must land on the pixel the ray came from, whatever its distance; 10
      // is just one such distance.
      const vec3 s = cam->WorldToScreenPoint(r.GetPoint(10.0f));
      EXPECT_NEAR(s.x, p.x, 2e-3f);
      EXPECT_NEAR(s.y, p.y, 2e-3f);
      // The depth just returned is passed back in, so the two mappings have to agree on what depth
      // means, also for slanted corner rays.
      ExpectNear(cam->ScreenToWorldPoint({p, s.z}), r.GetPoint(10.0f), 1e-3f);
    }
  }
  cam->orthographic = false;
  // Behind the camera the depth is negative.
  EXPECT_LT(cam->WorldToScreenPoint(cam->transform().position() - cam->transform().forward()).z,
            0.0f);
}

TEST_F(CameraTest, ProjectionOfTheViewMatchesScreenPointsAndDepthRange) {
  cam->transform().SetPosition({2, 3, -5});
  cam->transform().SetEulerAngles({10, 30, 0});
  for (bool ortho : {false, true}) {
    SCOPED_TRACE(ortho ? "orthographic" : "perspective");
    cam->orthographic = ortho;
    const mat4 pv = cam->projectionMatrix() * cam->viewMatrix();
    auto ndc = [&](vec3 w) {
      // A position needs w = 1 for the camera's translation to count. The division by c.w brings
      // in the perspective.
      const vec4 c = pv * vec4(w, 1);
      return vec3(c) / c.w;
    };
    const vec3 world = cam->ScreenPointToRay({400, 600}).GetPoint(12.0f);
    const vec3 n = ndc(world);
    // Projected x runs from -1 to 1 across 1600 pixels, so pixel 400 is n.x = -0.5 and (-0.5 + 1)
    // * 800 = 400. In y, pixel 600 of 900 is n.y = 0.333.
    EXPECT_NEAR((n.x + 1) * 800, 400, 1e-2f);
    EXPECT_NEAR((n.y + 1) * 450, 600, 1e-2f);
    const vec3 f = cam->transform().forward(), o = cam->transform().position();
    // Depth runs from -1 at the near plane to 1 at the far plane, in both kinds of projection.
    EXPECT_NEAR(ndc(o + f * cam->nearClipPlane).z, -1.0f, 1e-4f);
    EXPECT_NEAR(ndc(o + f * cam->farClipPlane).z, 1.0f, 1e-3f);
  }
}

TEST_F(CameraTest, SizeComesFromATargetElseTheScreenElseTheCallIsRefused) {
  cam->SetTargetSize(128, 128);
  // The square target gives 1 instead of the screen's 1.78, so the target wins while it is set.
  EXPECT_EQ(cam->aspect(), 1.0f);
  cam->ClearTargetSize();
  EXPECT_EQ(cam->pixelWidth(), 1600);

  Scene bare{StandardServices};  // no input attached: no screen
  auto lone = bare.CreateGameObject("c")->AddComponent<Camera>();
  LogCapture log;
  // With no size to work from, the ray comes back with a zero direction and one line is logged, so
  // callers can tell it from a real ray.
  EXPECT_EQ(lone->ScreenPointToRay({1, 1}).direction, vec3(0));
  EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraMarkedOrTaggedMain) {
  EXPECT_FALSE(Camera::Main(scene));  // not marked
  auto second = scene.CreateGameObject("b")->AddComponent<Camera>();
  second->gameObject().SetTag("MainCamera");
  // The tag is enough without isMain; the fixture's camera comes earlier but is neither marked nor
  // tagged.
  EXPECT_TRUE(Camera::Main(scene) == second);
  cam->isMain = true;
  // Both qualify now, and the one enabled first wins.
  EXPECT_TRUE(Camera::Main(scene) == cam);
  cam->SetEnabled(false);
  EXPECT_TRUE(Camera::Main(scene) == second);
  cam->SetEnabled(true);  // enabled again: now after the other
  EXPECT_TRUE(Camera::Main(scene) == second);
  second->gameObject().SetActive(false);
  EXPECT_TRUE(Camera::Main(scene) == cam);
  scene.Destroy(cam->gameObject());
  scene.Step(1);
  // The second camera is still inactive, so once cam is destroyed none is left to be main.
  EXPECT_FALSE(Camera::Main(scene));
}
