// A look at a PNG's chunk layout before the decoder sees it: every chunk must
// fit in the file, the header's size must be one we would draw, and empty data
// chunks (legal, but they trip stb's decoder) are left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Engine {

// Largest image we decode: a side, and width x height.
constexpr std::uint32_t kMaxImageSide = 16384;
constexpr std::uint64_t kMaxImagePixels = std::uint64_t(32) << 20;

struct ScreenedPng {
  std::string bytes;  // the file with empty data chunks left out
  std::string error;  // empty when the layout is sound
};

ScreenedPng ScreenPng(const std::uint8_t* data, std::size_t size);

}  // namespace Engine
