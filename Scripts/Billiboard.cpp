// Billboard turning with locked axes, applied as z, x, y Euler angles.
#include "Scripts/Billiboard.h"

#include "Engine/Core/Scene.h"
#include "Engine/Render/Camera.h"

using Engine::vec3;
namespace Math = Engine::Math;

void Billboard::Awake() { originalRotation = transform().eulerAngles(); }

void Billboard::LateUpdate() {
  const auto camera = Engine::Camera::Main(scene());
  if (!camera) return;
  const Engine::Transform& view = camera->transform();

  if (billboardType == BillboardType::CameraForward) {
    transform().SetRotation(Math::LookRotation(view.forward(), Math::kUp));
  } else {
    const vec3 toCamera = view.position() - transform().position();
    // With the camera right on the object there is no direction to face: keep the turn.
    if (glm::dot(toCamera, toCamera) > 1e-12f) transform().SetRotation(Math::LookRotation(toCamera, Math::kUp));
  }

  vec3 angles = transform().eulerAngles();
  if (lockX) angles.x = originalRotation.x;
  if (lockY) angles.y = originalRotation.y;
  if (lockZ) angles.z = originalRotation.z;
  transform().SetRotation(Math::Euler(angles));
}
