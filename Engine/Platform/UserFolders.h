// Where the game keeps things of the user's: its log (the XDG state folder)
// and screenshots (the XDG pictures folder), with the usual defaults.
#pragma once

#include <filesystem>

namespace Engine::UserFolders {

// $XDG_STATE_HOME, else ~/.local/state; empty when neither can be told.
std::filesystem::path State();
// $XDG_PICTURES_DIR, else the pictures entry of user-dirs.dirs in the XDG
// config folder, else ~/Pictures; empty when none can be told.
std::filesystem::path Pictures();

}  // namespace Engine::UserFolders
