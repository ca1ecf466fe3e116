// Camera projection and screen conversions, and the per-scene list of enabled
// cameras that finds the main one without walking every object.
#include "Engine/Render/Camera.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/Render/RenderWorld.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Engine {

Camera::~Camera() { Unregister(); }

void Camera::OnEnable() { scene().render().cameras.Enroll(*this, registeredIn_); }
void Camera::OnDisable() { Unregister(); }
void Camera::OnDestroy() { Unregister(); }

// Disable, destroy and the destructor all come here, so the scene's list is left whichever way the
// camera goes.
void Camera::Unregister() { EnabledList<Camera>::Leave(*this, registeredIn_); }

Ref<Camera> Camera::Main(const Scene& scene) {
  for (Camera* c : scene.render().cameras.members())
    if (c->isActiveAndEnabled() && (c->isMain || c->gameObject().CompareTag("MainCamera")))
      return c->Self<Camera>();
  return nullptr;
}

void Camera::SetTargetSize(int width, int height) {
  // A refused size leaves the earlier one in place. Both sides are set together, so width and
  // height come from the same source, target or screen.
  if (width <= 0 || height <= 0) {
    Log::Error("[camera] target size {}x{} refused", width, height);
    return;
  }
  targetWidth_ = width;
  targetHeight_ = height;
}

int Camera::pixelWidth() const {
  return targetWidth_ > 0 ? targetWidth_ : scene().screen().width;
}

int Camera::pixelHeight() const {
  return targetHeight_ > 0 ? targetHeight_ : scene().screen().height;
}

float Camera::aspect() const {
  const int w = pixelWidth(), h = pixelHeight();
  return (w > 0 && h > 0) ? static_cast<float>(w) / static_cast<float>(h) : 1.0f;
}

bool Camera::SizeKnown(const char* what) const {
  if (pixelWidth() > 0 && pixelHeight() > 0) return true;
  Log::Error("[camera] {}: screen size unknown on '{}'", what, gameObject().name());
  return false;
}

mat4 Camera::viewMatrix() const {
  // The pose takes position and rotation only, so the object's own scale never stretches the view.
  const mat4 pose = glm::translate(mat4(1.0f), transform().position()) *
                    glm::mat4_cast(transform().rotation());
  return glm::inverse(pose);
}

vec2 Camera::HalfExtents() const {
  // At distance 1 a 60 degree view reaches tan(30) = 0.577 up and, at 16:9, 1.026 sideways; an
  // orthographic size of 5 gives 5 and 8.89.
  const float h = orthographic ? orthographicSize : std::tan(glm::radians(fieldOfView) * 0.5f);
  return {h * aspect(), h};
}

mat4 Camera::projectionMatrix() const { return projectionMatrix(aspect()); }

mat4 Camera::projectionMatrix(float aspectRatio) const {
  if (orthographic) {
    const float h = orthographicSize, w = h * aspectRatio;
    return glm::orthoLH_NO(-w, w, -h, h, nearClipPlane, farClipPlane);
  }
  return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspectRatio, nearClipPlane,
                               farClipPlane);
}

Ray Camera::ScreenPointToRay(vec2 pixel) const {
  if (!SizeKnown("ScreenPointToRay")) return Ray{vec3(0.0f), vec3(0.0f)};
  const float w = static_cast<float>(pixelWidth()), h = static_cast<float>(pixelHeight());
  // Pixels map to -1..1 from the bottom-left corner: in a 1280 wide view x = 320 gives -0.5 and x
  // = 640 the centre, 0.
  const vec2 ndc(2.0f * pixel.x / w - 1.0f, 2.0f * pixel.y / h - 1.0f);
  const vec2 e = HalfExtents() * ndc;
  const quat r = transform().rotation();
  Ray ray;
  if (orthographic) {
    // Parallel rays differ in origin, not direction, so the pixel's offset goes into the origin.
    ray.origin = transform().position() + r * vec3(e, nearClipPlane);
    ray.direction = r * Math::kForward;
    return ray;
  }
  // Camera-space point on the near plane under the pixel.
  const vec3 onNear = vec3(e, 1.0f) * nearClipPlane;
  ray.origin = transform().position() + r * onNear;
  // onNear is measured from the camera's position, so rotated and normalized it is also the ray's
  // direction. This relies on a positive nearClipPlane.
  ray.direction = glm::normalize(r * onNear);
  return ray;
}

vec3 Camera::WorldToScreenPoint(vec3 world) const {
  if (!SizeKnown("WorldToScreenPoint")) return vec3(0.0f);
  const vec3 p = glm::inverse(transform().rotation()) * (world - transform().position());
  // For perspective this is half the work: HalfExtents holds at distance 1, so the division by
  // depth below completes it.
  vec2 ndc = vec2(p) / HalfExtents();
  if (!orthographic) {
    // On the camera's plane the projection is undefined; use a tiny depth instead.
    const float z = std::fabs(p.z) < 1e-7f ? std::copysign(1e-7f, p.z) : p.z;
    ndc /= z;
  }
  const float w = static_cast<float>(pixelWidth()), h = static_cast<float>(pixelHeight());
  // z is the true depth, not the tiny substitute, so callers can tell a point behind the camera,
  // whose x and y still come out as numbers.
  return {(ndc.x + 1.0f) * 0.5f * w, (ndc.y + 1.0f) * 0.5f * h, p.z};
}

vec3 Camera::ScreenToWorldPoint(vec3 screen) const {
  if (!SizeKnown("ScreenToWorldPoint")) return vec3(0.0f);
  const float w = static_cast<float>(pixelWidth()), h = static_cast<float>(pixelHeight());
  const vec2 ndc(2.0f * screen.x / w - 1.0f, 2.0f * screen.y / h - 1.0f);
  vec2 e = HalfExtents() * ndc;
  // A perspective view widens with distance: at 60 degrees the top edge is 5.77 up at z = 10.
  if (!orthographic) e *= screen.z;
  return transform().position() + transform().rotation() * vec3(e, screen.z);
}

}  // namespace Engine
