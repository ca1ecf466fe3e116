// The icon scene: every block kind and every shipped blueprint as an inactive
// object in view of the icon tool's capture camera (at the origin, looking
// along +z, a view two units high), in a three-quarter view under a sun. The
// icon tool pictures them one per frame and names each file after its object.
#pragma once

#include "Engine/Core/Scene.h"
#include "Engine/Render/Renderer.h"
#include "Engine/Render/TextureTable.h"
#include "Scenes/AssetFiles.h"
#include "Scenes/BlockKinds.h"
#include "Scripts/BuildSystem/BlueprintFile.h"
#include "Scripts/Demo/IconGenerator.h"

#include <string>
#include <vector>

namespace Quarrystead::Scenes {

struct IconSceneParts {
  Engine::Ref<IconGenerator> generator;
  std::vector<Engine::Ref<Engine::GameObject>> subjects;  // in capture order
};

// The object name (and so the icon file's stem) of a blueprint.
std::string BlueprintIconName(const BuildSystem::Blueprint& blueprint);
// The file a kind's or blueprint's icon is read from: <assets>/Icons/<name>_Icon.png.
std::string IconPath(const std::string& assets, const std::string& name);

// Reads an icon file as the sprite `sprite` of `sprites`; false, with one
// warning naming the file, when it is missing or cannot be read.
bool LoadIconSprite(Engine::TextureTable& sprites, const std::string& path, const std::string& sprite);

// Builds the subjects and the generator writing into `outputFolder`.
IconSceneParts BuildIconScene(Engine::Scene& scene, AssetFiles& files, const std::vector<BlockKindData>& kinds,
                              const std::vector<BuildSystem::Blueprint>& blueprints,
                              const std::string& outputFolder, int iconSize = 128);

// One subject: the blocks (kind name, cell) scaled and centred to fit the
// view, turned to the three-quarter view, inactive. Shared with the in-game
// capture of a blueprint the player saves.
Engine::Ref<Engine::GameObject> MakeIconSubject(Engine::Scene& scene, AssetFiles& files,
                                                const std::vector<BlockKindData>& kinds,
                                                const std::vector<BuildSystem::BlueprintBlock>& blocks,
                                                const std::string& name);

// Pictures a blueprint the player saved as <stem>_Icon.png beside its file,
// through the same icon tool in a studio scene of its own drawn by `renderer`
// (the game scene's off-screen renderer). False when there is none (headless
// runs without pictures) or the picture could not be written (logged).
bool CaptureIconBeside(Engine::Renderer* renderer, const std::string& assets, const std::vector<BlockKindData>& kinds,
                       const BuildSystem::Blueprint& blueprint, const std::string& blueprintFile);

}  // namespace Quarrystead::Scenes
