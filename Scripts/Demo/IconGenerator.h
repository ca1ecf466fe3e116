// Makes icon pictures: renders each listed object in turn with an orthographic
// camera of its own onto a transparent background and writes it as a PNG named
// after the object. Runs once when its scene starts, one object per frame, and
// removes its camera when done.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/RenderTexture.h"

#include <memory>
#include <string>
#include <vector>

class IconGenerator : public Engine::Component {
 public:
  // Objects to capture: pictured in this order; they should start inactive.
  std::vector<Engine::Ref<Engine::GameObject>> objectsToCapture;
  // Output settings. The folder is relative to the working directory unless absolute.
  std::string outputFolder = "Assets/Icons";
  int iconWidth = 128;
  int iconHeight = 128;

  // True once every object was captured (the camera is gone then); false while
  // running and after a file could not be written.
  bool finished() const { return finished_; }
  bool failed() const { return failed_; }

 protected:
  void Start() override;

 private:
  Engine::Routine CaptureIcons();
  // Renders the current view and writes one file; false when it cannot be written.
  bool CaptureIcon(const std::string& objectName);

  Engine::Ref<Engine::Camera> captureCamera;
  std::unique_ptr<Engine::RenderTexture> renderTexture;
  bool finished_ = false;
  bool failed_ = false;
};
