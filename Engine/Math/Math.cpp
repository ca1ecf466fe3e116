// Conversions between Euler angles and quaternions in the world's z-x-y order.
#include "Engine/Math/Math.h"

#include <fmt/format.h>

#include <cmath>

namespace Engine::Math {

quat Euler(vec3 d) {
  const vec3 r = glm::radians(d);
  const quat qx = glm::angleAxis(r.x, vec3(1, 0, 0));
  const quat qy = glm::angleAxis(r.y, vec3(0, 1, 0));
  const quat qz = glm::angleAxis(r.z, vec3(0, 0, 1));
  return glm::normalize(qy * qx * qz);
}

vec3 ToEuler(const quat& qIn) {
  const quat q = glm::normalize(qIn);
  // Rotation matrix R = Ry * Rx * Rz; R[2][1] (row 1, column 2 in math terms) = -sin(x).
  const float sx = 2.0f * (q.w * q.x - q.y * q.z);
  float x, y, z;
  if (std::fabs(sx) < 0.99999f) {
    x = std::asin(sx);
    y = std::atan2(2.0f * (q.w * q.y + q.x * q.z), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
    z = std::atan2(2.0f * (q.w * q.z + q.x * q.y), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
  } else {
    // Looking straight up or down: roll folds into yaw.
    x = std::copysign(glm::half_pi<float>(), sx);
    z = 0.0f;
    y = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
  }
  return {WrapDegrees(glm::degrees(x)), WrapDegrees(glm::degrees(y)), WrapDegrees(glm::degrees(z))};
}

quat AngleAxis(float degrees, vec3 axis) {
  return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

quat LookRotation(vec3 forward, vec3 up) {
  if (glm::dot(forward, forward) < 1e-12f) return kIdentity;
  const vec3 f = glm::normalize(forward);
  vec3 r = glm::cross(up, f);
  if (glm::dot(r, r) < 1e-12f) r = glm::cross(std::fabs(f.y) < 0.99f ? kUp : kForward, f);
  r = glm::normalize(r);
  const vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: right, up, forward
  return glm::normalize(glm::quat_cast(m));
}

float WrapDegrees(float degrees) {
  if (!std::isfinite(degrees)) return 0.0f;
  float w = std::fmod(degrees, 360.0f);
  if (w < 0.0f) w += 360.0f;
  if (w >= 360.0f) w -= 360.0f;
  // Tiny negatives can round up to exactly 360.
  return w >= 360.0f ? 0.0f : w;
}

float RoundHalfEven(float v) {
  // Non-finite values pass through unchanged; the result stays a float so
  // nothing converts an out-of-range value to an integer.
  if (!std::isfinite(v)) return v;
  const float fl = std::floor(v);
  const float diff = v - fl;
  if (diff < 0.5f) return fl;
  if (diff > 0.5f) return fl + 1.0f;
  return std::fmod(fl, 2.0f) == 0.0f ? fl : fl + 1.0f;
}

vec3 SnapToGrid(vec3 p) { return {RoundHalfEven(p.x), RoundHalfEven(p.y), RoundHalfEven(p.z)}; }

bool Approximately(vec3 a, vec3 b) {
  const vec3 d = a - b;
  return glm::dot(d, d) < 1e-10f;
}

std::string Format(vec3 v, int decimals) {
  return fmt::format("({:.{}f}, {:.{}f}, {:.{}f})", v.x, decimals, v.y, decimals, v.z, decimals);
}

}  // namespace Engine::Math
