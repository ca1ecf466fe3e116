// Building manager core.
#include "Scripts/BuildSystem/BuildManager.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Random.h"
#include "Engine/Core/Scene.h"
#include "Scripts/BuildSystem/Block.h"

namespace Quarrystead::BuildSystem {

Engine::Ref<BuildManager> BuildManager::Instance;

void BuildManager::Awake() { Instance = Self<BuildManager>(); }

void BuildManager::DestroyBlock(const Engine::Ref<Engine::GameObject>& block,
                                bool destroyAfterTime) {
  if (!block) return;
  placedBlocks.Remove(block.Get());
  Engine::Log::Info("Block destroyed!");
  blockBreaking = true;
  auto b = block->GetComponent<Block>();
  if (destroyAfterTime) {
    const float delay = Engine::Random::Range(1.0f, 3.0f);
    if (b)
      b->DestroyBlock(delay);
    else
      scene().Destroy(*block, delay);
    Engine::Log::Info("{}", delay);
  } else if (b) {
    b->DestroyBlock(0.0f);
  } else {
    scene().Destroy(*block);
  }
}

}  // namespace Quarrystead::BuildSystem
