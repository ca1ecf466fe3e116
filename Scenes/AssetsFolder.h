// Where the game's data lives: the folder given with --assets, else the one an
// install puts beside the executable (bin/../share/quarrystead), an Assets/
// folder next to it, or the source tree's when run from a build folder.
#pragma once

#include <string>

namespace Quarrystead::Scenes {

// The folder chosen for this run (found on first use unless set).
std::string AssetsFolder();
// Uses `folder` for the rest of the run (the --assets flag).
void SetAssetsFolder(std::string folder);

}  // namespace Quarrystead::Scenes
