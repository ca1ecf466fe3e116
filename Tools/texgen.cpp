// Makes the block and ground textures in Assets/Textures: small pixel-art tiles
// drawn from a seeded hash, so they are ours and the same on every run.
//   texgen [output-dir]   (default: Assets/Textures under the source tree)
#include "Engine/Render/Pixels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

using Engine::Color32;
using Engine::Pixels;

namespace {

constexpr int kSize = 32;

// A value in [0, 1) for each cell and seed.
float Hash(int x, int y, int seed) {
  // Unsigned arithmetic wraps on overflow by definition, so large products and negative cells
  // still give the same value everywhere. Signed ints here would be undefined behaviour.
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                    static_cast<std::uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  // 24 bits fit a float exactly, so the largest result is 16777215/16777216 and 1 is never
  // reached.
  return static_cast<float>(h & 0xFFFFFF) / 16777216.0f;
}

// Smooth noise that wraps at `period` cells, so tiles repeat without seams.
float Noise(float x, float y, int period, int seed) {
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = x - x0, fy = y - y0;
  // The remainder of a negative number is negative in C++, so the period is added and the
  // remainder taken again: with period 8, cell -1 becomes 7 and cell 8 becomes 0. The period must
  // not be zero.
  auto h = [&](int i, int j) { return Hash(((i % period) + period) % period, ((j % period) + period) % period, seed); };
  // Smoothstep weights have zero slope at both ends, which hides the cell borders that plain
  // linear blending would show.
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = h(x0, y0) + (h(x0 + 1, y0) - h(x0, y0)) * sx;
  const float b = h(x0, y0 + 1) + (h(x0 + 1, y0 + 1) - h(x0, y0 + 1)) * sx;
  return a + (b - a) * sy;
}

struct Rgb {
  float r, g, b;
};
Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb Scale(Rgb c, float s) { return {c.r * s, c.g * s, c.b * s}; }
Color32 ToColor(Rgb c, float alpha = 1.0f) {
  // Clamping comes first because Scale can push a channel past 1, and adding 0.5 rounds to
  // nearest: 0.5 gives 128.
  auto b = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return {b(c.r), b(c.g), b(c.b), b(alpha)};
}

Pixels Make(int size, const std::function<Color32(int, int)>& f) {
  Pixels p(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) p.Set(x, y, f(x, y));
  return p;
}

Pixels Stone() {
  return Make(kSize, [](int x, int y) {
    // The weights sum to 1, so n stays within the range Mix expects. Each texture passes its own
    // seeds, which keeps their patterns unrelated.
    const float n = Noise(x / 4.0f, y / 4.0f, kSize / 4, 1) * 0.6f + Hash(x, y, 2) * 0.4f;
    Rgb c = Mix({0.42f, 0.43f, 0.45f}, {0.66f, 0.66f, 0.67f}, n);
    // A few dark cracks where a second noise crosses its middle.
    if (std::fabs(Noise(x / 6.0f, y / 6.0f, kSize / 6 + 1, 3) - 0.5f) < 0.03f) c = Scale(c, 0.7f);
    return ToColor(c);
  });
}

Pixels Brick() {
  return Make(kSize, [](int x, int y) {
    const int row = y / 8, inRow = y % 8;
    // Odd rows shift by half a brick and wrap at the tile width, so a brick cut by the right edge
    // continues on the left. At x=28, y=10 the row is 1 and shifted is 36 % 32 = 4.
    const int shifted = (x + (row % 2) * 8) % kSize;
    const bool mortar = inRow == 7 || shifted % 16 == 15;
    if (mortar) return ToColor(Mix({0.70f, 0.67f, 0.62f}, {0.80f, 0.77f, 0.72f}, Hash(x, y, 4)));
    // Two bricks per row, numbered 0 to 7; hashing the number instead of the pixel gives a whole
    // brick one base colour.
    const int brick = row * 2 + shifted / 16;
    Rgb c = Mix({0.58f, 0.23f, 0.17f}, {0.72f, 0.32f, 0.22f}, Hash(brick, 0, 5));
    c = Scale(c, 0.9f + 0.2f * Hash(x, y, 6));
    if (inRow == 0) c = Scale(c, 1.08f);  // the lit top edge of each brick
    return ToColor(c);
  });
}

Pixels Planks() {
  return Make(kSize, [](int x, int y) {
    const int plank = y / 8, inPlank = y % 8;
    // Staggers the end joints: planks 0 to 3 get seams at x = 0, 13, 26 and 7.
    const int seam = (plank * 13) % kSize;
    Rgb c = Mix({0.55f, 0.38f, 0.20f}, {0.70f, 0.50f, 0.28f}, Hash(plank, 0, 7));
    // Grain: stretched noise along the plank.
    c = Scale(c, 0.85f + 0.3f * Noise(x / 8.0f, y * 1.5f, kSize / 8, 8));
    if (inPlank == 7 || x == seam) c = Scale(c, 0.55f);
    if (x == (seam + 3) % kSize && inPlank == 3) c = Scale(c, 0.6f);  // a nail
    return ToColor(c);
  });
}

Pixels Grass(int size, int seed) {
  return Make(size, [=](int x, int y) {
    // The fallback to 1 keeps a size below 3 from passing a zero period to Noise.
    const float n = Noise(x / 3.0f, y / 3.0f, size / 3 > 0 ? size / 3 : 1, seed);
    Rgb c = Mix({0.27f, 0.50f, 0.18f}, {0.42f, 0.66f, 0.25f}, n);
    // One hash decides both cases, so a pixel is lightened, darkened or left alone, never both.
    const float h = Hash(x, y, seed + 1);
    if (h > 0.9f) c = Scale(c, 1.18f);  // blades catching light
    if (h < 0.07f) c = Scale(c, 0.8f);
    return ToColor(c);
  });
}

Pixels Sand() {
  return Make(kSize, [](int x, int y) {
    const float n = Noise(x / 5.0f, y / 5.0f, kSize / 5 + 1, 9) * 0.5f + Hash(x, y, 10) * 0.5f;
    return ToColor(Mix({0.80f, 0.72f, 0.50f}, {0.92f, 0.86f, 0.64f}, n));
  });
}

Pixels Glass() {
  return Make(kSize, [](int x, int y) {
    const bool frame = x == 0 || y == 0 || x == kSize - 1 || y == kSize - 1;
    if (frame) return ToColor({0.85f, 0.93f, 0.97f}, 1.0f);
    // Two diagonal glints on a clear pane.
    const int d = x + (kSize - 1 - y);
    // d is constant along a diagonal, so these ranges draw one line two pixels wide and one a
    // single pixel wide.
    if ((d >= 8 && d <= 9) || (d >= 13 && d <= 13)) return ToColor({1, 1, 1}, 0.75f);
    return ToColor({0.75f, 0.88f, 0.95f}, 0.28f);
  });
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : std::string(QUARRY_SOURCE_DIR) + "/Assets/Textures";
  struct Out {
    const char* name;
    Pixels image;
  };
  const Out outs[] = {
      {"stone", Stone()}, {"brick", Brick()},         {"planks", Planks()},
      {"grass", Grass(kSize, 11)}, {"sand", Sand()},  {"glass", Glass()},
      {"ground", Grass(64, 21)},
  };
  int failed = 0;
  for (const Out& o : outs) {
    const std::string path = dir + "/" + o.name + ".png";
    // A failed write is counted and the loop goes on, so the other textures are still attempted
    // before the exit code reports it.
    if (!Engine::WritePng(path, o.image)) ++failed;
    else std::printf("%s\n", path.c_str());
  }
  return failed == 0 ? 0 : 1;
}
