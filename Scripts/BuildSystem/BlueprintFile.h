// Blueprint files: one building each, its display name and its blocks as kind
// names at whole-unit cells relative to the root (the lowest blocks at y = 1).
// Shipped blueprints and the player's own go through the same reader; a file
// that cannot be used gives one message naming the file, the line and the fault.
#pragma once

#include <glm/vec3.hpp>

#include <functional>
#include <string>
#include <vector>

namespace Quarrystead::BuildSystem {

struct BlueprintBlock {
  std::string kind;
  glm::ivec3 cell{0};
};

struct Blueprint {
  std::string name;
  std::vector<BlueprintBlock> blocks;
};

struct BlueprintFileResult {
  Blueprint blueprint;
  std::string error;  // empty when the file can be used
};

// Cells stay within this many units of the root on every axis.
inline constexpr int kBlueprintReach = 1000;
inline constexpr std::size_t kMaxBlueprintBlocks = 50000;

// Reads a blueprint from the text of a file. `isKnownKind`, when given, names
// the block kinds that exist; an entry naming another kind is a fault.
BlueprintFileResult ParseBlueprint(const std::string& text, const std::string& fileName,
                                   const std::function<bool(const std::string&)>& isKnownKind = {});
BlueprintFileResult LoadBlueprint(const std::string& path,
                                  const std::function<bool(const std::string&)>& isKnownKind = {});

// The file text of a blueprint, one block a line.
std::string BlueprintText(const Blueprint& blueprint);

// The folder of the player's own blueprints: $XDG_DATA_HOME/quarrystead/blueprints,
// else ~/.local/share/quarrystead/blueprints; empty when neither is known.
std::string UserBlueprintFolder();
// A file name for a display name: letters, digits, '-' and '_' kept, the rest '_'.
std::string BlueprintFileName(const std::string& name);
// The .json files of a folder, sorted by name; none when it does not exist.
std::vector<std::string> BlueprintFilesIn(const std::string& folder);

// Writes a blueprint as `folder`/<file name>.json, creating the folder. An
// existing file is replaced only with `overwrite`. False with `error` set
// (naming the file and the cause) when it cannot be written.
bool SaveBlueprint(const Blueprint& blueprint, const std::string& folder, bool overwrite,
                   std::string& path, std::string& error);

}  // namespace Quarrystead::BuildSystem
