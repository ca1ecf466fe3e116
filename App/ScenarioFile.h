// Reads a scenario file line by line, refusing what is not a readable file of
// lines of reasonable length (a folder, a device that never ends a line).
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace Quarrystead::App {

class ScenarioFile {
 public:
  static constexpr std::size_t kMaxLine = 4096;  // bytes, without the line end

  // Opens `path`; false with `error` set ("PATH: why") when it cannot be read.
  bool Open(const std::string& path, std::string& error);

  enum class Read { Line, End, Failed };
  // The next line without its end. Failed sets `error` (a line too long, a read
  // error), without the file name or line number: lineNumber() has it.
  Read Next(std::string& line, std::string& error);
  // The number of the line Next last returned (from 1).
  int lineNumber() const { return number_; }

 private:
  struct Close {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Close> file_;
  int number_ = 0;
};

}  // namespace Quarrystead::App
