// Builds the headless quarry.
#include "Scenes/SandboxScene.h"

#include "Engine/Audio/AudioListener.h"

namespace Quarrystead::Scenes {

// Lays out the ground, places an audio listener 1.6 units up, then returns a building manager
// together with a stone template that carries its own build and break sounds, ready for the caller
// to spawn blocks from.
Sandbox BuildSandbox(Engine::Scene& scene) {
  MakeGround(scene);
  auto ears = scene.CreateGameObject("Listener");
  ears->transform().SetPosition(Engine::vec3(0, 1.6f, -8));
  ears->AddComponent<Engine::AudioListener>();

  Sandbox s;
  s.manager = scene.CreateGameObject("BuildManager")->AddComponent<BuildSystem::BuildManager>();
  const std::string sounds = SoundFolder();
  BlockKind stone{"Stone", false, 0.0f, LoadSoundRecord(sounds, "build", 0.9f, 1.1f, 1.0f),
                  LoadSoundRecord(sounds, "break", 0.85f, 1.15f, 1.0f)};
  s.stone = MakeBlockTemplate(stone);
  return s;
}

}  // namespace Quarrystead::Scenes
