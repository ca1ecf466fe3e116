// The game's data files as the scene builders use them: every texture, sound
// and block icon is made once however many parts name it, so thousands of kinds
// over a few files start fast and small.
#pragma once

#include "Engine/Render/Texture.h"
#include "Scenes/BlockKinds.h"
#include "Scenes/BlockTemplates.h"
#include "Scripts/SoundObject.h"

#include <map>
#include <memory>
#include <string>

namespace Engine {
class Material;
class TextureTable;
}

namespace Quarrystead::Scenes {

class AssetFiles {
 public:
  // Textures and icons become sprites in `sprites` (the scene's table).
  AssetFiles(std::string assets, Engine::TextureTable& sprites)
      : assets_(std::move(assets)), sprites_(sprites) {}

  // Textures/NAME.png, registered under NAME as a sprite; none when the file failed.
  std::shared_ptr<Engine::Texture> Texture(const std::string& name);
  // Sounds/STEM_0.wav, STEM_1.wav, ... as one record.
  SoundObjectRef Sound(const std::string& stem, float minPitch, float maxPitch, float is3d);
  // A material of `shader` in `color`, showing Textures/NAME.png when there is one.
  std::shared_ptr<Engine::Material> Material(const std::string& name, const char* shader, Engine::vec4 color);
  // The sprite of an icon file Icons/NAME_Icon.png (made by the icon tool), read
  // once; `fallback` (a texture's sprite) with one warning when it cannot be read.
  std::string Icon(const std::string& name, const std::string& fallback);

 private:
  std::string assets_;
  Engine::TextureTable& sprites_;
  std::map<std::string, std::shared_ptr<Engine::Texture>> textures_;  // null: the file failed
  ClipCache clips_;
  std::map<std::string, std::string> icons_;  // icon name -> the sprite shown for it
};

}  // namespace Quarrystead::Scenes
