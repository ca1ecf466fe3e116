// The icon scene drawn off screen, one subject a frame, until the tool is done.
#include "App/IconRun.h"

#include "App/ExitCodes.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/Platform/Application.h"
#include "Engine/World/StandardServices.h"
#include "Scenes/Blueprints.h"
#include "Scenes/IconScene.h"

namespace Quarrystead::App {

int RunIcons(const IconOptions& options) {
  auto kinds = Scenes::LoadBlockKinds(options.assets + "/blocks.json");
  if (!kinds.error.empty()) {
    Engine::Log::Error("{}", kinds.error);
    return kExitBadData;
  }
  const auto isKind = [&](const std::string& name) { return Scenes::FindKind(kinds.kinds, name) != nullptr; };
  std::vector<BuildSystem::Blueprint> blueprints;
  for (auto& entry : Scenes::LoadBlueprints(options.assets + "/Blueprints", "", isKind))
    blueprints.push_back(std::move(entry.blueprint));

  Engine::Scene scene{Engine::StandardServices};
  Engine::Application::Settings s;
  s.width = s.height = options.size;
  s.offscreen = true;
  s.audio = false;
  s.vsync = false;
  auto gl = Engine::Application::Create(s);
  if (!gl) return kExitRunFailed;  // it said why
  gl->Attach(scene);
  scene.SetRenderer(nullptr);  // only the tool's captures draw

  Scenes::AssetFiles files{options.assets, scene.textures()};
  const std::string output = options.output.empty() ? options.assets + "/Icons" : options.output;
  auto parts = Scenes::BuildIconScene(scene, files, kinds.kinds, blueprints, output, options.size);
  // One subject a frame, with room for the start-up and the camera's removal.
  const std::size_t frames = parts.subjects.size() + 4;
  for (std::size_t i = 0; i < frames && !parts.generator->finished() && !parts.generator->failed(); ++i)
    scene.Step();
  const bool done = parts.generator->finished();
  gl->Detach();
  if (!done) {
    Engine::Log::Error("[icons] the icons were not all written to {}", output);
    return kExitRunFailed;
  }
  return kExitOk;
}

}  // namespace Quarrystead::App
