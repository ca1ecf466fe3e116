// RenderTexture: an off-screen target of a given size (colour and depth) that a
// renderer draws into instead of the window; read it back with ReadPixels.
#pragma once

#include <atomic>
#include <cstdint>

namespace Engine {

class RenderTexture {
 public:
  RenderTexture(int width, int height) : width_(width), height_(height), serial_(NextSerial()) {}
  RenderTexture(const RenderTexture&) = delete;
  RenderTexture& operator=(const RenderTexture&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  // A new size takes effect on the next draw into it.
  void Resize(int width, int height) {
    width_ = width;
    height_ = height;
  }
  // Never reused while the program runs (the GL side keys its framebuffer on it).
  std::uint64_t serial() const { return serial_; }

 private:
  static std::uint64_t NextSerial() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
  }
  int width_;
  int height_;
  std::uint64_t serial_;
};

}  // namespace Engine
