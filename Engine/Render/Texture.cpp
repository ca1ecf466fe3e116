// Texture construction.
#include "Engine/Render/Texture.h"

#include "Engine/Core/Log.h"

#include <atomic>

namespace Engine {

namespace {
// Builds textures from pixel data, raw RGBA bytes or a PNG, and numbers each one from this
// counter. FromRgba and LoadPng hand over to FromPixels, which takes an image only if its byte
// count is width x height x 4; refused input gives null. The counter is atomic, so textures made
// on several threads get different serials. SetPixels keeps the serial and raises the version.
std::atomic<std::uint64_t> gSerial{1};
}  // namespace

Texture::Texture(Pixels image, FilterMode filter)
    : pixels_(std::move(image)), filter_(filter), serial_(gSerial++) {}

std::shared_ptr<Texture> Texture::FromPixels(Pixels image, FilterMode filter) {
  if (image.empty() ||
      image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    Log::Error("[render] texture refused: {}x{} image with {} bytes", image.width, image.height,
               image.rgba.size());
    return nullptr;
  }
  return std::make_shared<Texture>(std::move(image), filter);
}

std::shared_ptr<Texture> Texture::FromRgba(int width, int height, const std::uint8_t* rgba,
                                           FilterMode filter) {
  if (rgba == nullptr || width <= 0 || height <= 0) {
    Log::Error("[render] texture refused: {}x{} with {} data", width, height,
               rgba ? "some" : "no");
    return nullptr;
  }
  Pixels p;
  p.width = width;
  p.height = height;
  // The caller's buffer must hold width x height x 4 bytes: 2 x 3 reads 24.
  p.rgba.assign(rgba, rgba + static_cast<std::size_t>(width) * height * 4);
  return FromPixels(std::move(p), filter);
}

std::shared_ptr<Texture> Texture::LoadPng(const std::string& path, FilterMode filter) {
  Pixels p = ReadPng(path);
  if (p.empty()) return nullptr;  // ReadPng said why
  return FromPixels(std::move(p), filter);
}

const std::shared_ptr<Texture>& Texture::White() {
  static const std::shared_ptr<Texture> white =
      std::make_shared<Texture>(Pixels(1, 1, {255, 255, 255, 255}), FilterMode::Point);
  return white;
}

void Texture::SetPixels(Pixels image) {
  if (image.empty() ||
      image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    Log::Error("[render] texture image refused: {}x{}", image.width, image.height);
    return;
  }
  pixels_ = std::move(image);
  // Only an accepted image raises the version; a refused one leaves the old pixels and version.
  ++version_;
}

}  // namespace Engine
