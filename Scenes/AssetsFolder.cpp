// The data folder search. A folder counts when it holds blocks.json.
#include "Scenes/AssetsFolder.h"

#include <SDL.h>

#include <filesystem>
#include <optional>

namespace Quarrystead::Scenes {

namespace fs = std::filesystem;

namespace {

std::optional<std::string>& Chosen() {
  static std::optional<std::string> folder;
  return folder;
}

fs::path ExecutableFolder() {
  char* base = SDL_GetBasePath();
  if (base == nullptr) return {};
  fs::path folder(base);
  SDL_free(base);
  return folder;
}

std::string Find() {
  const fs::path exe = ExecutableFolder();
  std::error_code ec;
  if (!exe.empty())
    for (const fs::path& c : {exe / QUARRY_INSTALLED_ASSETS, exe / "Assets"})
      if (fs::is_regular_file(c / "blocks.json", ec)) return fs::weakly_canonical(c, ec).string();
  return QUARRY_BUILD_TREE_ASSETS;  // a build folder's game reads the sources' data
}

}  // namespace

std::string AssetsFolder() {
  if (!Chosen()) Chosen() = Find();
  return *Chosen();
}

void SetAssetsFolder(std::string folder) { Chosen() = std::move(folder); }

}  // namespace Quarrystead::Scenes
