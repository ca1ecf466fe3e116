// Hot keys for the block kinds.
#include "Scripts/Demo/BlockHotkeys.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/Input/Input.h"

// Turns a number key pressed this frame into a block choice: entry 0 answers to key 1, entry 8 to
// key 9. Empty entries are skipped.
void BlockHotkeys::Update() {
  if (!buildManager) return;
  const auto& input = Engine::Input::Of(scene());
  for (std::size_t i = 0; i < blockDatas.size() && i < 9; ++i) {
    const auto key = static_cast<Engine::KeyCode>(static_cast<int>(Engine::KeyCode::Alpha1) + int(i));
    if (input.GetKeyDown(key) && blockDatas[i]) buildManager->SetBlockPrefab(*blockDatas[i]);
  }
}
