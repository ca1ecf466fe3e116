// Camera component: a perspective or orthographic view from its object's pose (left-handed,
// +z forward), the scene's main camera, and conversions between screen pixels
// (origin bottom-left, y up) and the world.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Core/EnabledList.h"
#include "Engine/Core/Ref.h"
#include "Engine/Math/Math.h"

namespace Engine {

class Scene;

struct Ray {
  vec3 origin{0.0f};
  vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
  vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// What the camera fills its target with before drawing.
enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Camera : public Component {
 public:
  ~Camera() override;

  // Vertical field of view in degrees; the horizontal one follows from the aspect.
  float fieldOfView = 60.0f;
  // A parallel projection instead, `orthographicSize` world units from the
  // centre to the top edge.
  bool orthographic = false;
  float orthographicSize = 5.0f;
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  // Marks the camera the scene's main one (a "MainCamera" tag counts too).
  bool isMain = false;
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  vec4 backgroundColor{0.19f, 0.30f, 0.47f, 0.0f};
  // Cameras with a lower depth draw first.
  float depth = 0.0f;

  // The first active, enabled camera marked main, in the order they were
  // enabled; none when there is none.
  static Ref<Camera> Main(const Scene& scene);

  // Size in pixels of what the camera draws into: a set target size, else the
  // scene's screen. 0 x 0 when neither is known.
  void SetTargetSize(int width, int height);
  void ClearTargetSize() { targetWidth_ = targetHeight_ = 0; }
  int pixelWidth() const;
  int pixelHeight() const;
  // Width over height; 1 when the size is unknown.
  float aspect() const;

  // World to camera space: +x right, +y up, +z forward (left-handed), no scale.
  mat4 viewMatrix() const;
  // Camera space to clip space, depth -1 at the near plane and +1 at the far one.
  mat4 projectionMatrix() const;
  // The same for a target of another shape (a render texture).
  mat4 projectionMatrix(float aspectRatio) const;

  // The ray from the near plane through a screen pixel (parallel to forward
  // when orthographic). With no known size it
  // logs and returns an empty ray (zero direction).
  Ray ScreenPointToRay(vec2 pixel) const;
  // Screen pixel of a world point, z = distance in front of the camera along
  // its forward (negative behind it).
  vec3 WorldToScreenPoint(vec3 world) const;
  // The world point at a screen pixel and a distance z in front of the camera.
  vec3 ScreenToWorldPoint(vec3 screen) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  bool SizeKnown(const char* what) const;
  // Half extents of the view at distance 1 (perspective) or in world units
  // (orthographic).
  vec2 HalfExtents() const;
  void Unregister();

  int targetWidth_ = 0;
  int targetHeight_ = 0;
  EnabledList<Camera>* registeredIn_ = nullptr;
};

}  // namespace Engine
