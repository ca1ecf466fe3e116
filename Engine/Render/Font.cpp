// Glyph atlases from stb_truetype (its single implementation in the engine) and
// line layout for Text.
#include "Engine/Render/Font.h"

#include "Engine/Core/Log.h"
#include "Engine/Render/Texture.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace Engine {

namespace {
constexpr int kFirstChar = 32;
constexpr int kCharCount = 95;  // printable ASCII
// Larger sizes are baked at this one and scaled.
constexpr int kLargestBake = 96;
constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Text is taken byte by byte, so each byte of a multi-byte UTF-8 character becomes '?'. 'A' (65)
// gives index 33.
int GlyphIndex(unsigned char c) {
  if (c < kFirstChar || c >= kFirstChar + kCharCount) c = '?';
  return c - kFirstChar;
}
}  // namespace

struct Font::Baked {
  int bakeSize = 0;
  float scale = 1.0f;  // requested size / baked size
  int atlasSize = 0;
  stbtt_bakedchar chars[kCharCount];
  float ascent = 0, descent = 0, lineGap = 0;  // at the baked size
  std::shared_ptr<Texture> texture;
};

Font::~Font() = default;

// Loaded on the first call and then kept; a failed load is kept as null too and is not retried.
std::shared_ptr<Font> Font::Default() {
  static std::shared_ptr<Font> font = Load(kDefaultPath);
  return font;
}

std::shared_ptr<Font> Font::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), {});
  stbtt_fontinfo info;
  if (data.empty() || stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0)) == 0) {
    Log::Error("[render] font '{}' could not be read (install fonts-dejavu-core)", path);
    return nullptr;
  }
  std::shared_ptr<Font> f(new Font());
  // The font's bytes stay with it because Bake reads them for every new size.
  f->file_ = std::move(data);
  f->path_ = path;
  return f;
}

Font::Baked& Font::Bake(int pixelSize) {
  pixelSize = std::clamp(pixelSize, 4, 1000);
  const int bakeSize = std::min(pixelSize, kLargestBake);
  // Keyed by the clamped request, not the baked size: 120 and 192 each get their own atlas baked
  // at 96, with scales 1.25 and 2.
  auto& slot = baked_[pixelSize];
  if (slot) return *slot;
  slot = std::make_unique<Baked>();
  Baked& b = *slot;
  b.bakeSize = bakeSize;
  b.scale = static_cast<float>(pixelSize) / static_cast<float>(bakeSize);
  b.atlasSize = bakeSize <= 24 ? 256 : bakeSize <= 48 ? 512 : 1024;
  std::vector<unsigned char> coverage(static_cast<std::size_t>(b.atlasSize) * b.atlasSize);
  stbtt_BakeFontBitmap(file_.data(), 0, static_cast<float>(bakeSize), coverage.data(), b.atlasSize,
                       b.atlasSize, kFirstChar, kCharCount, b.chars);
  stbtt_fontinfo info;
  stbtt_InitFont(&info, file_.data(), stbtt_GetFontOffsetForIndex(file_.data(), 0));
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  // Turns font units into pixels. stb_truetype gives descent as a negative number, which is why
  // LineHeight subtracts it.
  const float s = stbtt_ScaleForPixelHeight(&info, static_cast<float>(bakeSize));
  b.ascent = ascent * s;
  b.descent = descent * s;
  b.lineGap = gap * s;
  // Colour is white everywhere and coverage goes into alpha alone, so bilinear filtering at glyph
  // edges blends opacity without darkening.
  Pixels img(b.atlasSize, b.atlasSize, {255, 255, 255, 0});
  for (std::size_t i = 0; i < coverage.size(); ++i) img.rgba[i * 4 + 3] = coverage[i];
  b.texture = Texture::FromPixels(std::move(img), FilterMode::Bilinear);
  b.texture->repeat = false;
  return b;
}

float Font::LineHeight(int pixelSize) {
  Baked& b = Bake(pixelSize);
  return (b.ascent - b.descent + b.lineGap) * b.scale;
}

float Font::Advance(std::string_view line, Baked& b) {
  float x = 0;
  // Widths add up in baked pixels and are scaled once at the end, without kerning, which matches
  // how Layout moves x.
  for (unsigned char c : line) x += b.chars[GlyphIndex(c)].xadvance;
  return x * b.scale;
}

