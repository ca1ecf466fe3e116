// PNG reading on damaged files: the chunk layout is checked before stb decodes,
// so each bad file gives one line and no image, and legal oddities still decode.
#include "Engine/Core/Log.h"
#include "Engine/Render/Pixels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

using namespace Engine;

namespace {
// A PNG's bytes taken apart into chunks and put back, for damage our writer never makes.
struct PngChunkList {
  // Keeps the written length apart from the body, so a case can make the two disagree.
  struct Chunk {
    std::string type;
    std::string body;
    std::uint32_t declared;  // the length field as written
  };
  std::vector<Chunk> chunks;

  // Starts after the 8-byte signature and goes on while at least 12 bytes remain, the size of a
  // chunk with no body: length, type and checksum of 4 bytes each. The stored checksum is dropped,
  // since Bytes works out a new one.
  explicit PngChunkList(const std::string& file) {
    for (std::size_t pos = 8; pos + 12 <= file.size();) {
      const auto* p = reinterpret_cast<const unsigned char*>(file.data() + pos);
      // The length is big-endian. The top byte is widened to unsigned first, because shifting a
      // value of 128 or more by 24 would not fit an int.
      const std::uint32_t n = std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
      chunks.push_back({file.substr(pos + 4, 4), file.substr(pos + 8, n), n});
      // A 13-byte header chunk at 8 moves the position on by 25, to 33.
      pos += 12 + n;
    }
  }
  // Gives chunks.size() when the type is absent, so a caller must rule that out before using the
  // result as an index.
  std::size_t Find(const std::string& type) const {
    for (std::size_t i = 0; i < chunks.size(); ++i)
      if (chunks[i].type == type) return i;
    return chunks.size();
  }
  static std::uint32_t Crc(const std::string& bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
      c ^= b;
      // The bracket is all ones when the low bit is set and zero otherwise, so the polynomial is
      // mixed in without a branch.
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
  }
  std::string Bytes() const {
    std::string out("\x89PNG\r\n\x1a\n", 8);
    auto be = [&out](std::uint32_t v) {
      for (int s = 24; s >= 0; s -= 8) out.push_back(char((v >> s) & 0xFF));
    };
    for (const Chunk& c : chunks) {
      // Writes the declared length, not the body's size; this is how a false length reaches the
      // file.
      be(c.declared);
      out += c.type + c.body;
      // The checksum covers type and body but not the length. Being computed afresh, it always
      // fits, so a refusal comes from the layout and not from a bad sum.
      be(Crc(c.type + c.body));
    }
    return out;
  }
};

std::string PngFileBytes(const Pixels& image) {
  const auto path = (std::filesystem::temp_directory_path() / "quarry_chunks.png").string();
  EXPECT_TRUE(WritePng(path, image));
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

Pixels Decode(const std::string& bytes) {
  return DecodePng(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}
}  // namespace

TEST(RenderPng, EmptyDataChunksAreSkippedAndDamagedLayoutsRefusedBeforeDecoding) {
  Pixels image(4, 2, {10, 20, 30, 255});
  const PngChunkList good(PngFileBytes(image));
  ASSERT_LT(good.Find("IDAT"), good.chunks.size());

  // Legal: an empty data chunk ahead of the real one.
  PngChunkList emptyFirst = good;
  // The index found in good also holds here, as emptyFirst is still an exact copy.
  emptyFirst.chunks.insert(emptyFirst.chunks.begin() + std::ptrdiff_t(good.Find("IDAT")),
                           {"IDAT", "", 0});
  EXPECT_EQ(Decode(emptyFirst.Bytes()).rgba, image.rgba);

  struct Case {
    const char* name;
    std::function<void(PngChunkList&)> damage;
    const char* reason;
  };
  // Overwrites the first 8 body bytes of chunk 0, width then height, big-endian: 100000 becomes 00
  // 01 86 A0. Chunk 0 must still be the header.
  auto header = [](PngChunkList& l, std::uint32_t w, std::uint32_t h) {
    std::string& b = l.chunks[0].body;
    for (int i = 0; i < 4; ++i) {
      b[std::size_t(i)] = char((w >> (24 - 8 * i)) & 0xFF);
      b[std::size_t(4 + i)] = char((h >> (24 - 8 * i)) & 0xFF);
    }
  };
  const Case cases[] = {
      {"a data chunk declaring 1.3 GB",
       [](PngChunkList& l) { l.chunks[l.Find("IDAT")].declared = 1300000000u; }, "declares 1300000000 bytes"},
      {"a huge image", [&](PngChunkList& l) { header(l, 100000, 100000); }, "larger than we draw"},
      {"no pixels", [&](PngChunkList& l) { header(l, 0, 5); }, "0 x 5 pixels"},
      {"no header first", [](PngChunkList& l) { l.chunks.erase(l.chunks.begin()); }, "header chunk"},
      {"no end", [](PngChunkList& l) { l.chunks.pop_back(); }, "ends before"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PngChunkList damaged = good;
    c.damage(damaged);
    // A new capture for each case keeps the count of one free of earlier cases' errors.
    LogCapture log;
    EXPECT_TRUE(Decode(damaged.Bytes()).empty());
    const auto errors = log.Texts(LogLevel::Error);
    // Stops the test here on an empty list, before errors[0] is read.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
  }

  // Whatever the file holds, each leads to one line and no image.
  const auto folder = std::filesystem::temp_directory_path() / "quarry_folder.png";
  std::filesystem::create_directories(folder);
  LogCapture log;
  EXPECT_TRUE(ReadPng(folder.string()).empty());
  EXPECT_EQ(log.Count("[render] PNG '" + folder.string() + "' could not be read: is a folder, not a file"), 1);
}
