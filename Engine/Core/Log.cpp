// spdlog-backed log with a capture sink for tests.
#include "Engine/Core/Log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace Engine {

namespace {
// Sends log lines through one spdlog logger, whose sinks are stderr, any rotating files and any
// live test captures. Write first asks Wanted whether some sink would take the line, then hands it
// to the logger, which passes it to each sink that accepts its level. Captures translate spdlog
// levels back into LogLevel and store the lines for tests to read.
spdlog::level::level_enum ToSpd(LogLevel l) {
  switch (l) {
    case LogLevel::Info: return spdlog::level::info;
    case LogLevel::Warning: return spdlog::level::warn;
    case LogLevel::Error: return spdlog::level::err;
  }
  return spdlog::level::info;
}
// Five or more spdlog levels fold into three: critical becomes Error, while trace and debug become
// Info.
LogLevel FromSpd(spdlog::level::level_enum l) {
  if (l >= spdlog::level::err) return LogLevel::Error;
  if (l == spdlog::level::warn) return LogLevel::Warning;
  return LogLevel::Info;
}

// Only the first character counts: "1" and "10" both mean quiet, "true" does not.
bool QuietConsole() {
  const char* quiet = std::getenv("QUARRY_LOG_QUIET");
  return quiet != nullptr && *quiet == '1';
}

// One shared sink, built on first use, so a later level change here reaches the logger that
// already holds it.
std::shared_ptr<spdlog::sinks::stderr_sink_mt>& Console() {
  static auto console = [] {
    auto c = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    c->set_pattern("[%l] %v");
    // Tests and headless tools keep the console quiet unless asked.
    if (QuietConsole()) c->set_level(spdlog::level::off);
    return c;
  }();
  return console;
}
}  // namespace

spdlog::logger& Log::Logger() {
  static std::shared_ptr<spdlog::logger> logger = [] {
    auto l = std::make_shared<spdlog::logger>("quarry", Console());
    l->set_level(spdlog::level::info);
    return l;
  }();
  return *logger;
}

// The environment's quiet setting wins over the caller. An empty level turns the console off;
// files and captures are unaffected.
void Log::SetConsoleLevel(std::optional<LogLevel> level) {
  Logger();
  if (QuietConsole()) return;
  Console()->set_level(level ? ToSpd(*level) : spdlog::level::off);
}

bool Log::AddFile(const std::string& path, std::size_t maxBytes, std::size_t keep) {
  std::error_code ec;
  const std::filesystem::path file(path);
  // An error here is not checked: if the directory is missing, opening the file below throws and
  // is reported there.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  try {
    // spdlog reports a file it cannot open by throwing; it stops here.
    // Each run starts a fresh file; the runs before it move down to .1, .2, ...
    auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path, maxBytes, keep, true);
    sink->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
    Logger().sinks().push_back(sink);
    // Warnings and errors reach the disk at once; info lines may wait in the buffer until then.
    Logger().flush_on(spdlog::level::warn);
    return true;
  } catch (const std::exception& e) {
    Warning("[log] no log file at {}: {}", path, e.what());
    return false;
  }
}

// Picks out file sinks by their type, so the console and captures stay attached.
void Log::CloseFiles() {
  auto& sinks = Logger().sinks();
  sinks.erase(std::remove_if(sinks.begin(), sinks.end(),
                             [](const spdlog::sink_ptr& s) {
                               return dynamic_cast<spdlog::sinks::rotating_file_sink_mt*>(s.get()) != nullptr;
                             }),
              sinks.end());
}

// Ignores case. "off" succeeds with an empty level, whereas an unknown name returns false and
// leaves level as it was.
bool Log::ParseLevel(const std::string& name, std::optional<LogLevel>& level) {
  std::string n;
  // The cast matters: tolower is undefined for negative values, which a plain char can hold.
  for (char c : name) n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (n == "info") level = LogLevel::Info;
  else if (n == "warning" || n == "warn") level = LogLevel::Warning;
  else if (n == "error") level = LogLevel::Error;
  else if (n == "off") level = std::nullopt;
  else return false;
  return true;
}

void Log::Write(LogLevel level, const std::string& text) {
  // The text is passed as an argument, not as the format, so braces in it are printed as they are.
  if (Wanted(level)) Logger().log(ToSpd(level), "{}", text);
}

// Passing the logger's own level is not enough: with the console off and no other sink, even an
// error is unwanted.
bool Log::Wanted(LogLevel level) {
  spdlog::logger& logger = Logger();
  const spdlog::level::level_enum l = ToSpd(level);
  if (!logger.should_log(l)) return false;
  for (const spdlog::sink_ptr& sink : logger.sinks())
    if (sink->should_log(l)) return true;
  return false;
}

struct LogCapture::Sink : spdlog::sinks::base_sink<std::mutex> {
  std::vector<LogLine> lines;
  // Guards lines between the logging side and readers, which do not take the base sink's own
  // mutex.
  std::mutex read;

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    std::lock_guard lock(read);
    // The payload is only a view into the message, so the text is copied.
    lines.push_back({FromSpd(msg.level), std::string(msg.payload.data(), msg.payload.size())});
  }
  void flush_() override {}
};

// Records from construction until destruction, even when the console is off, because each sink has
// its own level.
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

// Counts exact matches of the whole text, not lines that merely contain it.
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
