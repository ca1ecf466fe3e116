// SettingsMenu: the settings page of the pause menu. Each change steps a value
// within its range (or flips a switch), shows it, saves the file and applies it.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/UI/Text.h"
#include "Scripts/UI/GameSettings.h"

#include <functional>
#include <optional>
#include <string>

namespace Quarrystead::UI {

enum class Setting { LookSensitivity, FieldOfView, MasterVolume, FullScreen, ShowFrameRate, MouseLook };
inline constexpr int kSettingCount = 6;

class SettingsMenu : public Engine::Component {
 public:
  GameSettings settings;  // as saved
  // The command line's mouse look for this run: shown and applied instead of
  // the saved choice, and never saved, until the player changes it here.
  std::optional<bool> capturedMouseThisRun;
  std::string path;  // where changes are saved; empty: not saved
  // Puts the settings into effect (at start and after every change).
  std::function<void(const GameSettings&)> apply;
  // The value labels, one per setting (any may be none).
  Engine::Ref<Engine::Text> labels[kSettingCount];

  // Steps a number by `steps` of its step, or flips a switch (steps ignored).
  void Change(Setting which, int steps = 1);
  // The text a setting's label shows.
  std::string ValueText(Setting which) const;
  // Shows and applies the current settings without saving.
  void Refresh();
  // What is in effect: the saved settings with this run's own choices.
  GameSettings current() const;

 protected:
  void Start() override { Refresh(); }
};

}  // namespace Quarrystead::UI
