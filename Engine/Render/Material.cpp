// Material properties and the table of known shaders.
#include "Engine/Render/Material.h"

#include "Engine/Core/Log.h"
#include "Engine/Render/Texture.h"

#include <array>
#include <atomic>
#include <functional>

namespace Engine {

namespace {
// Holds a material's look and checks shader names against one fixed table, which also supplies the
// transparency flag and default floats. A setter that changes the look raises version_, and
// LookHash compares that number with the one it last hashed at to know whether its cached value
// still holds. Every constructed material, copies included, takes a fresh serial from this
// counter.
std::atomic<std::uint64_t> gSerial{1};

// Built on the first call and kept until the program ends, so the pointers FindShader returns into
// it stay valid.
const std::array<ShaderInfo, 6>& Table() {
  static const std::array<ShaderInfo, 6> t = {{
      {Shaders::kLit, false, {}},
      {Shaders::kIncreaseContrastOpaque, false, {{"_Contrast", 1.6f}}},
      {Shaders::kIncreaseContrastTransparent, true, {{"_Contrast", 1.6f}, {"_Alpha", 0.5f}}},
      {Shaders::kUnlitTransparent, true, {{"_Alpha", 1.0f}}},
      {Shaders::kUnlitColor, false, {}},
      {Shaders::kParticleAdditive, true, {{"_Alpha", 1.0f}}},
  }};
  return t;
}
}  // namespace

const ShaderInfo* FindShader(std::string_view name) {
  for (const ShaderInfo& s : Table())
    if (s.name == name) return &s;
  return nullptr;
}

Material::Material(std::string_view shader, std::string name)
    : name_(std::move(name)), shader_(Shaders::kLit), serial_(gSerial++) {
  if (FindShader(shader) != nullptr)
    shader_ = std::string(shader);
  else
    Log::Error("[render] unknown shader '{}' for material '{}'; using '{}'", shader, name_,
               Shaders::kLit);
}

// The version and the cached hash are not copied: the copy starts at version 1 with no hash
// computed.
Material::Material(const Material& o)
    : name_(o.name_),
      shader_(o.shader_),
      color_(o.color_),
      texture_(o.texture_),
      textureScale_(o.textureScale_),
      floats_(o.floats_),
      serial_(gSerial++) {}

void Material::SetShader(std::string_view shader) {
  if (FindShader(shader) == nullptr) {
    Log::Error("[render] unknown shader '{}' for material '{}'", shader, name_);
    return;
  }
  shader_ = std::string(shader);
  ++version_;
}

bool Material::isTransparent() const {
  const ShaderInfo* s = FindShader(shader_);
  return s != nullptr && s->transparent;
}

void Material::SetColor(vec4 c) {
  color_ = c;
  ++version_;
}

void Material::SetMainTexture(std::shared_ptr<Texture> texture) {
  texture_ = std::move(texture);
  ++version_;
}

void Material::SetTextureScale(vec2 s) {
  textureScale_ = s;
  ++version_;
}

// Values set earlier survive a change of shader, while defaults follow the current one. With
// "_Alpha" unset, increaseContrastTransparentShader gives 0.5, and after SetShader to
// unlitTransparent the same call gives 1.0.
float Material::GetFloat(std::string_view property) const {
  if (auto it = floats_.find(property); it != floats_.end()) return it->second;
  if (const ShaderInfo* s = FindShader(shader_))
    if (auto it = s->defaults.find(property); it != s->defaults.end()) return it->second;
  return 0.0f;
}

void Material::SetFloat(const std::string& property, float value) {
  floats_[property] = value;
  ++version_;
}

bool Material::HasFloat(std::string_view property) const {
  if (floats_.find(property) != floats_.end()) return true;
  const ShaderInfo* s = FindShader(shader_);
  return s != nullptr && s->defaults.find(property) != s->defaults.end();
}

bool Material::LooksLike(const Material& o) const {
  return shader_ == o.shader_ && color_ == o.color_ && texture_ == o.texture_ &&
         textureScale_ == o.textureScale_ && floats_ == o.floats_;
}

std::size_t Material::LookHash() const {
  // version_ starts at 1 and lookHashVersion_ at 0, so the first call computes the hash.
  if (lookHashVersion_ == version_) return lookHash_;
  std::size_t h = std::hash<std::string>()(shader_);
  auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  auto mixFloat = [&mix](float f) { mix(std::hash<float>()(f)); };
  for (int i = 0; i < 4; ++i) mixFloat(color_[i]);
  mix(std::hash<const void*>()(texture_.get()));
  mixFloat(textureScale_.x);
  mixFloat(textureScale_.y);
  // The map iterates in key order, so equal sets of floats mix in the same sequence whatever order
  // they were set in.
  for (const auto& [name, value] : floats_) {
    mix(std::hash<std::string>()(name));
    mixFloat(value);
  }
  lookHash_ = h;
  lookHashVersion_ = version_;
  return h;
}

}  // namespace Engine
