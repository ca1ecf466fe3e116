// Loading sounds: WAV files written by our writer or built byte by byte, the sample
// encodings we decode, and the one error line a broken file gets.
#include "Engine/Audio/AudioClip.h"
#include "Engine/Audio/WavWriter.h"
#include "Engine/Core/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace Engine {
namespace {

// The tests pass files in the test temporary folder to LoadWav and check either the decoded clip
// or a null result with its log line. Sound files come from WriteWav16 for the round trip and from
// WavBytes where exact bytes matter, and the last test reads the sounds in the source tree. Errors
// are read through a LogCapture that is created just before the failing call, so it holds that
// call's lines.
std::string TempPath(const std::string& file) { return (std::filesystem::path(testing::TempDir()) / file).string(); }

// Writes the lowest byte first, as WAV requires: 44100 is 0xAC44, so four bytes come out as 44 AC
// 00 00.
void AppendLE(std::vector<unsigned char>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back((v >> (8 * i)) & 0xff);
}

// A RIFF file assembled chunk by chunk, for the encodings and faults our writer never makes.
struct WavBytes {
  std::vector<unsigned char> bytes;

  WavBytes() {
    Tag("RIFF");
    AppendLE(bytes, 0, 4);  // the reader ignores the RIFF size, as most do
    Tag("WAVE");
  }
  // A negative claimedSize writes the body's true size; a larger one makes the header promise
  // bytes that are not there, which is how the truncated file is built. Returning the object lets
  // chunks be chained in file order.
  WavBytes& Chunk(const char* id, const std::vector<unsigned char>& body, int claimedSize = -1) {
    Tag(id);
    AppendLE(bytes, uint32_t(claimedSize < 0 ? body.size() : size_t(claimedSize)), 4);
    bytes.insert(bytes.end(), body.begin(), body.end());
    // RIFF chunks start on even offsets, so an odd body gets a padding byte that its size field
    // does not count: three bytes of body are stored as size 3 and four bytes.
    if (body.size() % 2) bytes.push_back(0);
    return *this;
  }
  // Derives the byte rate and the frame size from the other values: 44100 Hz, one channel and 16
  // bits give 88200 and 2. Nothing is checked, so unsupported formats can be written too.
  WavBytes& Fmt(int tag, int channels, int rate, int bits) {
    std::vector<unsigned char> f;
    AppendLE(f, uint32_t(tag), 2);
    AppendLE(f, uint32_t(channels), 2);
    AppendLE(f, uint32_t(rate), 4);
    AppendLE(f, uint32_t(rate * channels * bits / 8), 4);
    AppendLE(f, uint32_t(channels * bits / 8), 2);
    AppendLE(f, uint32_t(bits), 2);
    return Chunk("fmt ", f);
  }
  // Reads exactly four characters, so an id must have at least four; this is why "fmt " carries a
  // space.
  void Tag(const char* t) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(t[i]));
  }
  std::string Save(const std::string& file) const {
    const std::string path = TempPath(file);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // when the path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
};

// Copies each float's bytes in the machine's own order, which matches WAV on a little-endian
// machine.
std::vector<unsigned char> FloatBytes(std::initializer_list<float> values) {
  std::vector<unsigned char> out;
  for (float v : values) {
    unsigned char b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
  }
  return out;
}

TEST(WavRoundTrip, WhatTheWriterWritesLoadsBackWithinOneStep) {
  struct Case {
    int channels, rate;
  };
  for (const Case c : {Case{1, 44100}, Case{2, 22050}, Case{1, 8000}}) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.rate);
    // The four values and the 1000 below make 1004 samples, an even number, so the stereo case
    // gets 502 whole frames.
    std::vector<float> samples{-1.0f, 1.0f, 0.0f, 0.5f};
    for (int i = 0; i < 1000; ++i) samples.push_back(0.8f * std::sin(float(i) * 0.05f));
    const std::string path = TempPath("tone_" + std::to_string(c.channels) + "_" + std::to_string(c.rate) + ".wav");
    ASSERT_TRUE(WriteWav16(path, c.rate, c.channels, samples));

    const auto clip = LoadWav(path);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), std::filesystem::path(path).stem().string());
    EXPECT_EQ(clip->sampleRate(), c.rate);
    EXPECT_EQ(clip->channels(), c.channels);
    EXPECT_EQ(clip->frameCount(), int(samples.size()) / c.channels);
    EXPECT_FLOAT_EQ(clip->length(), float(samples.size() / size_t(c.channels)) / float(c.rate));
    ASSERT_EQ(clip->samples().size(), samples.size());
    // One step of 16-bit sound is 1/32768. Full scale needs that room: the largest 16-bit value,
    // 32767, decodes to 32767/32768, just under 1.0.
    for (size_t i = 0; i < samples.size(); ++i) ASSERT_NEAR(clip->samples()[i], samples[i], 1.0f / 32768) << i;
  }
}

