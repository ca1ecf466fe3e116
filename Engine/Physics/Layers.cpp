// The layer names: the engine's own, fixed, and the game's, given at start.
#include "Engine/Physics/Layers.h"

#include "Engine/Core/Log.h"

#include <array>

namespace Engine {

namespace {

// An empty entry marks a layer the game may name: here 3 and 6 to 31. SetLayerNames refuses the
// others.
constexpr std::array<std::string_view, kLayerCount> kEngineLayers = [] {
  std::array<std::string_view, kLayerCount> n{};
  n[0] = "Default";
  n[1] = "TransparentFX";
  n[2] = "Ignore Raycast";
  n[4] = "Water";
  n[5] = "UI";
  return n;
}();

std::array<std::string, kLayerCount>& Names() {
  static std::array<std::string, kLayerCount> names = [] {
    std::array<std::string, kLayerCount> n;
    for (int i = 0; i < kLayerCount; ++i) n[i] = std::string(kEngineLayers[i]);
    return n;
  }();
  return names;
}

}  // namespace

void SetLayerNames(std::span<const LayerName> names) {
  auto& table = Names();
  // Starting again from the engine's names drops those of an earlier call, even for layers the new
  // list leaves out.
  for (int i = 0; i < kLayerCount; ++i) table[i] = std::string(kEngineLayers[i]);
  for (const LayerName& n : names) {
    // The range tests must come first, as they guard the index into kEngineLayers.
    if (n.layer < 0 || n.layer >= kLayerCount || !kEngineLayers[n.layer].empty() || n.name.empty()) {
      Log::Warning("[physics] layer {} cannot be named '{}'", n.layer, n.name);
      continue;
    }
    table[n.layer] = std::string(n.name);
  }
}

int NameToLayer(std::string_view name) {
  // Unnamed layers hold empty strings, so without this an empty name would match the first of
  // them.
  if (name.empty()) return -1;
  const auto& table = Names();
  // Searches upwards, so the lowest layer wins if two share a name.
  for (int i = 0; i < kLayerCount; ++i)
    if (table[i] == name) return i;
  return -1;
}

std::string LayerToName(int layer) {
  if (layer < 0 || layer >= kLayerCount) {
    Log::Warning("[physics] no layer {} (layers are 0 to {})", layer, kLayerCount - 1);
    return {};
  }
  return Names()[layer];
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  unsigned mask = 0;
  for (std::string_view name : names) {
    const int layer = NameToLayer(name);
    if (layer < 0) {
      Log::Warning("[physics] unknown layer name '{}'", name);
      continue;
    }
    // Unsigned, so that layer 31 can take the top bit. "Default" and "Water" give 1 | 16 = 17.
    mask |= 1u << layer;
  }
  return static_cast<int>(mask);
}

}  // namespace Engine
