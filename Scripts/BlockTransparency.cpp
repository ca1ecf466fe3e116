// The T key turns see-through objects solid.
#include "Scripts/BlockTransparency.h"

#include "Engine/Core/Scene.h"
#include "Engine/Input/Input.h"

void BlockTransparency::Start() {
  rend = GetComponent<Engine::MeshRenderer>();
  // Must follow the renderer lookup: while rend is empty, SetTransparent skips the material and
  // changes only the flag.
  SetTransparent(true);
}

void BlockTransparency::Update() {
  if (scene().input().GetKeyDown(Engine::KeyCode::T)) SetTransparent(false);
}

void BlockTransparency::SetTransparent(bool transparent) {
  if (rend) rend->SetSharedMaterial(transparent ? transparentMaterial : opaqueMaterial);
  // Set even without a renderer, so transparent() tells the look last asked for.
  isTransparent = transparent;
}
