// The record of one placeable block kind: the template placed and its icon.
#pragma once

#include "Engine/Core/Template.h"

#include <memory>
#include <string>

namespace Quarrystead::BuildSystem {

struct BlockData {
  Engine::TemplateRef blockPrefab;
  std::string blockIcon;  // sprite name
};

using BlockDataRef = std::shared_ptr<const BlockData>;

}  // namespace Quarrystead::BuildSystem
