// Shared textures, sounds and icons.
#include "Scenes/AssetFiles.h"

#include "Engine/Render/Material.h"
#include "Engine/Render/TextureTable.h"
#include "Scenes/IconScene.h"


namespace Quarrystead::Scenes {

// Loads assets by name through maps that remember the first outcome. A failed texture stays as a
// null entry, so later requests return null without reading the file again. Materials are built
// new on each call but share the cached texture.
std::shared_ptr<Engine::Texture> AssetFiles::Texture(const std::string& name) {
  auto [it, fresh] = textures_.try_emplace(name);
  if (fresh && (it->second = Engine::Texture::LoadPng(assets_ + "/Textures/" + name + ".png")))
    sprites_.Register(name, it->second);  // the block's icon in slots and the grid
  return it->second;
}

SoundObjectRef AssetFiles::Sound(const std::string& stem, float minPitch, float maxPitch, float is3d) {
  return LoadSoundRecord(assets_ + "/Sounds", stem, minPitch, maxPitch, is3d, &clips_);
}

std::shared_ptr<Engine::Material> AssetFiles::Material(const std::string& name, const char* shader,
                                                       Engine::vec4 color) {
  auto m = std::make_shared<Engine::Material>(shader, name);
  m->SetColor(color);
  if (auto t = Texture(name)) m->SetMainTexture(t);
  return m;
}

// The first call for a name settles its sprite: if loading fails, that call's fallback is stored
// and a different fallback passed later is ignored.
std::string AssetFiles::Icon(const std::string& name, const std::string& fallback) {
  auto [it, fresh] = icons_.try_emplace(name);
  if (fresh) it->second = LoadIconSprite(sprites_, IconPath(assets_, name), "icon_" + name) ? "icon_" + name : fallback;
  return it->second;
}

}  // namespace Quarrystead::Scenes
