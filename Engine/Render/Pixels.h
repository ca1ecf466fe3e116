// RGBA8 images in memory (rows top first, as image files store them) and PNG
// reading and writing through stb.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Engine {

struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Color32&) const = default;
};

struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, top row first

  Pixels() = default;
  Pixels(int w, int h, Color32 fill = {});

  bool empty() const { return width <= 0 || height <= 0 || rgba.empty(); }
  // The pixel at column x, row y counted from the top; outside the image, all zero.
  Color32 At(int x, int y) const;
  // The same with y counted from the bottom (screen pixels).
  Color32 AtScreen(int x, int y) const { return At(x, height - 1 - y); }
  void Set(int x, int y, Color32 c);
  // Reverses the row order (GL read-back starts at the bottom row).
  void FlipRows();
};

// Writes a PNG; false (and one log line) when the image is empty or the file fails.
bool WritePng(const std::string& path, const Pixels& image);
// Reads a PNG (any format stb reads) as RGBA8; empty, with a log line, on failure.
Pixels ReadPng(const std::string& path);
Pixels DecodePng(const std::uint8_t* data, std::size_t size);

}  // namespace Engine
