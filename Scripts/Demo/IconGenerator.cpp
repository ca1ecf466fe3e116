#include "Scripts/Demo/IconGenerator.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/Render/Capture.h"
#include "Engine/Render/Pixels.h"

#include <filesystem>
#include <system_error>

void IconGenerator::Start() {
  auto cameraObject = scene().CreateGameObject("CaptureCamera");
  cameraObject->transform().SetPositionAndRotation(Engine::vec3(0.0f), Engine::Math::kIdentity);
  captureCamera = cameraObject->AddComponent<Engine::Camera>();
  captureCamera->clearFlags = Engine::CameraClearFlags::SolidColor;
  captureCamera->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f};
  captureCamera->orthographic = true;
  captureCamera->orthographicSize = 1.0f;
  // Colour and a depth buffer, made once and reused for every capture.
  renderTexture = std::make_unique<Engine::RenderTexture>(iconWidth, iconHeight);
  captureCamera->SetTargetSize(iconWidth, iconHeight);

  std::error_code error;
  if (!std::filesystem::is_directory(outputFolder, error)) {
    std::filesystem::create_directories(outputFolder, error);
    if (error) Engine::Log::Error("Cannot create the folder {}: {}", outputFolder, error.message());
  }
  StartRoutine(CaptureIcons());
}

Engine::Routine IconGenerator::CaptureIcons() {
  for (std::size_t i = 0; i < objectsToCapture.size(); ++i) {
    Engine::Ref<Engine::GameObject> object = objectsToCapture[i];
    if (!object) continue;
    object->SetActive(true);
    co_await Engine::EndOfFrame{};
    // The object may have gone while it waited for the frame's end.
    if (!object) continue;
    if (!CaptureIcon(object->name())) {
      failed_ = true;
      co_return;
    }
    object->SetActive(false);
  }
  if (captureCamera) scene().Destroy(captureCamera->gameObject());
  finished_ = true;
  Engine::Log::Info("Icon capture complete: all icons are done.");
}

bool IconGenerator::CaptureIcon(const std::string& objectName) {
  // One picture of iconWidth x iconHeight RGBA pixels, made and dropped per object.
  Engine::Pixels picture = Engine::RenderToPixels(*captureCamera, *renderTexture);
  if (picture.empty()) {
    Engine::Log::Error("Icon for {} could not be rendered.", objectName);
    return false;
  }
  const std::string path = outputFolder + "/" + objectName + "_Icon.png";
  // A file that cannot be written has its error logged by the writer and stops the run.
  if (!Engine::WritePng(path, picture)) return false;
  Engine::Log::Info("Icon for {} written to {}", objectName, path);
  return true;
}
