// Appending analytics events to a JSON-lines file.
#include "Engine/Services/Analytics.h"

#include "Engine/Core/Log.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace Engine {

namespace {
// Stamps event names with UTC time and appends them to a file, one JSON object a line. LogEvent
// builds its line before taking the mutex, which then covers the folder, the file and the warning
// flag. strftime stops at seconds, so milliseconds are added after it: 1500 ms after the epoch
// ends in 00:00:01.500Z.
std::string UtcNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  return fmt::format("{}.{:03}Z", text, ms);
}
}  // namespace

JsonlAnalytics::JsonlAnalytics(std::string path) : path_(std::move(path)) {}

void JsonlAnalytics::LogEvent(const std::string& name) {
  const std::string line = nlohmann::json{{"time", UtcNow()}, {"name", name}}.dump() + "\n";
  std::lock_guard lock(mutex_);
  std::error_code ec;
  const auto folder = std::filesystem::path(path_).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  std::ofstream out(path_, std::ios::app | std::ios::binary);
  if (out) out << line << std::flush;
  // Tested again after the flush, so a failed write warns as a failed open does.
  if (out) return;
  if (!warned_)
    Log::Warning("[analytics] cannot write to {}; events are not recorded", path_);
  warned_ = true;
}

}  // namespace Engine
