// The player's settings, kept between runs in a JSON file in the user's config
// folder: look sensitivity, the mouse look (drag or captured), field of view,
// master volume, full screen and the frame-rate display. Read at start; a damaged file gives one warning
// (naming the file and line) and the defaults.
#pragma once

#include <string>

namespace Quarrystead::UI {

struct GameSettings {
  float lookSensitivity = 1.0f;  // times the controller's own look speed
  float fieldOfView = 65.0f;     // degrees, vertical
  float masterVolume = 1.0f;     // 0..1
  bool fullScreen = false;
  bool showFrameRate = false;
  // The held-cursor look ("captured" in the file) instead of drag-to-look ("drag").
  bool capturedMouse = false;

  bool operator==(const GameSettings&) const = default;
};

// The ranges and steps of the settings menu.
struct SettingRange {
  float min, max, step;
};
inline constexpr SettingRange kLookSensitivityRange{0.25f, 4.0f, 0.25f};
inline constexpr SettingRange kFieldOfViewRange{50.0f, 100.0f, 5.0f};
inline constexpr SettingRange kMasterVolumeRange{0.0f, 1.0f, 0.1f};

// "$XDG_CONFIG_HOME/quarrystead/settings.json" (or under ~/.config).
std::string DefaultSettingsPath();

// The settings in `path`; the defaults when there is no such file, and the
// defaults with one warning when it cannot be read or holds a bad value.
GameSettings LoadGameSettings(const std::string& path);
// Replaces `path` (through a temporary file, so a failed write loses nothing);
// false with a warning when it cannot.
bool SaveGameSettings(const std::string& path, const GameSettings& settings);

}  // namespace Quarrystead::UI
