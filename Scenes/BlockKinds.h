// Reads the block kinds the player can place from a JSON data file. A file that
// cannot be used yields no kinds and one error naming the file and the fault.
#pragma once

#include "Engine/Math/Math.h"

#include <optional>
#include <string>
#include <vector>

namespace Quarrystead::Scenes {

struct BlockKindData {
  std::string name;
  std::string texture;  // texture name (without extension) in Assets/Textures
  Engine::vec4 color{1.0f};
  bool transparent = false;
  float yaw = 0.0f;
  std::string buildSound;  // stem of the sound clips, e.g. "build" for build_0.wav ...
  std::string breakSound;
};

struct BlockKindsResult {
  std::vector<BlockKindData> kinds;
  std::string error;  // empty on success
};

BlockKindsResult ParseBlockKinds(const std::string& text, const std::string& fileName);
BlockKindsResult LoadBlockKinds(const std::string& path);

// The kind with this name, compared without regard to case.
const BlockKindData* FindKind(const std::vector<BlockKindData>& kinds, const std::string& name);

}  // namespace Quarrystead::Scenes
