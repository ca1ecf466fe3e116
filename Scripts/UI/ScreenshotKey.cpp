// Screenshot names, the capture and its message.
#include "Scripts/UI/ScreenshotKey.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/Input/Input.h"
#include "Engine/Platform/UserFolders.h"

#include <ctime>
#include <system_error>

namespace Quarrystead::UI {

namespace {

// Gives a path that did not exist when checked, so an earlier picture is not overwritten: for a
// stamp S it tries S.png, then S-2.png, S-3.png and so on.
std::filesystem::path FreeName(const std::filesystem::path& folder) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  // With a four-digit year the stamp is 19 characters plus the terminator, well within the 32
  // bytes.
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
  std::filesystem::path p = folder / (std::string(stamp) + ".png");
  // Two in one second: the second gets a number.
  for (int n = 2; std::filesystem::exists(p); ++n) p = folder / (std::string(stamp) + "-" + std::to_string(n) + ".png");
  return p;
}

}  // namespace

std::string ScreenshotKey::Take() {
  std::filesystem::path dir = folder;
  if (dir.empty()) {
    const auto pictures = Engine::UserFolders::Pictures();
    if (!pictures.empty()) dir = pictures / "Quarrystead";
  }
  // Passing an error code makes a failed create_directories report through `ec` instead of
  // throwing; a folder that already exists is not an error.
  std::error_code ec;
  if (!dir.empty()) std::filesystem::create_directories(dir, ec);
  std::string said;
  std::string written;
  if (dir.empty() || ec) {
    Engine::Log::Warning("Screenshot not saved: no pictures folder{}", ec ? " (" + ec.message() + ")" : "");
    said = "Screenshot not saved: no pictures folder";
  } else if (const std::string path = FreeName(dir).string(); capture && capture(path)) {
    Engine::Log::Info("Screenshot saved to {}", path);
    said = "Screenshot saved to " + path;
    written = path;
  } else {
    // Reached both when no capture function is set and when it returns false. `path`, declared in
    // the condition above, is still in scope here.
    Engine::Log::Warning("Screenshot not saved: nothing could be drawn to {}", path);
    said = "Screenshot not saved";
  }
  if (message) message->text = said;
  ShowMessage(true);
  // Sets the full time again rather than adding to it, so a second picture taken while the message
  // is up restarts the countdown.
  messageLeft_ = messageSeconds;
  return written;
}

void ScreenshotKey::ShowMessage(bool shown) {
  if (messagePanel)
    messagePanel->SetActive(shown);
  else if (message)
    message->gameObject().SetActive(shown);
}

void ScreenshotKey::Update() {
  const Engine::Input* input = &scene().input();
  if (input->GetKeyDown(key)) Take();
  // The countdown runs only while positive, so the message is hidden once, on the frame that
  // brings it to zero or below.
  if (messageLeft_ > 0.0f) {
    messageLeft_ -= time().unscaledDeltaTime;  // real time: also while paused
    if (messageLeft_ <= 0.0f) ShowMessage(false);
  }
}

}  // namespace Quarrystead::UI
