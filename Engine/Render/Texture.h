// Texture: an RGBA8 image the renderers sample, made from memory or a PNG.
// Named textures live in each scene's TextureTable.
#pragma once

#include "Engine/Render/Pixels.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Engine {

enum class FilterMode {
  Point,     // crisp texels up close (block faces), mipmapped in the distance
  Bilinear,  // smooth (text, sprites)
};

class Texture {
 public:
  // An empty image logs and gives null.
  static std::shared_ptr<Texture> FromPixels(Pixels image, FilterMode filter = FilterMode::Point);
  static std::shared_ptr<Texture> FromRgba(int width, int height, const std::uint8_t* rgba,
                                           FilterMode filter = FilterMode::Point);
  static std::shared_ptr<Texture> LoadPng(const std::string& path,
                                          FilterMode filter = FilterMode::Point);
  // A 1 x 1 white texture (plain colours multiply by it).
  static const std::shared_ptr<Texture>& White();

  int width() const { return pixels_.width; }
  int height() const { return pixels_.height; }
  const Pixels& pixels() const { return pixels_; }
  FilterMode filter() const { return filter_; }
  // Repeats outside 0..1 (on) or clamps to the edge (off).
  bool repeat = true;

  // Replaces the image; the GPU copy follows on the next draw.
  void SetPixels(Pixels image);
  std::uint64_t serial() const { return serial_; }
  std::uint64_t version() const { return version_; }

  Texture(Pixels image, FilterMode filter);

 private:
  Pixels pixels_;
  FilterMode filter_;
  std::uint64_t serial_;
  std::uint64_t version_ = 1;
};

}  // namespace Engine
