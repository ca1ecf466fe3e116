// The layer table: 32 layers, their names, and the masks queries take. The
// engine names its own layers (Default, TransparentFX, Ignore Raycast, Water,
// UI); the game hands it the names of the rest at start (SetLayerNames).
// Every name lookup in the engine and the game goes through here.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace Engine {

inline constexpr int kLayerCount = 32;
inline constexpr int kDefaultLayer = 0;
inline constexpr int kIgnoreRaycastLayer = 2;
// Masks are bit sets over layer numbers (bit n = layer n).
inline constexpr int kAllLayers = ~0;
inline constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);

struct LayerName {
  int layer;
  std::string_view name;
};

// Names the game's layers, replacing the names it gave before. A number out of
// range, one of the engine's own layers, or an empty name logs and is skipped.
void SetLayerNames(std::span<const LayerName> names);

// Layer number of a named layer, -1 for a name no layer has (empty names never match).
int NameToLayer(std::string_view name);
// Name of a layer, empty for an unnamed layer; out of range logs and gives "".
std::string LayerToName(int layer);

struct LayerMask {
  // Mask of the named layers; unknown names log and add nothing.
  static int GetMask(std::initializer_list<std::string_view> names);
};

}  // namespace Engine
