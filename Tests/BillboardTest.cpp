// Billboards: facing the camera or sharing its direction after every frame,
// with locked axes kept at the angles of creation.
#include "Engine/Core/Scene.h"
#include "Engine/Render/Camera.h"
#include "Scripts/Billiboard.h"
#include "Engine/World/StandardServices.h"

#include <gtest/gtest.h>

#include <cmath>

using Engine::vec3;
namespace Math = Engine::Math;

namespace {

// Takes the shorter way round the circle, so 359 and 1 come out 2 apart, either directly or as 360
// - 358. Without it a yaw of -180 would fail against an equal one of 180.
float AngleBetween(float a, float b) {
  const float d = std::fabs(Math::WrapDegrees(a) - Math::WrapDegrees(b));
  return std::min(d, 360.0f - d);
}

struct BillboardWorld {
  BillboardWorld() {
    auto cam = scene.CreateGameObject("Camera");
    camera = cam->AddComponent<Engine::Camera>();
    camera->isMain = true;
  }
  // Position and angles go in before the component is added, because the tests expect locked axes
  // to keep these creation angles. The type, and any locks a test sets on the result, are in place
  // before the first Step.
  Engine::Ref<Billboard> Make(vec3 at, vec3 euler, BillboardType type) {
    auto o = scene.CreateGameObject("Sign");
    o->transform().SetPosition(at);
    o->transform().SetEulerAngles(euler);
    auto b = o->AddComponent<Billboard>();
    b->billboardType = type;
    return b;
  }
  // The two points must differ, since their difference is the direction the camera looks in.
  void PlaceCamera(vec3 at, vec3 lookAt) {
    camera->transform().SetPositionAndRotation(at, Math::LookRotation(lookAt - at));
  }
  Engine::Scene scene{Engine::StandardServices};
  Engine::Ref<Engine::Camera> camera;
};

}  // namespace

TEST(Billboard, LockedTiltAndRollTurnOnlyAboutTheVerticalAxis) {
  BillboardWorld w;
  auto sign = w.Make({0, 1, 0}, {20, 0, 10}, BillboardType::LookAtCamera);
  sign->lockX = true;
  sign->lockZ = true;
  // None of these eyes is straight above or below the sign at (0, 1, 0), where no yaw would be
  // defined.
  for (vec3 eye : {vec3(0, 5, -10), vec3(10, 2, 0), vec3(-3, 8, 4), vec3(5, -1, 5)}) {
    SCOPED_TRACE(Math::Format(eye));
    w.PlaceCamera(eye, {0, 0, 0});
    w.scene.Step(1);
    const vec3 angles = sign->transform().eulerAngles();
    EXPECT_LT(AngleBetween(angles.x, 20.0f), 0.01f);
    EXPECT_LT(AngleBetween(angles.z, 10.0f), 0.01f);
    const vec3 to = eye - sign->transform().position();
    // Yaw counts from +z towards +x: the eye at (10, 2, 0) gives to = (10, 1, 0) and a yaw of 90.
    const float yaw = glm::degrees(std::atan2(to.x, to.z));
    EXPECT_LT(AngleBetween(angles.y, yaw), 0.01f);
  }
}

TEST(Billboard, CameraForwardSharesTheCamerasDirectionWhereverBothAre) {
  BillboardWorld w;
  auto sign = w.Make({3, 1, 3}, {0, 0, 0}, BillboardType::CameraForward);
  for (auto [eye, at] : {std::pair{vec3(0, 5, -10), vec3(0, 0, 0)}, std::pair{vec3(7, 1, 7), vec3(-5, 3, 2)},
                         std::pair{vec3(0, 2, 0), vec3(0, 2, 9)}}) {
    w.PlaceCamera(eye, at);
    w.scene.Step(1);
    // A dot product above 0.99999 allows about a quarter of a degree between the two directions.
    EXPECT_GT(glm::dot(sign->transform().forward(), w.camera->transform().forward()), 0.99999f);
  }
}

TEST(Billboard, ItLeavesTheTurnAloneWithNoCameraOrNoDirectionToFace) {
  BillboardWorld w;
  auto sign = w.Make({0, 2, 0}, {0, 30, 0}, BillboardType::LookAtCamera);
  // The camera looks along +z, so a sign that fell back on copying its direction would turn from
  // 30 to 0.
  w.PlaceCamera({0, 2, 0}, {0, 2, 5});  // right on the sign
  w.scene.Step(1);
  EXPECT_LT(AngleBetween(sign->transform().eulerAngles().y, 30.0f), 0.01f);
  w.camera->gameObject().SetActive(false);
  w.scene.Step(1);
  EXPECT_LT(AngleBetween(sign->transform().eulerAngles().y, 30.0f), 0.01f);
}
