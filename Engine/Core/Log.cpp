// spdlog-backed log with a capture sink for tests.
#include "Engine/Core/Log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>

namespace Engine {

namespace {
spdlog::level::level_enum ToSpd(LogLevel l) {
  switch (l) {
    case LogLevel::Info: return spdlog::level::info;
    case LogLevel::Warning: return spdlog::level::warn;
    case LogLevel::Error: return spdlog::level::err;
  }
  return spdlog::level::info;
}
LogLevel FromSpd(spdlog::level::level_enum l) {
  if (l >= spdlog::level::err) return LogLevel::Error;
  if (l == spdlog::level::warn) return LogLevel::Warning;
  return LogLevel::Info;
}
}  // namespace

spdlog::logger& Log::Logger() {
  static std::shared_ptr<spdlog::logger> logger = [] {
    auto console = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    console->set_pattern("[%l] %v");
    // Tests and headless tools keep the console quiet unless asked.
    if (const char* quiet = std::getenv("QUARRY_LOG_QUIET"); quiet && *quiet == '1') {
      console->set_level(spdlog::level::off);
    }
    auto l = std::make_shared<spdlog::logger>("quarry", console);
    l->set_level(spdlog::level::info);
    return l;
  }();
  return *logger;
}

void Log::Write(LogLevel level, const std::string& text) { Logger().log(ToSpd(level), "{}", text); }

struct LogCapture::Sink : spdlog::sinks::base_sink<std::mutex> {
  std::vector<LogLine> lines;
  std::mutex read;

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    std::lock_guard lock(read);
    lines.push_back({FromSpd(msg.level), std::string(msg.payload.data(), msg.payload.size())});
  }
  void flush_() override {}
};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) {
  Log::Logger().sinks().push_back(sink_);
}

LogCapture::~LogCapture() {
  auto& sinks = Log::Logger().sinks();
  sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
}

std::vector<LogLine> LogCapture::Lines() const {
  std::lock_guard lock(sink_->read);
  return sink_->lines;
}

std::vector<std::string> LogCapture::Texts(LogLevel level) const {
  std::vector<std::string> out;
  for (auto& l : Lines())
    if (l.level == level) out.push_back(l.text);
  return out;
}

int LogCapture::Count(const std::string& text) const {
  int n = 0;
  for (auto& l : Lines()) n += l.text == text;
  return n;
}

void LogCapture::Clear() {
  std::lock_guard lock(sink_->read);
  sink_->lines.clear();
}

}  // namespace Engine
