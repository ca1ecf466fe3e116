// Text: a label drawn in its rectangle with a font size, colour and alignment.
#pragma once

#include "Engine/Render/Font.h"
#include "Engine/UI/Graphic.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine {

class Text : public Graphic {
 public:
  std::string text;
  // Height of a line in canvas units (screen pixels on an unscaled canvas).
  int fontSize = 14;
  TextAnchor alignment = TextAnchor::UpperLeft;
  // Breaks lines at spaces to fit the rectangle's width.
  bool wrap = true;
  // Null: the default font.
  std::shared_ptr<Font> font;

  // The glyphs in screen pixels, placed in the rectangle (its rotation is not applied).
  std::vector<GlyphQuad> Layout() const;
  // The line height in screen pixels: fontSize times the canvas's scale.
  int pixelSize() const;
  // The font actually used (the default when none is set); null when none loads.
  std::shared_ptr<Font> usedFont() const;
};

}  // namespace Engine
