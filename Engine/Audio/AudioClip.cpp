// Audio clips and the RIFF WAV reader: walks the chunks, takes "fmt " and "data",
// and decodes the integer or float samples into floats in -1..1.
#include "Engine/Audio/AudioClip.h"

#include "Engine/Core/Log.h"
#include "Engine/Platform/Files.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>

namespace Engine {

// Turns WAV bytes or ready-made samples into clips. LoadWav reads a file and hands its bytes to
// DecodeWav, which finds the format and the sample bytes, has CheckFormat approve the format, and
// only then runs DecodeSample over the data. FromSamples is the last step for both sources and
// holds the rules a clip must meet. Decoding failures travel up as a reason in `why`, which
// LoadWav turns into one log line.
std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, int sampleRate, int channels,
                                                  std::vector<float> samples) {
  // The channel range is tested before the modulo, so zero channels never divides. Five samples in
  // stereo are refused as a broken frame.
  if (sampleRate <= 0 || channels < 1 || channels > 2 || samples.empty() || samples.size() % size_t(channels) != 0) {
    Log::Error("Audio: cannot make clip '{}': {} Hz, {} channels, {} samples", name, sampleRate, channels,
               samples.size());
    return nullptr;
  }
  // The constructor is private, so std::make_shared could not call it.
  return std::shared_ptr<AudioClip>(new AudioClip(std::move(name), sampleRate, channels, std::move(samples)));
}

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr int kMaxSampleRate = 768000;

// Builds the value from the last byte down: 44 AC gives 0xAC44, or 44100. `bytes` is at most 4,
// and the caller ensures they exist.
uint32_t ReadLE(const unsigned char* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

struct WavFormat {
  uint16_t tag = 0;
  int channels = 0;
  int sampleRate = 0;
  int bits = 0;
};

// One sample of `bits` at p as a float in -1..1.
float DecodeSample(const unsigned char* p, const WavFormat& f) {
  if (f.tag == kFormatFloat) {
    float v;
    // Copied because p may not be aligned for a float.
    std::memcpy(&v, p, 4);
    return std::isfinite(v) ? v : 0.0f;  // a damaged file must not put NaN in the mix
  }
  switch (f.bits) {
    // 8-bit samples are unsigned around 128: 0 gives -1, 128 gives 0.
    case 8: return (float(p[0]) - 128.0f) / 128.0f;
    case 16: return float(int16_t(ReadLE(p, 2))) / 32768.0f;
    // Shifting up puts bit 23 in the sign position, and shifting back extends it: FFFFFF becomes
    // -1, not 16777215.
    case 24: return float(int32_t(ReadLE(p, 3) << 8) >> 8) / 8388608.0f;
    default: return float(int32_t(ReadLE(p, 4))) / 2147483648.0f;
  }
}

// Why the format cannot be decoded, or empty if it can.
std::string CheckFormat(const WavFormat& f) {
  if (f.tag != kFormatPcm && f.tag != kFormatFloat) return fmt::format("unsupported encoding (format tag {})", f.tag);
  const bool bitsOk = f.tag == kFormatFloat ? f.bits == 32 : (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
  if (!bitsOk) return fmt::format("unsupported sample size ({} bits)", f.bits);
  if (f.channels < 1 || f.channels > 2) return fmt::format("unsupported channel count ({}); mono or stereo only", f.channels);
  // A stored rate of 2^31 or more turns negative as an int and fails here; the message casts it
  // back to show the stored number.
  if (f.sampleRate <= 0 || f.sampleRate > kMaxSampleRate)
    return fmt::format("unsupported sample rate ({} Hz)", uint32_t(f.sampleRate));
  return {};
}

}  // namespace

std::shared_ptr<AudioClip> DecodeWav(std::span<const unsigned char> bytes, std::string name, std::string& why) {
  const size_t size = bytes.size();
  const unsigned char* b = bytes.data();
  if (size < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) {
    why = "not a RIFF/WAVE file";
    return nullptr;
  }
  std::optional<WavFormat> format;
  const unsigned char* data = nullptr;
  size_t dataBytes = 0;
  for (size_t pos = 12; pos + 8 <= size;) {
    const std::string id(reinterpret_cast<const char*>(b + pos), 4);
    const size_t chunk = ReadLE(b + pos + 4, 4);
    const unsigned char* body = b + pos + 8;
    // Written as a subtraction from what remains, which the loop condition keeps from going below
    // zero.
    if (chunk > size - pos - 8) {
      why = fmt::format("'{}' chunk is truncated", id);
      return nullptr;
    }
    // Chunks may come in either order, and a repeated one replaces the earlier.
    if (id == "fmt ") {
      if (chunk < 16) {
        why = "'fmt ' chunk is too short";
        return nullptr;
      }
      WavFormat f{uint16_t(ReadLE(body, 2)), int(ReadLE(body + 2, 2)), int(ReadLE(body + 4, 4)),
                  int(ReadLE(body + 14, 2))};
      // The extensible header carries the real encoding in the first two bytes of its sub-format.
      if (f.tag == kFormatExtensible && chunk >= 40) f.tag = uint16_t(ReadLE(body + 24, 2));
      format = f;
    } else if (id == "data") {
      data = body;
      dataBytes = chunk;
    }
    // A 5-byte chunk at 12 puts the next at 26.
    pos += 8 + chunk + (chunk & 1);  // chunks are padded to even sizes
  }
  if (!format) {
    why = "no 'fmt ' chunk";
    return nullptr;
  }
  // Must precede the division below, which needs nonzero bits and channels.
  if (why = CheckFormat(*format); !why.empty()) return nullptr;
  if (!data) {
    why = "no 'data' chunk";
    return nullptr;
  }
  const int sampleBytes = format->bits / 8;
  // Ten bytes of 16-bit stereo make two frames.
  const size_t frames = dataBytes / size_t(sampleBytes * format->channels);  // a partial last frame is dropped
  if (frames == 0) {
    why = "holds no samples";
    return nullptr;
  }
  std::vector<float> samples(frames * size_t(format->channels));
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = DecodeSample(data + i * size_t(sampleBytes), *format);
  return AudioClip::FromSamples(std::move(name), format->sampleRate, format->channels, std::move(samples));
}

std::shared_ptr<AudioClip> LoadWav(const std::string& path) {
  std::string why;
  std::shared_ptr<AudioClip> clip;
  const Files::ReadResult file = Files::ReadWhole(path);
  if (file.ok()) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.bytes.data());
    // Samples are decoded into their own vector, so the clip outlives the file's bytes.
    clip = DecodeWav({bytes, file.bytes.size()}, std::filesystem::path(path).stem().string(), why);
  } else {
    why = file.error;
  }
  if (!clip) Log::Error("Audio: cannot load '{}': {}", path, why);
  return clip;
}

}  // namespace Engine
