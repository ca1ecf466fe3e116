// PNG chunk walk: signature, then length / type / body / CRC records up to IEND.
#include "Engine/Render/PngChunks.h"

#include <fmt/format.h>

#include <cstring>

namespace Engine {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Each byte is widened before its shift, so a high first byte cannot overflow a signed int. Bytes
// 00 00 01 00 give 256.
std::uint32_t BigEndian(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Why the header chunk's image cannot be used, or empty.
std::string CheckHeader(const std::uint8_t* body, std::uint32_t length) {
  // Checked before the body is read, as width and height take its first eight bytes.
  if (length != 13) return "its header chunk is damaged";
  const std::uint32_t w = BigEndian(body), h = BigEndian(body + 4);
  if (w == 0 || h == 0) return fmt::format("its image is {} x {} pixels", w, h);
  // Both limits are needed: 16384 x 16384 passes the side limit but exceeds the 33,554,432 pixels
  // allowed, while 8192 x 4096 meets that exactly. The product is taken in 64 bits so it cannot
  // wrap.
  if (w > kMaxImageSide || h > kMaxImageSide || std::uint64_t(w) * h > kMaxImagePixels)
    return fmt::format("its image of {} x {} pixels is larger than we draw", w, h);
  return "";
}

}  // namespace

ScreenedPng ScreenPng(const std::uint8_t* data, std::size_t size) {
  ScreenedPng out;
  if (size < 8 || std::memcmp(data, kSignature, 8) != 0) {
    out.error = "not a PNG file";
    return out;
  }
  out.bytes.assign(reinterpret_cast<const char*>(data), 8);
  bool sawHeader = false;
  for (std::size_t pos = 8;;) {
    // 12 bytes is a chunk with no body: length, type and CRC. pos never passes size, so the
    // subtraction cannot wrap.
    if (size - pos < 12) {
      out.error = "the file ends before its last chunk";
      break;
    }
    const std::uint32_t length = BigEndian(data + pos);
    const std::string type(reinterpret_cast<const char*>(data + pos + 4), 4);
    // Compared against what is left rather than by adding to pos, so a huge declared length cannot
    // overflow.
    if (length > size - pos - 12) {
      out.error = fmt::format("chunk '{}' declares {} bytes but the file has {} left", type, length,
                              size - pos - 12);
      break;
    }
    const std::uint8_t* body = data + pos + 8;
    if (!sawHeader) {
      if (type != "IHDR") {
        out.error = "it does not start with a header chunk";
        break;
      }
      out.error = CheckHeader(body, length);
      if (!out.error.empty()) break;
      sawHeader = true;
    }
    // Other chunks are copied whole, with their CRC, which is not checked here.
    if (!(type == "IDAT" && length == 0))
      out.bytes.append(reinterpret_cast<const char*>(data + pos), std::size_t(length) + 12);
    pos += std::size_t(length) + 12;
    // The only successful way out; bytes after IEND are not copied. Each break leads to the clear
    // below, so an error comes with no bytes.
    if (type == "IEND") return out;
  }
  out.bytes.clear();
  return out;
}

}  // namespace Engine
