// The user's folders for what the game keeps between runs (XDG base
// directories): settings under the config folder, records under the state folder.
#pragma once

#include <string>

namespace Engine::UserFolders {

// $XDG_CONFIG_HOME, else $HOME/.config; followed by "/" + app.
std::string Config(const std::string& app);
// $XDG_STATE_HOME, else $HOME/.local/state; followed by "/" + app.
std::string State(const std::string& app);

}  // namespace Engine::UserFolders
