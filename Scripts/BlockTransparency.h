// Shows its object see-through from the start and solid once the player
// presses T (or an event list asks for either look).
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/MeshRenderer.h"

#include <memory>

class BlockTransparency : public Engine::Component {
 public:
  std::shared_ptr<Engine::Material> opaqueMaterial;
  std::shared_ptr<Engine::Material> transparentMaterial;

  void SetTransparent(bool transparent);
  bool transparent() const { return isTransparent; }

 protected:
  void Start() override;
  void Update() override;

 private:
  Engine::Ref<Engine::MeshRenderer> rend;
  bool isTransparent = true;
};
