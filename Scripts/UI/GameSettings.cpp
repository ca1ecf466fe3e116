// Reading and writing the settings file.
#include "Scripts/UI/GameSettings.h"

#include "Engine/Core/Log.h"
#include "Engine/Platform/UserFolders.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace Quarrystead::UI {

namespace fs = std::filesystem;

// Keeps the game's settings in a JSON file. Loading is all or nothing: Number, Flag and Choice
// check the known keys into a fresh GameSettings, and a problem logs its line and gives the
// defaults instead. Absent keys keep their defaults and unknown keys are ignored. Saving writes
// the same keys to a second file and renames it over the old one. With an empty path, loading
// gives the defaults and saving returns false.
std::string DefaultSettingsPath() {
  const auto config = Engine::UserFolders::Config();
  return config.empty() ? std::string() : (config / "quarrystead" / "settings.json").string();
}

namespace {

// Loading and saving share these names; after renaming one, the value in existing files is
// silently ignored.
constexpr const char* kSensitivity = "mouseLookSensitivity";
constexpr const char* kFieldOfView = "fieldOfView";
constexpr const char* kVolume = "masterVolume";
constexpr const char* kFullScreen = "fullScreen";
constexpr const char* kFrameRate = "showFrameRate";
constexpr const char* kMouseLook = "mouseLook";

// The line (from 1) of a byte offset, or of the first mention of a key.
int LineOf(const std::string& text, std::size_t offset) {
  offset = std::min(offset, text.size());
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}
int LineOfKey(const std::string& text, const std::string& key) {
  const auto at = text.find("\"" + key + "\"");
  return LineOf(text, at == std::string::npos ? 0 : at);
}

// An empty `why` means no problem, and `line` then says nothing.
struct Problem {
  int line = 0;
  std::string why;
};

// Reads a number key within its range; an empty problem when it is fine or absent.
Problem Number(const nlohmann::json& doc, const std::string& text, const char* key, SettingRange r, float& into) {
  if (!doc.contains(key)) return {};
  const auto& v = doc[key];
  // NAN fails the finite test below, so a wrong type and a value out of range share one message.
  const double d = v.is_number() ? v.get<double>() : NAN;
  // The margin lets a limit survive being saved from a float: 0.1 comes back as about
  // 0.1000000015.
  if (!std::isfinite(d) || d < r.min - 1e-4 || d > r.max + 1e-4)
    return {LineOfKey(text, key), fmt::format("\"{}\" should be a number from {} to {}", key, r.min, r.max)};
  into = static_cast<float>(d);
  return {};
}

Problem Flag(const nlohmann::json& doc, const std::string& text, const char* key, bool& into) {
  if (!doc.contains(key)) return {};
  if (!doc[key].is_boolean()) return {LineOfKey(text, key), fmt::format("\"{}\" should be true or false", key)};
  into = doc[key].get<bool>();
  return {};
}

// Reads a key that names one of two choices: `whenFalse` or `whenTrue`.
Problem Choice(const nlohmann::json& doc, const std::string& text, const char* key, const char* whenFalse,
               const char* whenTrue, bool& into) {
  if (!doc.contains(key)) return {};
  const auto& v = doc[key];
  if (!v.is_string() || (v != whenFalse && v != whenTrue))
    return {LineOfKey(text, key), fmt::format("\"{}\" should be \"{}\" or \"{}\"", key, whenFalse, whenTrue)};
  // Only the two allowed strings get this far, so anything but `whenTrue` is `whenFalse`.
  into = v == whenTrue;
  return {};
}

}  // namespace

GameSettings LoadGameSettings(const std::string& path) {
  std::error_code ec;
  // No file yet is a normal case and gives the defaults without a warning.
  if (!fs::exists(path, ec)) return {};
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  auto fail = [&path](int line, const std::string& why) {
    Engine::Log::Warning("{}:{}: {}; using the default settings", path, line, why);
    return GameSettings{};
  };
  // Opening a directory as a stream succeeds on some systems, so it is tested for separately.
  if (!in || fs::is_directory(path, ec)) return fail(1, "cannot be read");
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    // The parser counts bytes from 1 and gives 0 when it has no position; LineOf wants an offset
    // from 0.
    return fail(LineOf(text, e.byte == 0 ? 0 : e.byte - 1), "is not JSON");
  }
  if (!doc.is_object()) return fail(1, "is not a JSON object");
  GameSettings s;
  // The list is built in full before the loop runs, so with several bad keys the first in this
  // order is reported, not the first in the file.
  for (const Problem& p : {Number(doc, text, kSensitivity, kLookSensitivityRange, s.lookSensitivity),
                           Number(doc, text, kFieldOfView, kFieldOfViewRange, s.fieldOfView),
                           Number(doc, text, kVolume, kMasterVolumeRange, s.masterVolume),
                           Flag(doc, text, kFullScreen, s.fullScreen), Flag(doc, text, kFrameRate, s.showFrameRate),
                           Choice(doc, text, kMouseLook, "drag", "captured", s.capturedMouse)})
    if (!p.why.empty()) return fail(p.line, p.why);
  return s;
}

bool SaveGameSettings(const std::string& path, const GameSettings& s) {
  const nlohmann::ordered_json doc = {{kSensitivity, s.lookSensitivity}, {kFieldOfView, s.fieldOfView},
                                      {kVolume, s.masterVolume},         {kFullScreen, s.fullScreen},
                                      {kFrameRate, s.showFrameRate},     {kMouseLook, s.capturedMouse ? "captured" : "drag"}};
  if (path.empty()) {
    Engine::Log::Warning("the settings cannot be saved: no folder for them (neither XDG_CONFIG_HOME nor HOME is set)");
    return false;
  }
  std::error_code ec;
  const fs::path target(path);
  // A failure here is not checked, because opening the file below then fails and is reported.
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  // In the same folder as the target, so the rename stays on one file system and a failed write
  // leaves the old settings untouched.
  const fs::path temporary = target.string() + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << doc.dump(2) << "\n";
    // Flushing brings out write errors, such as a full disk, before the old file is replaced; a
    // failed open ends here too.
    if (!out.flush()) {
      Engine::Log::Warning("{}: the settings cannot be saved", path);
      return false;
    }
  }
  // The stream was closed at the end of its block; some systems refuse to rename an open file.
  fs::rename(temporary, target, ec);
  if (ec) {
    fs::remove(temporary, ec);
    Engine::Log::Warning("{}: the settings cannot be saved", path);
    return false;
  }
  return true;
}

}  // namespace Quarrystead::UI
