// Blueprints as templates: the shipped files of Assets/Blueprints and the
// player's own, read through one reader, each built into a root with its
// BuildPrefab, its block objects and its progress panel.
#pragma once

#include "Engine/Core/Scene.h"
#include "Engine/Core/Template.h"
#include "Scripts/BuildSystem/BlueprintFile.h"

#include <functional>
#include <string>
#include <vector>

namespace Quarrystead::Scenes {

struct BlueprintEntry {
  BuildSystem::Blueprint blueprint;
  std::string file;
  bool own = false;  // saved by the player
};

// Every usable blueprint of the two folders, shipped ones first, each folder in
// file-name order. A file that cannot be used is left out with one warning.
std::vector<BlueprintEntry> LoadBlueprints(const std::string& shippedFolder, const std::string& userFolder,
                                           const std::function<bool(const std::string&)>& isKnownKind);

// The template of a block kind by name, or none.
using KindTemplates = std::function<Engine::TemplateRef(const std::string& kind)>;

// A blueprint's template: the root (named after the blueprint) carries the
// BuildPrefab; the blocks are made from their kinds' templates at their cells.
Engine::TemplateRef MakeBlueprintTemplate(const BuildSystem::Blueprint& blueprint, KindTemplates kinds);

}  // namespace Quarrystead::Scenes
