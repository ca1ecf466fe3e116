// The engine log: information, warning and error lines through spdlog.
// Game code writes its exact texts here; tests attach a LogCapture and read the lines back.
#pragma once

#include <fmt/format.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace spdlog {
class logger;
}

namespace Engine {

enum class LogLevel { Info, Warning, Error };

namespace Log {
spdlog::logger& Logger();
void Write(LogLevel level, const std::string& text);

// The lowest level that still reaches standard error; empty: none. Info at
// start. QUARRY_LOG_QUIET=1 keeps the console silent whatever is asked here.
void SetConsoleLevel(std::optional<LogLevel> level);
// From now on every line also goes to the file at `path` (its folder made when
// missing), which is rotated once it holds `maxBytes`: the last `keep` older
// files stay beside it as path.1, path.2, ... False, with a warning, when the
// file cannot be opened. Each call starts a fresh file and moves the earlier
// ones down, so the runs before this one are kept too.
bool AddFile(const std::string& path, std::size_t maxBytes = std::size_t(1) << 20, std::size_t keep = 3);
// Stops writing to every file AddFile opened (tests; the end of a run).
void CloseFiles();
// "info", "warning", "error" or "off" (any case); false for anything else.
bool ParseLevel(const std::string& name, std::optional<LogLevel>& level);

// Whether a line of this level would reach anything (the console, a file, a
// capture): the lines below are not even formatted when it would not.
bool Wanted(LogLevel level);

template <class... Args>
void Info(fmt::format_string<Args...> f, Args&&... args) {
  if (Wanted(LogLevel::Info)) Write(LogLevel::Info, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void Warning(fmt::format_string<Args...> f, Args&&... args) {
  if (Wanted(LogLevel::Warning)) Write(LogLevel::Warning, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void Error(fmt::format_string<Args...> f, Args&&... args) {
  if (Wanted(LogLevel::Error)) Write(LogLevel::Error, fmt::format(f, std::forward<Args>(args)...));
}
}  // namespace Log

struct LogLine {
  LogLevel level;
  std::string text;
};

// Collects every line written while it lives (tests read them in order).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogLine> Lines() const;
  std::vector<std::string> Texts(LogLevel level) const;
  int Count(const std::string& text) const;
  void Clear();

  struct Sink;

 private:
  std::shared_ptr<Sink> sink_;
};

}  // namespace Engine
