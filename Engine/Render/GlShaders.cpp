// Shader sources for GL 3.3 core. Mesh shaders share one vertex stage that
// takes each instance's model matrix as a per-instance attribute.
#include "Engine/Render/GlShaders.h"

#include "Engine/Render/Material.h"

#include <string>
#include <unordered_map>

namespace Engine::GlShaders {

namespace {

// The input locations must match the pointers set in DrawMesh, and the mat4 at 3 fills 3 to 6. The
// normal goes through the matrix's upper 3x3 part only, so translation does not affect it, and any
// scale in its length is removed later by normalize.
constexpr std::string_view kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 aModel;  // per instance
layout(location = 7) in vec4 aColor;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec2 vUv;
out vec3 vWorld;
out vec4 vColor;
// On a software rasteriser the cost is per vertex: keep this stage small (the
// fragment stage normalises). Fog stays per pixel, for the large ground plane.
void main() {
  vec4 world = aModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = mat3(aModel) * aNormal;
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProjection * world;
}
)";

// Light, fog and the contrast curve shared by the lit shaders.
constexpr std::string_view kLitCommon = R"(#version 330 core
in vec3 vNormal;
in vec2 vUv;
in vec3 vWorld;
in vec4 vColor;
uniform sampler2D uTexture;
uniform vec4 uColor;
uniform vec2 uTextureScale;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uSkyZenith;
uniform vec3 uSkyHorizon;
uniform vec3 uGroundColor;
uniform vec3 uCameraPosition;
uniform vec2 uFog;
uniform float _Contrast;
uniform float _Alpha;
out vec4 fragColor;

// Blocks read best when each face direction has its own shade: tops brightest,
// bottoms darkest, the two side axes a little apart. The sun adds on top.
vec3 Light(vec3 n) {
  float face = n.y > 0.5 ? 1.0 : (n.y < -0.5 ? 0.58 : (abs(n.x) > 0.5 ? 0.84 : 0.74));
  vec3 hemisphere = mix(uGroundColor, uSkyZenith, n.y * 0.5 + 0.5);
  vec3 ambient = uAmbient * face * mix(vec3(1.0), hemisphere * 1.6, 0.25);
  float sun = max(dot(n, -uSunDirection), 0.0);
  return ambient + uSunColor * sun * 0.62;
}
vec3 Fog(vec3 c) {
  return mix(c, uSkyHorizon, smoothstep(uFog.x, uFog.y, distance(vWorld, uCameraPosition)) * 0.85);
}
vec4 Albedo() { return texture(uTexture, vUv * uTextureScale) * uColor * vColor; }
vec3 Contrast(vec3 c) { return clamp((c - 0.5) * _Contrast + 0.5, 0.0, 1.0); }
)";

// No #version line or inputs here, because Lit puts kLitCommon in front. Texels with alpha below
// 0.5 are cut out entirely and the rest are written as opaque, so such surfaces need no sorting or
// blending.
constexpr std::string_view kLitFragmentBody = R"(
void main() {
  vec4 a = Albedo();
  if (a.a < 0.5) discard;
  fragColor = vec4(Fog(a.rgb * Light(normalize(vNormal))), 1.0);
}
)";

// Contrast applies to the surface colour before light and fog, so those keep their own range. With
// _Contrast at 2, a channel of 0.4 becomes 0.3, and one of 0.8 reaches 1.1 and is clamped to 1.0.
constexpr std::string_view kContrastOpaqueFragmentBody = R"(
void main() {
  vec4 a = Albedo();
  if (a.a < 0.5) discard;
  fragColor = vec4(Fog(Contrast(a.rgb) * Light(normalize(vNormal))), 1.0);
}
)";

// Nothing is discarded here: alpha, scaled by _Alpha, goes on to the blending that DrawMesh
// enables for see-through draws. Fog changes the colour only, not the alpha.
constexpr std::string_view kContrastTransparentFragmentBody = R"(
void main() {
  vec4 a = Albedo();
  fragColor = vec4(Fog(Contrast(a.rgb) * Light(normalize(vNormal))), a.a * _Alpha);
}
)";

// Ignores light, fog and vertex colour. It is a complete shader with its own #version line, so it
// must not go through Lit. The vertex stage's other outputs are simply left unread.
constexpr std::string_view kUnlitTransparentFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uTexture;
uniform vec4 uColor;
uniform vec2 uTextureScale;
uniform float _Alpha;
out vec4 fragColor;
void main() {
  vec4 c = texture(uTexture, vUv * uTextureScale) * uColor;
  fragColor = vec4(c.rgb, c.a * _Alpha);
}
)";

