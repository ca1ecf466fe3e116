// Math conventions of the game world: left-handed axes with +y up and +z forward,
// Euler angles in degrees applied z, then x, then y, and the whole-unit grid snap.
#pragma once

#define GLM_FORCE_RADIANS
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <string>

namespace Engine {

using glm::mat4;
using glm::quat;
using glm::vec2;
using glm::vec3;
using glm::vec4;

namespace Math {

inline constexpr vec3 kForward{0, 0, 1};
inline constexpr vec3 kBack{0, 0, -1};
inline constexpr vec3 kLeft{-1, 0, 0};
inline constexpr vec3 kRight{1, 0, 0};
inline constexpr vec3 kUp{0, 1, 0};
inline constexpr vec3 kDown{0, -1, 0};
inline const quat kIdentity{1, 0, 0, 0};

// Rotation from Euler angles in degrees: z first, then x, then y.
quat Euler(vec3 degrees);
inline quat Euler(float x, float y, float z) { return Euler(vec3(x, y, z)); }
// Euler angles in degrees of a rotation, each in [0, 360).
vec3 ToEuler(const quat& q);
// Rotation of `degrees` about `axis` (positive turns +z toward +x about +y).
quat AngleAxis(float degrees, vec3 axis);
// Rotation whose forward is `forward` and whose up is as close to `up` as possible.
quat LookRotation(vec3 forward, vec3 up = kUp);

// Wraps an angle in degrees into [0, 360).
float WrapDegrees(float degrees);
// Nearest whole number in single precision; exact halves go to the even neighbour.
float RoundHalfEven(float v);
// Snaps a point to the nearest whole-unit grid point, each axis rounded half to even.
vec3 SnapToGrid(vec3 p);
// Approximate equality as the game compares vectors (squared distance below 1e-10).
bool Approximately(vec3 a, vec3 b);

// "(x.xx, y.yy, z.zz)" with the given number of decimals.
std::string Format(vec3 v, int decimals = 2);

}  // namespace Math
}  // namespace Engine
