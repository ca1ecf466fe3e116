// Scenario files: one byte at a time, so no line can grow past its limit.
#include "App/ScenarioFile.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace Quarrystead::App {

// Opens a scenario file and hands out its lines one by one. Open must succeed before Next is
// called, as Next reads from the file without testing that there is one.
bool ScenarioFile::Open(const std::string& path, std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error = path + ": is a folder, not a scenario file";
    return false;
  }
  file_.reset(std::fopen(path.c_str(), "rb"));
  if (!file_) {
    error = fmt::format("{}: cannot be read ({})", path, std::strerror(errno));
    return false;
  }
  number_ = 0;
  return true;
}

ScenarioFile::Read ScenarioFile::Next(std::string& line, std::string& error) {
  line.clear();
  std::FILE* f = file_.get();
  int c = 0;
  while ((c = std::getc(f)) != EOF && c != '\n') {
    // Tested before the byte is added, so a line of exactly 4096 bytes passes and one more byte
    // fails.
    if (line.size() == kMaxLine) {
      ++number_;
      error = fmt::format("line longer than {} bytes", kMaxLine);
      return Read::Failed;
    }
    line += static_cast<char>(c);
  }
  if (std::ferror(f)) {
    ++number_;
    error = fmt::format("cannot be read ({})", std::strerror(errno));
    return Read::Failed;
  }
  // A last line without a line end still counts as a line; only an empty rest is the end.
  if (c == EOF && line.empty()) return Read::End;
  ++number_;
  return Read::Line;
}

}  // namespace Quarrystead::App
