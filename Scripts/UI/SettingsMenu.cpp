// Stepping, showing, saving and applying the settings.
#include "Scripts/UI/SettingsMenu.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Quarrystead::UI {

namespace {
// For the field of view (from 50, step 5), 65 is grid step 3, and one step up gives 4, so 70. An
// off-grid 67 also rounds to 3 and goes to 70. At 100 a step up would give 105, which the clamp
// holds at 100.
float Stepped(float value, const SettingRange& r, int steps) {
  // Snapped to the step grid so repeated steps never drift.
  const float n = std::round((value - r.min) / r.step) + static_cast<float>(steps);
  return std::clamp(r.min + n * r.step, r.min, r.max);
}
}  // namespace

void SettingsMenu::Change(Setting which, int steps) {
  GameSettings& s = settings;
  switch (which) {
    case Setting::LookSensitivity: s.lookSensitivity = Stepped(s.lookSensitivity, kLookSensitivityRange, steps); break;
    case Setting::FieldOfView: s.fieldOfView = Stepped(s.fieldOfView, kFieldOfViewRange, steps); break;
    case Setting::MasterVolume: s.masterVolume = Stepped(s.masterVolume, kMasterVolumeRange, steps); break;
    case Setting::FullScreen: s.fullScreen = !s.fullScreen; break;
    case Setting::ShowFrameRate: s.showFrameRate = !s.showFrameRate; break;
    case Setting::MouseLook:
      // Flips the choice in effect, not the saved one: with Drag saved and Captured set for this
      // run, the player sees Captured and the change gives Drag. The run's choice must therefore
      // be read before it is reset.
      s.capturedMouse = !current().capturedMouse;
      capturedMouseThisRun.reset();  // the player's choice now
      break;
  }
  // Writes the saved settings, not current(), so changing another setting does not carry this
  // run's mouse look into the file. A failed save does not stop the change from being shown and
  // applied.
  if (!path.empty()) SaveGameSettings(path, settings);
  Refresh();
}

std::string SettingsMenu::ValueText(Setting which) const {
  const GameSettings s = current();
  switch (which) {
    case Setting::LookSensitivity: return fmt::format("{:.2f}x", s.lookSensitivity);
    case Setting::FieldOfView: return fmt::format("{:.0f}", s.fieldOfView);
    case Setting::MasterVolume: return fmt::format("{:.0f}%", s.masterVolume * 100.0f);
    case Setting::FullScreen: return s.fullScreen ? "On" : "Off";
    case Setting::ShowFrameRate: return s.showFrameRate ? "On" : "Off";
    case Setting::MouseLook: return s.capturedMouse ? "Captured" : "Drag";
  }
  return "";
}

void SettingsMenu::Refresh() {
  // The index is cast straight to Setting, so kSettingCount and the order of `labels` must follow
  // the enum when a setting is added.
  for (int i = 0; i < kSettingCount; ++i)
    if (labels[i]) labels[i]->text = ValueText(static_cast<Setting>(i));
  if (apply) apply(current());
}

GameSettings SettingsMenu::current() const {
  GameSettings s = settings;
  if (capturedMouseThisRun) s.capturedMouse = *capturedMouseThisRun;
  return s;
}

}  // namespace Quarrystead::UI