TEST(WavDecoding, EachEncodingMapsToMinusOneToOne) {
  struct Case {
    const char* name;
    int tag, bits;
    std::vector<unsigned char> data;
    std::vector<float> expected;
    bool listChunkFirst = false;
  };
  // Eight-bit samples are unsigned around 128, so 0xC0 is (192 - 128) / 128 = 0.5. The wider
  // integers are signed and low byte first: 00 00 40 is 0x400000, and divided by 2^23 it gives
  // 0.5.
  const Case cases[] = {
      {"8-bit unsigned", 1, 8, {0x00, 0x80, 0xFF}, {-1, 0, 127.0f / 128}},
      {"16-bit", 1, 16, {0x00, 0x80, 0x00, 0x00, 0xFF, 0x7F}, {-1, 0, 32767.0f / 32768}},
      {"24-bit", 1, 24, {0x00, 0x00, 0x80, 0x00, 0x00, 0x40}, {-1, 0.5f}},
      {"32-bit float", 3, 32, FloatBytes({0.25f, -0.5f}), {0.25f, -0.5f}},
      {"an odd-sized chunk before the data", 1, 8, {0x80, 0xC0}, {0, 0.5f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WavBytes wav;
    wav.Fmt(c.tag, 1, 11025, c.bits);
    // Three bytes force a padding byte. A reader that skipped only the stated size would look for
    // the next chunk one byte early and miss the data.
    if (c.listChunkFirst) wav.Chunk("LIST", {'a', 'b', 'c'});
    wav.Chunk("data", c.data);
    // Each case overwrites the same file, so the clip must be loaded before the next one is saved.
    const auto clip = LoadWav(wav.Save("decode.wav"));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->sampleRate(), 11025);
    ASSERT_EQ(clip->samples().size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_FLOAT_EQ(clip->samples()[i], c.expected[i]) << i;
  }
}

TEST(WavErrors, ABrokenFileGivesNullAndOneLineNamingIt) {
  const std::vector<unsigned char> someData{0, 0, 1, 1};
  struct Case {
    const char* name;
    WavBytes wav;
    const char* reason;
  };
  WavBytes notRiff;
  // Replaces the RIFF header that the constructor has already written.
  notRiff.bytes = {'h', 'e', 'l', 'l', 'o'};
  // Each file carries one fault and is otherwise plausible, so the reason in the log can be tied
  // to it. The truncated file claims 1000 bytes of data and holds 4.
  const Case cases[] = {
      {"not_riff", notRiff, "not a RIFF/WAVE file"},
      {"no_data", WavBytes().Fmt(1, 1, 44100, 16), "no 'data' chunk"},
      {"no_fmt", WavBytes().Chunk("data", someData), "no 'fmt ' chunk"},
      {"twelve_bit", WavBytes().Fmt(1, 1, 44100, 12).Chunk("data", someData), "unsupported sample size (12 bits)"},
      {"three_channels", WavBytes().Fmt(1, 3, 44100, 16).Chunk("data", someData), "unsupported channel count (3)"},
      {"adpcm", WavBytes().Fmt(2, 1, 44100, 4).Chunk("data", someData), "unsupported encoding (format tag 2)"},
      {"truncated", WavBytes().Fmt(1, 1, 44100, 16).Chunk("data", someData, 1000), "'data' chunk is truncated"},
      {"empty", WavBytes().Fmt(1, 1, 44100, 16).Chunk("data", {}), "holds no samples"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.wav.Save(std::string(c.name) + ".wav");
    LogCapture log;
    EXPECT_FALSE(LoadWav(path));
    const auto errors = log.Texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the reason is then looked for anywhere in the line.
    EXPECT_EQ(errors[0].rfind("Audio: cannot load '" + path + "': ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
  }

  // Not a file at all: missing, or a folder where the sound should be.
  const std::string folder = TempPath("folder.wav");
  // Succeeds quietly when an earlier run has left the folder behind.
  std::filesystem::create_directories(folder);
  for (auto [path, reason] : {std::pair{TempPath("no_such_file.wav"), "no such file"},
                              std::pair{folder, "is a folder, not a file"}}) {
    LogCapture log;
    EXPECT_FALSE(LoadWav(path));
    EXPECT_EQ(log.Count("Audio: cannot load '" + path + "': " + reason), 1);
  }
}

TEST(ClipFromSamples, RejectsLayoutsTheMixerCannotPlay) {
  struct Case {
    int rate, channels;
    size_t samples;
  };
  // In turn: no sample rate, too many channels although 6 samples divide evenly by 3, 3 samples
  // that leave a stereo frame half full, and no samples at all.
  for (const Case c : {Case{0, 1, 4}, Case{44100, 3, 6}, Case{44100, 2, 3}, Case{44100, 1, 0}}) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels, " << c.samples << " samples");
    LogCapture log;
    EXPECT_FALSE(AudioClip::FromSamples("bad", c.rate, c.channels, std::vector<float>(c.samples)));
    EXPECT_EQ(log.Texts(LogLevel::Error).size(), 1u);
  }
}

TEST(ShippedSounds, EachLoadsAsAShortAudibleMonoClip) {
  const std::filesystem::path folder = std::filesystem::path(QUARRY_SOURCE_DIR) / "Assets" / "Sounds";
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".wav") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const auto clip = LoadWav(entry.path().string());
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_LT(clip->length(), 1.0f);
    float peak = 0;
    // Uses the absolute value, so a clip whose loudest point is negative is measured correctly.
    for (float s : clip->samples()) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.25f);
    EXPECT_LE(peak, 0.95f);  // headroom: several play at once
    ++count;
  }
  // Without this, a folder with no WAV files would pass, because the loop would check nothing.
  EXPECT_GT(count, 0);
}

}  // namespace
}  // namespace Engine
