// XDG base and user folders. Relative values are ignored, as the XDG rules ask.
#include "Engine/Platform/UserFolders.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace Engine::UserFolders {

namespace {

// An unset, empty or relative variable gives an empty path, the one signal callers test before
// trying their next choice.
std::filesystem::path Absolute(const char* variable) {
  const char* v = std::getenv(variable);
  if (v == nullptr || *v == '\0') return {};
  std::filesystem::path p(v);
  return p.is_absolute() ? p : std::filesystem::path();
}

std::filesystem::path Home() { return Absolute("HOME"); }

std::filesystem::path Base(const char* variable, const std::filesystem::path& underHome) {
  // A usable variable wins outright; the fallback needs an absolute HOME. With HOME=/home/u and
  // XDG_DATA_HOME unset, Data() gives /home/u/.local/share.
  if (auto p = Absolute(variable); !p.empty()) return p;
  return Home().empty() ? std::filesystem::path() : Home() / underHome;
}

// The value of `key` in user-dirs.dirs: a line such as
// XDG_PICTURES_DIR="$HOME/Pictures" (only $HOME is expanded there).
std::filesystem::path FromUserDirs(const std::string& key) {
  const std::filesystem::path config = Config();
  if (config.empty()) return {};
  // A missing file makes the loop read no lines, which ends in the empty path.
  std::ifstream in(config / "user-dirs.dirs");
  for (std::string line; std::getline(in, line);) {
    // The key must start the line with '=' right after it, so commented or indented entries are
    // skipped. The first match decides, even when its value proves unusable.
    if (line.rfind(key + "=", 0) != 0) continue;
    std::string value = line.substr(key.size() + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // Only a leading $HOME is replaced: its five characters go, so $HOME/Pictures becomes
    // /home/u/Pictures.
    if (value.rfind("$HOME", 0) == 0) {
      if (Home().empty()) return {};
      value = Home().string() + value.substr(5);
    }
    std::filesystem::path p(value);
    return p.is_absolute() ? p : std::filesystem::path();
  }
  return {};
}

}  // namespace

std::filesystem::path Config() { return Base("XDG_CONFIG_HOME", ".config"); }
std::filesystem::path Data() { return Base("XDG_DATA_HOME", ".local/share"); }
std::filesystem::path State() { return Base("XDG_STATE_HOME", ".local/state"); }

std::filesystem::path Pictures() {
  if (auto p = Absolute("XDG_PICTURES_DIR"); !p.empty()) return p;
  if (auto p = FromUserDirs("XDG_PICTURES_DIR"); !p.empty()) return p;
  return Home().empty() ? std::filesystem::path() : Home() / "Pictures";
}

}  // namespace Engine::UserFolders
