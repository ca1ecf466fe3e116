// Font: a TrueType face baked by stb_truetype into glyph atlases (one per pixel
// size), and text layout into glyph quads in screen pixels.
#pragma once

#include "Engine/Math/Math.h"
#include "Engine/Math/Rect.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class Texture;

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

struct GlyphQuad {
  Rect rect;     // screen pixels, origin bottom-left
  vec2 uvMin;    // atlas coordinates, v up
  vec2 uvMax;
};

class Font {
 public:
  // DejaVu Sans from fonts-dejavu-core; null (logged once) when it is missing.
  static std::shared_ptr<Font> Default();
  // A font file; null with a log line when it cannot be read.
  static std::shared_ptr<Font> Load(const std::string& path);

  ~Font();

  // Distance between baselines at a pixel size.
  float LineHeight(int pixelSize);
  // Width of the widest line and height of all lines.
  vec2 Measure(std::string_view text, int pixelSize);
  // Quads for `text` inside `rect`, lines split at '\n' and, with `wrap`, at
  // spaces to fit the width. Characters outside printable ASCII show as '?'.
  std::vector<GlyphQuad> Layout(std::string_view text, int pixelSize, const Rect& rect,
                                TextAnchor alignment, bool wrap = true);
  // The atlas holding the glyphs of a pixel size (white, coverage in alpha).
  std::shared_ptr<Texture> Atlas(int pixelSize);

  struct Baked;

 private:
  Font() = default;
  Baked& Bake(int pixelSize);
  std::vector<std::string> Lines(std::string_view text, int pixelSize, float width, bool wrap);
  float Advance(std::string_view line, Baked& b);

  std::vector<unsigned char> file_;
  std::map<int, std::unique_ptr<Baked>> baked_;
  std::string path_;
};

}  // namespace Engine
