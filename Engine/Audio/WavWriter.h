// Writes 16-bit PCM RIFF WAV files: the sound generator's output and test fixtures.
// Standard library only, so tools that do not link the engine can include it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <vector>

namespace Engine {

// Interleaved float samples in -1..1 (clamped) to a 16-bit file; false if it cannot be written.
inline bool WriteWav16(const std::string& path, int sampleRate, int channels, std::span<const float> samples) {
  std::vector<unsigned char> bytes;
  bytes.reserve(44 + samples.size() * 2);
  auto u16 = [&](uint32_t v) {
    bytes.push_back(v & 0xff);
    bytes.push_back((v >> 8) & 0xff);
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xffff);
    u16(v >> 16);
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(t[i]));
  };

  const uint32_t dataBytes = uint32_t(samples.size() * 2);
  tag("RIFF");
  u32(36 + dataBytes);
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(1);  // PCM
  u16(uint32_t(channels));
  u32(uint32_t(sampleRate));
  u32(uint32_t(sampleRate * channels * 2));
  u16(uint32_t(channels * 2));
  u16(16);
  tag("data");
  u32(dataBytes);
  for (float s : samples) {
    const long q = std::lround(std::clamp(s, -1.0f, 1.0f) * 32768.0f);
    u16(uint32_t(uint16_t(int16_t(std::clamp(q, -32768L, 32767L)))));
  }

  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(file);
}

}  // namespace Engine
