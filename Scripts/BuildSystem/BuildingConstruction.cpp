// Building mode and the taps that assemble a placed blueprint.
#include "Scripts/BuildSystem/BuildingConstruction.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/Input/Input.h"
#include "Engine/Physics/Collider.h"
#include "Engine/Physics/PhysicsWorld.h"
#include "Engine/UI/EventSystem.h"
#include "Scripts/BuildSystem/BuildAlpha.h"
#include "Scripts/BuildSystem/BuildManager.h"

#include <algorithm>
#include <cmath>

namespace Quarrystead::BuildSystem {

using Engine::vec2;
using Engine::vec3;

// ---------------------------------------------------------------- choosing

void BuildingConstruction::DestroyBlueprint(Engine::Ref<BuildPrefab>& blueprint) {
  // The handle is passed by reference so that the caller's own field is cleared too. Other fields
  // that hold the same blueprint stay as they are and must be cleared by the caller.
  if (blueprint) scene().Destroy(blueprint->gameObject());
  blueprint = nullptr;
}

void BuildingConstruction::StartBuilding(int buildId) {
  // A second choice while one is being placed replaces it, as a cancel would.
  DestroyBlueprint(currentBuilding);
  // A finished blueprint is left standing, so FullBuild can still hand its blocks over.
  if (lastBuilding && !lastBuilding->builded) {
    // This comparison has to come before DestroyBlueprint, which sets lastBuilding to null.
    if (currentBuildingInWorld == lastBuilding) currentBuildingInWorld = nullptr;
    DestroyBlueprint(lastBuilding);
  }
  if (buildId < 0 || buildId >= static_cast<int>(builds.size()) || !builds[buildId].buildPrefab)
    return;
  const vec3 feet = player ? player->transform().position() : vec3(0.0f);
  // Halves go to the even neighbour: feet at x 2.5 give 2, at 3.5 give 4. The height is fixed at
  // 0, whatever the player stands on.
  const vec3 at(Engine::Math::RoundHalfEven(feet.x), 0.0f, Engine::Math::RoundHalfEven(feet.z));
  auto root = scene().Instantiate(*builds[buildId].buildPrefab, at, Engine::Math::kIdentity);
  currentBuilding = root->GetComponent<BuildPrefab>();
  if (!currentBuilding) {
    Engine::Log::Warning("Blueprint '{}' has no BuildPrefab on its root.", root->name());
    scene().Destroy(*root);
    return;
  }
  currentBuilding->SetBlockTransparency(0.5f);
  currentBuilding->buildingConstruction = Self<BuildingConstruction>();
  SwitchToBuildingMode();
}

void BuildingConstruction::Build() {
  SwitchToGameMode();
  if (!currentBuilding) return;
  // Moving the handle from currentBuilding to this field is what switches Update from joystick
  // movement to taps. lastBuilding keeps it as well, so that the next StartBuilding can abandon it
  // if unfinished.
  currentBuildingInWorld = currentBuilding;
  lastBuilding = currentBuilding;
  currentBuilding->StartAutoBuild();
  currentBuilding->ShowByLayers();
  currentBuilding = nullptr;
}

void BuildingConstruction::CancelBuild() {
  SwitchToGameMode();
  DestroyBlueprint(currentBuilding);
}

void BuildingConstruction::RotateBuilding() {
  if (!currentBuilding) return;
  currentRotationAngle += 90.0f;
  // The angle runs 90, 180, 270 and then 0 again. It is set as an absolute rotation, so repeated
  // turns add up no rounding error in the transform.
  if (currentRotationAngle >= 360.0f) currentRotationAngle = 0.0f;
  currentBuilding->transform().SetRotation(
      Engine::Math::AngleAxis(currentRotationAngle, Engine::Math::kUp));
}

void BuildingConstruction::FullBuild() {
  if (!currentBuildingInWorld) return;
  auto finished = currentBuildingInWorld;
  // The block list is read through the local handle after this call, so the component has to
  // outlast Build().
  finished->Build();
  // The handed-over blocks count as placed: nothing can be placed into them.
  if (auto manager = BuildManager::Instance)
    for (const auto& block : finished->blocks)
      if (block) manager->AddPlacedBlock(block);
  currentBuildingInWorld = nullptr;
}

// ---------------------------------------------------------------- modes

void BuildingConstruction::SwitchToBuildingMode() {
  if (mainCamera) mainCamera->gameObject().SetActive(true);
  if (player) player->SetActive(false);
  if (gameCanvas) gameCanvas->SetActive(false);
  if (buildCanvas) buildCanvas->SetActive(true);
}

void BuildingConstruction::SwitchToGameMode() {
  if (mainCamera) mainCamera->gameObject().SetActive(false);
  if (player) player->SetActive(true);
  if (gameCanvas) gameCanvas->SetActive(true);
  if (buildCanvas) buildCanvas->SetActive(false);
}

// ---------------------------------------------------------------- frame

void BuildingConstruction::Update() {
  if (currentBuildingInWorld) HandleTouchInput();
  if (currentBuilding) {
    // Movement comes first so that the camera, placed in HandleTouchRotation, follows the root's
    // new position in the same frame.
    HandleBuildingMovement();
    HandleTouchRotation();
  }
}

void BuildingConstruction::HandleTouchInput() {
  const Engine::Input& in = scene().input();
  if (in.touchCount() == 0) return;
  // Only the first touch is tested, but when it is over the UI all touches of this frame are
  // skipped.
  if (scene().events().IsPointerOverGameObject(in.GetTouch(0).fingerId))
    return;
  for (const Engine::Touch& touch : in.touches()) {
    if (touch.phase == Engine::TouchPhase::Began) touchStartPos = touch.position;
    if (touch.phase != Engine::TouchPhase::Ended) continue;
    touchEndPos = touch.position;
    // The limit is inclusive: from (100, 100) to (130, 140) is exactly 50 and still a tap, while a
    // longer drag is ignored.
    if (glm::distance(touchStartPos, touchEndPos) <= TapDistanceThreshold) TapAt(touch.position);
  }
}

void BuildingConstruction::TapAt(vec2 screenPoint) {
  // The build camera in mainCamera is switched off once a blueprint is placed, so the ray comes
  // from the scene's main camera instead.
  auto camera = Engine::Camera::Main(scene());
  if (!camera) return;
  const Engine::Ray ray = camera->ScreenPointToRay(screenPoint);
  Engine::RaycastHit hit;
  if (!scene().physics().Raycast(ray.origin, ray.direction, &hit, TapRayLength, touchLayer,
                                 Engine::QueryTriggerInteraction::Collide))
    return;
  Engine::GameObject& tapped = hit.collider->gameObject();
  auto renderer = tapped.GetComponent<Engine::MeshRenderer>();
  // The ray can also hit objects that are not ghosts. Only one hit is looked at, so such an object
  // in front of a ghost uses up the tap.
  if (!tapped.GetComponent<BuildAlpha>() || !renderer || !currentBuildingInWorld) return;
  currentBuildingInWorld->BuildBlock(renderer);
  Engine::Log::Info("Blueprint block tapped: {}", tapped.name());
}

void BuildingConstruction::HandleBuildingMovement() {
  if (!fixedJoystick) return;
  const float h = fixedJoystick->Horizontal();
  const float v = fixedJoystick->Vertical();
  if (!(std::fabs(h) > 0.5f) && !(std::fabs(v) > 0.5f)) return;
  // Time counts only while the stick is past half way. With moveTime 0.1 and frames of 0.04 s the
  // timer reads 0.04, 0.08, 0.12, so the step falls on the third frame.
  moveTimer += time().deltaTime;
  if (moveTimer < moveTime) return;
  moveTimer = 0.0f;  // what went beyond moveTime is dropped
  vec3 forward = mainCamera ? mainCamera->transform().forward() : Engine::Math::kForward;
  vec3 right = mainCamera ? mainCamera->transform().right() : Engine::Math::kRight;
  // The camera looks down at an angle; without its height part the blueprint stays level, and
  // normalising afterwards keeps the tilt from shortening the step.
  forward.y = 0.0f;
  right.y = 0.0f;
  vec3 direction = forward * v + right * h;
  const float length = glm::length(direction);
  direction = length > 0.00001f ? direction / length : vec3(0.0f);
  Engine::Transform& root = currentBuilding->transform();
  // A diagonal step adds about 0.71 on both axes and snaps to a full cell on each: from (3, 0, 3)
  // to (4, 0, 4).
  root.SetPosition(Engine::Math::SnapToGrid(root.position() + direction * moveDistance));
}

void BuildingConstruction::HandleTouchRotation() {
  const Engine::Input& in = scene().input();
  const float t = time().deltaTime;
  const int half = in.screen().width / 2;
  for (const Engine::Touch& touch : in.touches()) {
    // Touches on the left half of the screen, or exactly on the middle, do not turn the camera.
    if (!(touch.position.x > static_cast<float>(half)) || touch.phase != Engine::TouchPhase::Moved)
      continue;
    horizontalRotation += touch.deltaPosition.x * rotationSpeed * t;
    verticalRotation -= touch.deltaPosition.y * rotationSpeed * t;
    // Only the pitch is limited; the yaw may grow freely. With the default limits, a pitch of 58
    // raised by 3 stops at 60.
    verticalRotation = std::max(verticalLimitMin, std::min(verticalRotation, verticalLimitMax));
  }
  if (!mainCamera) return;
  const vec3 root = currentBuilding->transform().position();
  Engine::Transform& eye = mainCamera->transform();
  // This runs without any touch too, so the camera keeps up with the blueprint. At zero pitch and
  // yaw the default offset puts the eye 5 above and 10 behind the root. The position must be set
  // before LookAt, which aims from it.
  eye.SetPosition(root + Engine::Math::Euler(verticalRotation, horizontalRotation, 0.0f) * cameraOffset);
  eye.LookAt(root + vec3(0.0f, 2.0f, 0.0f), Engine::Math::kUp);
}

}  // namespace Quarrystead::BuildSystem
