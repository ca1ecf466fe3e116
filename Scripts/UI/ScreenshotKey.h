// F12: a picture of the game into the user's pictures folder (Quarrystead/,
// named by date and time), said on screen for two seconds.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Input/KeyCode.h"
#include "Engine/UI/Text.h"

#include <filesystem>
#include <functional>
#include <string>

namespace Quarrystead::UI {

class ScreenshotKey : public Engine::Component {
 public:
  Engine::KeyCode key = Engine::KeyCode::F12;
  // Writes a PNG of the view to the path; set by whoever draws the game.
  std::function<bool(const std::string&)> capture;
  // Where pictures go; empty: the pictures folder's Quarrystead/.
  std::filesystem::path folder;
  // Says where the picture went; shown for `messageSeconds` of real time.
  Engine::Ref<Engine::Text> message;
  // What is shown and hidden with the message (its panel); none: the text itself.
  Engine::Ref<Engine::GameObject> messagePanel;
  float messageSeconds = 2.0f;

  // Takes one now; the path written, or empty.
  std::string Take();

 protected:
  void Update() override;

 private:
  void ShowMessage(bool shown);
  float messageLeft_ = 0.0f;
};

}  // namespace Quarrystead::UI
