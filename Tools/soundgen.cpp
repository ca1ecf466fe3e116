// Our sound generator: synthesises the game's short effects (block set down, block broken,
// footsteps, gun shots) as 16-bit mono 44.1 kHz WAVs. Fixed seeds: every run writes the same files.
// Usage: soundgen [folder]   (default Assets/Sounds)
#include "../Engine/Audio/WavWriter.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

using Sound = std::vector<float>;

// xorshift32: our own generator, so the noise is the same with every standard library.
struct Rng {
  uint32_t state;
  uint32_t Bits() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  float Uniform(float lo, float hi) { return lo + (hi - lo) * float(Bits() >> 8) / float(1 << 24); }
  float Noise() { return Uniform(-1, 1); }
};

struct LowPass {  // one or two poles: 6 or 12 dB per octave
  float a;
  int poles;
  float y[2] = {0, 0};
  explicit LowPass(float cutoff, int poles = 1) : a(std::exp(-kTwoPi * cutoff / kRate)), poles(poles) {}
  float operator()(float x) {
    for (int i = 0; i < poles; ++i) x = y[i] = (1 - a) * x + a * y[i];
    return x;
  }
};

struct HighPass {
  LowPass low;
  explicit HighPass(float cutoff) : low(cutoff) {}
  float operator()(float x) { return x - low(x); }
};

struct BandPass {  // resonant two-pole, unity gain at the centre
  float b0, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  BandPass(float centre, float q) {
    const float w = kTwoPi * centre / kRate, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
    b0 = alpha / a0;
    a1 = -2 * std::cos(w) / a0;
    a2 = (1 - alpha) / a0;
  }
  float operator()(float x) {
    const float y = b0 * (x - x2) - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};

// Linear attack, then exponential decay with time constant `decay`.
float Envelope(float t, float attack, float decay) {
  return t < attack ? t / attack : std::exp(-(t - attack) / decay);
}

// Filtered noise under an envelope, from `start` seconds to the end of the sound.
void AddNoise(Sound& s, Rng& rng, float start, float attack, float decay, float gain,
              std::function<float(float)> filter) {
  for (size_t i = size_t(start * kRate); i < s.size(); ++i) {
    const float t = float(i) / kRate - start;
    s[i] += gain * Envelope(t, attack, decay) * filter(rng.Noise());
  }
}

// A sine whose pitch glides from `from` to `to` Hz (time constant `glide`): the body of a thump.
void AddThump(Sound& s, float from, float to, float glide, float decay, float gain) {
  float phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = float(i) / kRate;
    phase += kTwoPi * (to + (from - to) * std::exp(-t / glide)) / kRate;
    s[i] += gain * Envelope(t, 0.002f, decay) * std::sin(phase);
  }
}

// Many tiny resonant bursts, denser early: crumbling stone, gravel under a boot.
void AddGrains(Sound& s, Rng& rng, int count, float span, float lowHz, float highHz, float fade, float gain) {
  for (int g = 0; g < count; ++g) {
    const float u = rng.Uniform(0, 1);
    const float start = span * u * u;
    const float length = rng.Uniform(0.004f, 0.018f);
    const float level = gain * rng.Uniform(0.3f, 1.0f) * std::exp(-start / fade);
    BandPass tone(rng.Uniform(lowHz, highHz), 3);
    const size_t first = size_t(start * kRate), last = std::min(s.size(), first + size_t(length * kRate));
    for (size_t i = first; i < last; ++i) {
      const float t = float(i - first) / kRate;
      s[i] += level * Envelope(t, 0.0005f, length / 4) * tone(rng.Noise()) * 4;
    }
  }
}

// Removes any offset, scales to `peak` and fades the last 15 ms so the end never clicks.
void Finish(Sound& s, float peak) {
  HighPass dc(20);
  float top = 0;
  for (float& v : s) top = std::max(top, std::abs(v = dc(v)));
  const size_t fade = std::min(s.size(), size_t(0.015f * kRate));
  for (size_t i = 0; i < s.size(); ++i) {
    const size_t left = s.size() - i;
    s[i] *= peak / top * (left < fade ? float(left) / float(fade) : 1.0f);
  }
}