std::vector<std::string> Font::Lines(std::string_view text, int pixelSize, float width, bool wrap) {
  Baked& b = Bake(pixelSize);
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The <= makes empty text yield one empty line, and text ending in a newline yield a last empty
  // line.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view para = text.substr(start, end - start);
    if (!wrap || width <= 0) {
      lines.emplace_back(para);
    } else {
      // Greedy: add words while they fit; a word wider than the box stands alone.
      std::string current;
      std::size_t i = 0;
      while (i <= para.size()) {
        std::size_t sp = para.find(' ', i);
        if (sp == std::string_view::npos) sp = para.size();
        std::string_view word = para.substr(i, sp - i);
        // Splitting at each single space keeps double spaces inside a line, as empty words. Spaces
        // at the start of a paragraph vanish, since an empty current takes the next word without
        // one.
        std::string candidate = current.empty() ? std::string(word) : current + " " + std::string(word);
        // With 20-pixel words, 5-pixel spaces and width 50, two words (45) fit and a third (70)
        // starts a new line. The empty test spares an overlong first word a blank line before it.
        if (!current.empty() && Advance(candidate, b) > width) {
          lines.push_back(current);
          current = std::string(word);
        } else {
          current = std::move(candidate);
        }
        i = sp + 1;
      }
      lines.push_back(current);
    }
    start = end + 1;
  }
  return lines;
}

vec2 Font::Measure(std::string_view text, int pixelSize) {
  Baked& b = Bake(pixelSize);
  float w = 0;
  // No wrapping, so only newlines break lines; empty text measures 0 wide and one line high.
  const auto lines = Lines(text, pixelSize, 0, false);
  for (const auto& l : lines) w = std::max(w, Advance(l, b));
  return {w, LineHeight(pixelSize) * static_cast<float>(lines.size())};
}

std::shared_ptr<Texture> Font::Atlas(int pixelSize) { return Bake(pixelSize).texture; }

std::vector<GlyphQuad> Font::Layout(std::string_view text, int pixelSize, const Rect& rect,
                                    TextAnchor alignment, bool wrap) {
  std::vector<GlyphQuad> out;
  // Refused here because Bake would silently raise it to 4.
  if (pixelSize <= 0) {
    Log::Error("[render] text size {} refused", pixelSize);
    return out;
  }
  Baked& b = Bake(pixelSize);
  const auto lines = Lines(text, pixelSize, rect.width, wrap);
  const float lineHeight = LineHeight(pixelSize);
  const float blockHeight = lineHeight * static_cast<float>(lines.size());
  const int a = static_cast<int>(alignment);
  // Needs TextAnchor to list its values row by row from the upper left: 5 gives column 2, row 1,
  // the middle right.
  const int column = a % 3, row = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
  // Top of the first line, in screen pixels (y up).
  float top = rect.y + rect.height;
  // With rect height 100 and block height 40 the top lies 70 above rect.y, leaving 30 on each
  // side.
  if (row == 1) top = rect.y + (rect.height + blockHeight) * 0.5f;
  if (row == 2) top = rect.y + blockHeight;
  const float inv = 1.0f / static_cast<float>(b.atlasSize);
  for (std::size_t li = 0; li < lines.size(); ++li) {
    const std::string& line = lines[li];
    const float w = Advance(line, b);
    float x = rect.x;
    if (column == 1) x = rect.x + (rect.width - w) * 0.5f;
    if (column == 2) x = rect.x + rect.width - w;
    x = std::round(x);
    // Line start and baseline sit on whole pixels; offsets and advances within the line stay
    // fractional.
    const float baseline = std::round(top - b.ascent * b.scale - lineHeight * static_cast<float>(li));
    for (unsigned char c : line) {
      const stbtt_bakedchar& g = b.chars[GlyphIndex(c)];
      const float gw = static_cast<float>(g.x1 - g.x0) * b.scale;
      const float gh = static_cast<float>(g.y1 - g.y0) * b.scale;
      // A space has no ink, so it makes no quad but still advances x.
      if (gw > 0 && gh > 0) {
        GlyphQuad q;
        // yoff is from the baseline down to the glyph's top (y down in the bake).
        const float gx = x + g.xoff * b.scale;
        // The quad's y is its bottom edge: yoff -20 and height 15 put it 5 above the baseline.
        const float gy = baseline - g.yoff * b.scale - gh;
        q.rect = {gx, gy, gw, gh};
        // Atlas rows count down while v counts up, so the glyph's lower edge y1 becomes uvMin: 64
        // in a 256 atlas gives 0.75.
        q.uvMin = {g.x0 * inv, 1.0f - g.y1 * inv};
        q.uvMax = {g.x1 * inv, 1.0f - g.y0 * inv};
        out.push_back(q);
      }
      x += g.xadvance * b.scale;
    }
  }
  return out;
}

}  // namespace Engine
