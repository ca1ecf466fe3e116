// Material: which shader draws a surface, with its colour, texture and named
// float properties ("_Alpha", "_Contrast"). Renderers share one until a
// renderer asks for its own copy (MeshRenderer::material).
#pragma once

#include "Engine/Math/Math.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace Engine {

class Texture;

// The shaders the renderers know, by name.
namespace Shaders {
// Sunlit, textured, one shade per face direction (blocks, ground).
inline constexpr const char* kLit = "lit";
// Lit with the texture's contrast raised ("_Contrast"), opaque and see-through ("_Alpha").
inline constexpr const char* kIncreaseContrastOpaque = "increaseContrastOpaque";
inline constexpr const char* kIncreaseContrastTransparent = "increaseContrastTransparentShader";
// Texture times colour, no light, blended by the colour's alpha and "_Alpha".
inline constexpr const char* kUnlitTransparent = "unlitTransparent";
// Texture times colour, no light, opaque (outlines, simple particles).
inline constexpr const char* kUnlitColor = "unlitColor";
// Texture times colour, no light, added onto what lies behind (flashes, fire);
// on a mesh it blends like unlitTransparent.
inline constexpr const char* kParticleAdditive = "particleAdditive";
}  // namespace Shaders

struct ShaderInfo {
  std::string_view name;
  bool transparent;  // drawn after the opaque pass, back to front, blended
  // Properties the shader reads, with their values when a material has not set them.
  std::map<std::string, float, std::less<>> defaults;
};
// The shader of that name, or null.
const ShaderInfo* FindShader(std::string_view name);

class Material {
 public:
  // An unknown shader name logs and falls back to the lit shader.
  explicit Material(std::string_view shader = Shaders::kLit, std::string name = "Material");
  // A copy has its own identity (and so its own batch).
  Material(const Material& other);
  Material& operator=(const Material&) = delete;

  std::shared_ptr<Material> Clone() const { return std::make_shared<Material>(*this); }

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  const std::string& shader() const { return shader_; }
  // Unknown names log and leave the shader as it was.
  void SetShader(std::string_view shader);
  // Drawn in the see-through pass (decided by the shader).
  bool isTransparent() const;

  vec4 color() const { return color_; }
  void SetColor(vec4 c);
  const std::shared_ptr<Texture>& mainTexture() const { return texture_; }
  void SetMainTexture(std::shared_ptr<Texture> texture);
  // How many times the texture repeats across the mesh's 0..1 coordinates.
  vec2 textureScale() const { return textureScale_; }
  void SetTextureScale(vec2 s);

  // A float property: the set value, else the shader's default, else 0.
  float GetFloat(std::string_view property) const;
  void SetFloat(const std::string& property, float value);
  bool HasFloat(std::string_view property) const;
  const std::map<std::string, float, std::less<>>& floats() const { return floats_; }

  // Same shader, colour, texture, texture scale and floats: the two draw alike,
  // so the renderer may draw their meshes together.
  bool LooksLike(const Material& other) const;
  // A hash of what LooksLike compares (equal looks give equal hashes).
  std::size_t LookHash() const;

  // Never reused while the program runs.
  std::uint64_t serial() const { return serial_; }
  // Bumped on every change.
  std::uint64_t version() const { return version_; }

 private:
  std::string name_;
  std::string shader_;
  vec4 color_{1.0f};
  std::shared_ptr<Texture> texture_;
  vec2 textureScale_{1.0f};
  std::map<std::string, float, std::less<>> floats_;
  std::uint64_t serial_;
  std::uint64_t version_ = 1;
  mutable std::size_t lookHash_ = 0;
  mutable std::uint64_t lookHashVersion_ = 0;
};

}  // namespace Engine