Sound Build(int variant) {
  const float wood[] = {520, 610, 450};
  const float f = wood[variant];
  Rng rng{0x5EED0001u + uint32_t(variant)};
  Sound s(size_t(0.22f * kRate));
  AddNoise(s, rng, 0, 0.0003f, 0.003f, 0.6f, HighPass(2000));
  AddNoise(s, rng, 0, 0.0005f, 0.035f, 6, BandPass(f, 8));
  AddNoise(s, rng, 0, 0.0005f, 0.02f, 3, BandPass(f * 2.3f, 10));
  AddThump(s, 180, 110, 0.03f, 0.045f, 0.5f);
  Finish(s, 0.7f);
  return s;
}

Sound Break(int variant) {
  const float low[] = {95, 85, 105};
  Rng rng{0x5EED0101u + uint32_t(variant)};
  Sound s(size_t(0.5f * kRate));
  AddThump(s, low[variant], low[variant] * 0.47f, 0.08f, 0.11f, 0.6f);
  AddNoise(s, rng, 0, 0.002f, 0.09f, 0.8f, LowPass(900, 2));
  AddGrains(s, rng, 70 + 10 * variant, 0.45f, 700, 3500, 0.18f, 1.5f);
  Finish(s, 0.8f);
  return s;
}

Sound Footstep(int variant) {
  const bool gravel = variant >= 2;
  const float cutoff[] = {300, 380, 340, 420};
  Rng rng{0x5EED0201u + uint32_t(variant)};
  Sound s(size_t(0.18f * kRate));
  AddNoise(s, rng, 0, 0.004f, 0.035f, 4, LowPass(cutoff[variant], 2));
  AddThump(s, 90, 70, 0.02f, 0.03f, 0.3f);
  if (gravel) {
    AddGrains(s, rng, 12 + 2 * variant, 0.09f, 1500, 4500, 0.06f, 0.6f);
  } else {  // blades of grass brushing past
    AddNoise(s, rng, 0.005f, 0.01f, 0.04f, 0.15f, [hp = HighPass(3000), lp = LowPass(7000)](float x) mutable {
      return lp(hp(x));
    });
  }
  Finish(s, 0.5f);
  return s;
}

Sound Shot(int variant) {
  const float blast[] = {1800, 1500, 2200};
  Rng rng{0x5EED0301u + uint32_t(variant)};
  Sound s(size_t(0.55f * kRate));
  AddNoise(s, rng, 0, 0.0002f, 0.012f, 1, HighPass(1000));                // the crack
  AddNoise(s, rng, 0, 0.001f, 0.05f, 3.2f, LowPass(blast[variant], 2));   // the blast
  AddNoise(s, rng, 0.01f, 0.02f, 0.12f, 1, LowPass(600, 2));               // the room
  AddThump(s, 160, 50, 0.06f, 0.1f, 0.7f);
  // Driven into a soft clip at a known level, for punch without turning the tail to hiss.
  Finish(s, 1);
  for (float& v : s) v = std::tanh(2 * v);
  Finish(s, 0.9f);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder = argc > 1 ? argv[1] : "Assets/Sounds";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  struct Kind {
    const char* name;
    int variants;
    Sound (*make)(int);
  };
  const Kind kinds[] = {{"build", 3, Build}, {"break", 3, Break}, {"footstep", 4, Footstep}, {"shot", 3, Shot}};
  int failures = 0;
  for (const Kind& kind : kinds) {
    for (int v = 0; v < kind.variants; ++v) {
      const std::string path = (folder / (std::string(kind.name) + "_" + std::to_string(v) + ".wav")).string();
      const Sound sound = kind.make(v);
      if (Engine::WriteWav16(path, kRate, 1, sound)) {
        std::printf("%s  %.2f s\n", path.c_str(), double(sound.size()) / kRate);
      } else {
        std::fprintf(stderr, "soundgen: cannot write %s\n", path.c_str());
        ++failures;
      }
    }
  }
  return failures == 0 ? 0 : 1;
}
