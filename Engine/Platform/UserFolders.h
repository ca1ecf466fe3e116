// Where the game keeps things of the user's between runs (XDG base and user
// folders, with the usual defaults): settings under the config folder, saved
// work under the data folder, the log and records under the state folder,
// screenshots in the pictures folder.
#pragma once

#include <filesystem>

namespace Engine::UserFolders {

// Each is empty when neither its variable nor $HOME can tell it. Relative
// values are ignored, as the XDG rules ask.
std::filesystem::path Config();    // $XDG_CONFIG_HOME, else ~/.config
std::filesystem::path Data();      // $XDG_DATA_HOME, else ~/.local/share
std::filesystem::path State();     // $XDG_STATE_HOME, else ~/.local/state
// $XDG_PICTURES_DIR, else the pictures entry of user-dirs.dirs in the config
// folder, else ~/Pictures.
std::filesystem::path Pictures();

}  // namespace Engine::UserFolders
