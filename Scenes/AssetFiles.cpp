// Shared textures, sounds and icons.
#include "Scenes/AssetFiles.h"

#include "Engine/Render/Material.h"
#include "Engine/Render/TextureTable.h"
#include "Scenes/BlockIcons.h"

#include <fmt/format.h>

namespace Quarrystead::Scenes {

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

std::string AssetFiles::Icon(const BlockKindData& k, const Engine::Template& block) {
  const std::string look = fmt::format("{}/{}/{}/{}/{}/{}", k.texture, k.color.r, k.color.g,
                                       k.color.b, k.color.a, k.yaw);
  auto [it, fresh] = icons_.try_emplace(look);
  if (fresh) it->second = RenderBlockIcon(sprites_, block, "icon_" + k.name) ? "icon_" + k.name : k.texture;
  return it->second;
}

}  // namespace Quarrystead::Scenes
