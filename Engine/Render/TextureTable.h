// TextureTable: a scene's named textures (Scene::textures); user-interface
// sprites are looked up here by name.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

namespace Engine {

class Texture;

class TextureTable {
 public:
  // Registering a null texture removes the name.
  void Register(const std::string& name, std::shared_ptr<Texture> texture) {
    if (texture)
      named_[name] = std::move(texture);
    else
      named_.erase(name);
  }
  // The texture of that name, or null.
  std::shared_ptr<Texture> Find(const std::string& name) const {
    auto it = named_.find(name);
    return it == named_.end() ? nullptr : it->second;
  }
  std::size_t size() const { return named_.size(); }

 private:
  std::unordered_map<std::string, std::shared_ptr<Texture>> named_;
};

}  // namespace Engine
