// PNG input and output over stb_image and stb_image_write (their single
// implementation in the engine lives here).
#include "Engine/Render/Pixels.h"

#include "Engine/Core/Log.h"
#include "Engine/Platform/Files.h"
#include "Engine/Render/PngChunks.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// stb grows its buffers as a damaged file asks; no single one may pass this.
constexpr std::size_t kMaxDecodeBuffer = std::size_t(512) << 20;
// Returning null reads to stb as memory running out, so the decode fails and Decode logs it. A
// request of exactly 512 MiB still goes through.
void* BoundedMalloc(std::size_t size) { return size > kMaxDecodeBuffer ? nullptr : std::malloc(size); }
// A refusal leaves the block at p allocated and unchanged, just as a failed realloc does, so the
// caller still owns it.
void* BoundedRealloc(void* p, std::size_t size) {
  return size > kMaxDecodeBuffer ? nullptr : std::realloc(p, size);
}
}  // namespace

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_FAILURE_USERMSG
// stb_image takes its allocator as a set: malloc, realloc and free must all be defined before its
// implementation is included.
#define STBI_MALLOC(size) BoundedMalloc(size)
#define STBI_REALLOC(p, size) BoundedRealloc(p, size)
#define STBI_FREE(p) std::free(p)
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace Engine {

// Negative sizes become 0, which gives an empty image instead of a huge resize.
Pixels::Pixels(int w, int h, Color32 fill) : width(std::max(w, 0)), height(std::max(h, 0)) {
  rgba.resize(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = fill.r;
    rgba[i + 1] = fill.g;
    rgba[i + 2] = fill.b;
    rgba[i + 3] = fill.a;
  }
}

Color32 Pixels::At(int x, int y) const {
  // The fields are public, so width and height can be set with no buffer behind them; the last
  // test covers that.
  if (x < 0 || y < 0 || x >= width || y >= height || rgba.empty()) return {};
  // Four bytes a pixel, row by row: in an image 10 wide, x = 3, y = 2 starts at byte (2 * 10 + 3)
  // * 4 = 92.
  const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void Pixels::Set(int x, int y, Color32 c) {
  // Writes outside the image are dropped silently.
  if (x < 0 || y < 0 || x >= width || y >= height || rgba.empty()) return;
  std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

void Pixels::FlipRows() {
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> row(stride);
  // Swaps rows from both ends inward. With 5 rows it swaps 0 with 4 and 1 with 3, and the middle
  // row stays; with height 0, bottom starts at -1 and nothing runs.
  for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    std::uint8_t* a = &rgba[top * stride];
    std::uint8_t* b = &rgba[bottom * stride];
    std::memcpy(row.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, row.data(), stride);
  }
}

bool WritePng(const std::string& path, const Pixels& image) {
  if (image.empty()) {
    Log::Error("[render] PNG '{}' not written: the image is empty", path);
    return false;
  }
  // Encoded in memory and written here: stb's own file writer does not check
  // its writes, so a full disk would pass for success.
  std::vector<unsigned char> png;
  // Captures nothing, so it converts to the plain function pointer stb takes; the vector arrives
  // through the context pointer instead.
  const auto append = [](void* to, void* data, int size) {
    auto* bytes = static_cast<unsigned char*>(data);
    static_cast<std::vector<unsigned char>*>(to)->insert(
        static_cast<std::vector<unsigned char>*>(to)->end(), bytes, bytes + size);
  };
  if (stbi_write_png_to_func(append, &png, image.width, image.height, 4, image.rgba.data(),
                             image.width * 4) == 0) {
    Log::Error("[render] PNG '{}' could not be encoded", path);
    return false;
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  bool written = f && std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // fclose stands on the left so that it runs even after a short write. It also flushes buffered
  // bytes, so a full disk may show up only here.
  if (f) written = std::fclose(f) == 0 && written;
  if (!written) {
    Log::Error("[render] PNG '{}' could not be written: {}", path, std::strerror(errno));
    return false;
  }
  return true;
}

// Decodes a PNG held in memory; `what` names it in the one error line.
static Pixels Decode(const std::uint8_t* bytes, std::size_t size, const std::string& what) {
  // The size test comes first, so an oversized file is never walked or copied. It also keeps the
  // length within int for the stb call below, since screening only ever drops bytes.
  const ScreenedPng png = size > kMaxDecodeBuffer ? ScreenedPng{"", "the file is too large"}
                                                  : ScreenPng(bytes, size);
  if (!png.error.empty()) {
    Log::Error("[render] PNG {} could not be read: {}", what, png.error);
    return {};
  }
  int w = 0, h = 0, n = 0;
  // The final 4 asks for RGBA whatever the file holds; n receives the file's own channel count and
  // is not used.
  unsigned char* data =
      stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.bytes.data()),
                            static_cast<int>(png.bytes.size()), &w, &h, &n, 4);
  if (data == nullptr) {
    Log::Error("[render] PNG {} could not be read: {}", what, stbi_failure_reason());
    return {};
  }
  Pixels out;
  out.width = w;
  out.height = h;
  // Copied out because the buffer belongs to stb and has to go back through stbi_image_free.
  out.rgba.assign(data, data + static_cast<std::size_t>(w) * h * 4);
  stbi_image_free(data);
  return out;
}

Pixels ReadPng(const std::string& path) {
  const Files::ReadResult file = Files::ReadWhole(path);
  if (!file.ok()) {
    Log::Error("[render] PNG '{}' could not be read: {}", path, file.error);
    return {};
  }
  // The quotes set a path apart in the log from the bare "in memory" that DecodePng passes.
  return Decode(reinterpret_cast<const std::uint8_t*>(file.bytes.data()), file.bytes.size(),
                "'" + path + "'");
}

Pixels DecodePng(const std::uint8_t* bytes, std::size_t size) { return Decode(bytes, size, "in memory"); }

}  // namespace Engine