// Writes alpha 1 whatever the texture or colour holds, so the result is opaque.
constexpr std::string_view kUnlitColorFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uTexture;
uniform vec4 uColor;
uniform vec2 uTextureScale;
out vec4 fragColor;
void main() {
  fragColor = vec4((texture(uTexture, vUv * uTextureScale) * uColor).rgb, 1.0);
}
)";

// One triangle over the whole screen at the far plane. The view direction is
// linear across the screen, so the corners work it out and pixels interpolate
// it; each pixel pays two powers (the gradient's and the sun's disc).
constexpr std::string_view kSkyVertex = R"(#version 330 core
uniform mat4 uInverseViewProjection;
uniform vec3 uCameraPosition;
out vec3 vDirection;
void main() {
  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
  vec4 far = uInverseViewProjection * vec4(p, 1.0, 1.0);
  vDirection = far.xyz / far.w - uCameraPosition;
  gl_Position = vec4(p, 1.0, 1.0);  // on the far plane
}
)";

constexpr std::string_view kSkyFragment = R"(#version 330 core
in vec3 vDirection;
uniform vec3 uSkyZenith;
uniform vec3 uSkyHorizon;
uniform vec3 uGroundColor;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
out vec4 fragColor;
void main() {
  vec3 dir = normalize(vDirection);
  float h = dir.y;
  // Above the horizon toward the zenith, below it toward the ground colour.
  bool up = h >= 0.0;
  float t = pow(up ? h : min(-h * 4.0, 1.0), up ? 0.55 : 0.7);
  vec3 c = mix(uSkyHorizon, up ? uSkyZenith : uGroundColor, t);
  float s = max(dot(dir, -uSunDirection), 0.0);
  float s2 = s * s, s4 = s2 * s2, s12 = s4 * s4 * s4;
  c += uSunColor * (pow(s, 900.0) * 1.5 + s12 * 0.18);
  fragColor = vec4(c, 1.0);
}
)";

// Turns pixels with a bottom-left origin into clip space: on a 1280 by 720 screen, (0, 0) becomes
// (-1, -1) and (640, 360) becomes (0, 0).
constexpr std::string_view kUiVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The vertex colour tints the texture, so a white texture with coverage in alpha, such as a font
// atlas, takes on the vertex colour.
constexpr std::string_view kUiFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv) * vColor; }
)";

// Positions are already in world space, so there is no model matrix, and the three inputs follow
// the layout set up for particleVao_.
constexpr std::string_view kParticleVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
out vec3 vWorld;
void main() {
  vUv = aUv;
  vColor = aColor;
  vWorld = aPosition;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// Nearly invisible texels are dropped before blending. The test comes before _Alpha is applied, so
// fading a whole material does not change which texels are dropped.
constexpr std::string_view kParticleFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in vec3 vWorld;
uniform sampler2D uTexture;
uniform vec4 uColor;
uniform float _Alpha;
out vec4 fragColor;
void main() {
  vec4 c = texture(uTexture, vUv) * vColor * uColor;
  if (c.a <= 0.002) discard;
  fragColor = vec4(c.rgb, c.a * _Alpha);
}
)";

// The lit shaders: the shared part, then their own main.
std::string_view Lit(std::string_view body) {
  // Each joined source is built once and kept, keyed by the address of its body constant. The
  // returned view stays valid because entries are never removed and an unordered_map does not move
  // its elements when it grows. The shared part comes first since #version has to open the source.
  static std::unordered_map<const char*, std::string> joined;
  auto& s = joined[body.data()];
  if (s.empty()) s = std::string(kLitCommon) + std::string(body);
  return s;
}

}  // namespace

// Maps a material's shader name to its two stages. An unknown name gives an empty Source, which
// ProgramFor recognises by its empty vertex text and reports. A new mesh shader needs an entry
// here and, if it is lit, a body joined through Lit.
Source Mesh(std::string_view name) {
  if (name == Shaders::kLit) return {kMeshVertex, Lit(kLitFragmentBody)};
  if (name == Shaders::kIncreaseContrastOpaque) return {kMeshVertex, Lit(kContrastOpaqueFragmentBody)};
  if (name == Shaders::kIncreaseContrastTransparent) return {kMeshVertex, Lit(kContrastTransparentFragmentBody)};
  if (name == Shaders::kUnlitTransparent || name == Shaders::kParticleAdditive)
    return {kMeshVertex, kUnlitTransparentFragment};
  if (name == Shaders::kUnlitColor) return {kMeshVertex, kUnlitColorFragment};
  return {};
}

// Goes with an empty vertex array and a draw of three vertices, since the corners come from
// gl_VertexID.
Source Sky() { return {kSkyVertex, kSkyFragment}; }
Source Ui() { return {kUiVertex, kUiFragment}; }
Source Particles() { return {kParticleVertex, kParticleFragment}; }

}  // namespace Engine::GlShaders
