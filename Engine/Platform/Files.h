// Reading whole data files with one plain reason when that fails: missing,
// a folder, unreadable, or larger than the caller will take (a device such as
// /dev/zero never ends, a damaged file may claim anything).
#pragma once

#include <cstddef>
#include <string>

namespace Engine::Files {

struct ReadResult {
  std::string bytes;
  std::string error;  // empty on success, else e.g. "is a folder, not a file"
  bool ok() const { return error.empty(); }
};

constexpr std::size_t kDefaultMaxBytes = std::size_t(64) << 20;

ReadResult ReadWhole(const std::string& path, std::size_t maxBytes = kDefaultMaxBytes);

}  // namespace Engine::Files
