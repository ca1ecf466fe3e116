// Pictures of the block kinds for the inventory: each template is drawn off
// screen in a little scene of its own and registered as a sprite.
#pragma once

#include "Engine/Core/Template.h"

#include <string>

namespace Engine {
class TextureTable;
}

namespace Quarrystead::Scenes {

// Draws `block` to a square picture with a clear background and registers it in
// `sprites` as `spriteName`. False (nothing registered) when no GL renderer is
// running, as in headless runs.
bool RenderBlockIcon(Engine::TextureTable& sprites, const Engine::Template& block,
                     const std::string& spriteName, int size = 128);

}  // namespace Quarrystead::Scenes
