// The layer names, fixed at build time.
#include "Engine/Physics/Layers.h"

#include "Engine/Core/Log.h"

#include <array>

namespace Engine {

namespace {

constexpr std::array<std::string_view, kLayerCount> kLayerNames = [] {
  std::array<std::string_view, kLayerCount> n{};
  n[0] = "Default";
  n[1] = "TransparentFX";
  n[2] = "Ignore Raycast";
  n[4] = "Water";
  n[5] = "UI";
  n[6] = "Block";
  n[7] = "Build";
  return n;
}();

}  // namespace

int NameToLayer(std::string_view name) {
  if (name.empty()) return -1;
  for (int i = 0; i < kLayerCount; ++i)
    if (kLayerNames[i] == name) return i;
  return -1;
}

std::string LayerToName(int layer) {
  if (layer < 0 || layer >= kLayerCount) {
    Log::Warning("[physics] no layer {} (layers are 0 to {})", layer, kLayerCount - 1);
    return {};
  }
  return std::string(kLayerNames[layer]);
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  unsigned mask = 0;
  for (std::string_view name : names) {
    const int layer = NameToLayer(name);
    if (layer < 0) {
      Log::Warning("[physics] unknown layer name '{}'", name);
      continue;
    }
    mask |= 1u << layer;
  }
  return static_cast<int>(mask);
}

}  // namespace Engine
