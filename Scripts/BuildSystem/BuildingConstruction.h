// The construction mode: the player picks a blueprint from the build menu, moves
// it over the ground with the joystick in whole-unit steps and turns it under an
// orbiting build camera, places it, then builds it by tapping its ghost blocks.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Core/Template.h"
#include "Engine/Math/Math.h"
#include "Engine/Render/Camera.h"
#include "Engine/UI/Joystick.h"
#include "Scripts/BuildSystem/BuildPrefab.h"

#include <vector>

namespace Quarrystead::BuildSystem {

// One blueprint the player can choose: its template, whose root carries a BuildPrefab.
struct BuildData {
  Engine::TemplateRef buildPrefab;
};

class BuildingConstruction : public Engine::Component {
 public:
  // References
  int touchLayer = 0;  // layers the tap ray sees; includes "Build"
  std::vector<BuildData> builds;
  Engine::Ref<Engine::GameObject> player;
  Engine::Ref<Engine::GameObject> gameCanvas;   // shown in game mode only
  Engine::Ref<Engine::GameObject> buildCanvas;  // shown in building mode only
  Engine::Ref<Engine::Camera> mainCamera;       // the build camera
  Engine::Ref<Engine::Joystick> fixedJoystick;
  // Building Settings
  Engine::vec3 cameraOffset{0.0f, 5.0f, -10.0f};
  float moveTime = 0.1f;
  float rotationSpeed = 1.0f;
  float verticalLimitMin = -30.0f;
  float verticalLimitMax = 60.0f;

  static constexpr float TapDistanceThreshold = 50.0f;
  static constexpr float moveDistance = 1.0f;
  static constexpr float TapRayLength = 10.0f;

  // Chooses blueprint `buildId` and enters building mode. An unfinished
  // blueprint in the world is abandoned; one still being placed is dropped.
  void StartBuilding(int buildId);
  // Places the blueprint being placed; back to game mode.
  void Build();
  // Drops the blueprint being placed; back to game mode.
  void CancelBuild();
  // Turns the blueprint being placed a quarter turn about the vertical.
  void RotateBuilding();
  // The full build of the blueprint in the world (its progress reached the total).
  void FullBuild();

  // Read-only views for the dump, tools and tests.
  const Engine::Ref<BuildPrefab>& placing() const { return currentBuilding; }
  const Engine::Ref<BuildPrefab>& inWorld() const { return currentBuildingInWorld; }
  bool isBuildingMode() const { return static_cast<bool>(currentBuilding); }
  float rotationAngle() const { return currentRotationAngle; }
  float pitch() const { return verticalRotation; }
  float yaw() const { return horizontalRotation; }
  float movementTimer() const { return moveTimer; }

 protected:
  void Update() override;

 private:
  void SwitchToBuildingMode();
  void SwitchToGameMode();
  void HandleTouchInput();
  void TapAt(Engine::vec2 screenPoint);
  void HandleBuildingMovement();
  void HandleTouchRotation();
  void DestroyBlueprint(Engine::Ref<BuildPrefab>& blueprint);

  Engine::vec2 touchStartPos{0.0f};
  Engine::vec2 touchEndPos{0.0f};
  Engine::Ref<BuildPrefab> currentBuilding;
  Engine::Ref<BuildPrefab> currentBuildingInWorld;
  Engine::Ref<BuildPrefab> lastBuilding;
  float moveTimer = 0.0f;
  float currentRotationAngle = 0.0f;
  float verticalRotation = 0.0f;
  float horizontalRotation = 0.0f;
};

}  // namespace Quarrystead::BuildSystem
