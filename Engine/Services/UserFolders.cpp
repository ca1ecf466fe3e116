// XDG base directories (only absolute values count, as the standard says).
#include "Engine/Services/UserFolders.h"

#include <cstdlib>

namespace Engine::UserFolders {

namespace {
std::string Base(const char* variable, const char* underHome) {
  if (const char* v = std::getenv(variable); v != nullptr && v[0] == '/') return v;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr && home[0] != '\0' ? home : ".") + "/" + underHome;
}
}  // namespace

std::string Config(const std::string& app) { return Base("XDG_CONFIG_HOME", ".config") + "/" + app; }
std::string State(const std::string& app) { return Base("XDG_STATE_HOME", ".local/state") + "/" + app; }

}  // namespace Engine::UserFolders
