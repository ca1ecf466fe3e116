// Whole-file reads through stdio: no stream exceptions, and a bound on size
// that holds for files that grow or never end.
#include "Engine/Platform/Files.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace Engine::Files {

ReadResult ReadWhole(const std::string& path, std::size_t maxBytes) {
  ReadResult r;
  std::error_code ec;
  // The error_code form reports failure without throwing. A status failure other than a missing
  // file falls through to fopen, whose errno gives the reason.
  const auto status = std::filesystem::status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) {
    r.error = "no such file";
    return r;
  }
  // Tested before opening, since fopen in read mode can succeed on a folder and fail only at the
  // first read.
  if (status.type() == std::filesystem::file_type::directory) {
    r.error = "is a folder, not a file";
    return r;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    r.error = fmt::format("cannot be opened ({})", std::strerror(errno));
    return r;
  }
  char chunk[65536];
  for (;;) {
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
    // Checked before appending, so bytes never holds more than maxBytes; a file of exactly
    // maxBytes still passes.
    if (r.bytes.size() + got > maxBytes) {
      r.bytes.clear();
      r.error = maxBytes >= (std::size_t(1) << 20) ? fmt::format("is larger than {} MB", maxBytes >> 20)
                                                  : fmt::format("is larger than {} bytes", maxBytes);
      return r;
    }
    r.bytes.append(chunk, got);
    // A short read means end of file or an error; ferror below tells which.
    if (got < sizeof chunk) break;
  }
  if (std::ferror(file.get())) {
    r.bytes.clear();
    r.error = fmt::format("cannot be read ({})", std::strerror(errno));
  }
  return r;
}

}  // namespace Engine::Files
