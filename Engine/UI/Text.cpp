// Text layout within the label's screen rectangle.
#include "Engine/UI/Text.h"

#include "Engine/Core/GameObject.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace Engine {

// Turns a label into glyph quads: the font and the canvas-scaled pixel size are resolved anew on
// each call, then handed to the font with the screen rectangle.
std::shared_ptr<Font> Text::usedFont() const { return font ? font : Font::Default(); }

int Text::pixelSize() const {
  float scale = 1.0f;
  for (const Transform* t = &transform(); t != nullptr; t = t->parent())
    if (auto c = t->gameObject().GetComponent<Canvas>(); c && c->isRootCanvas()) {
      scale = c->scaleFactor();
      break;
    }
  // Font size 14 at scale 1.5 gives 21 pixels; the floor of 1 covers tiny scales.
  return std::max(1, static_cast<int>(std::lround(static_cast<float>(fontSize) * scale)));
}

std::vector<GlyphQuad> Text::Layout() const {
  auto f = usedFont();
  auto rt = rectTransform();
  if (!f || !rt || text.empty()) return {};
  return f->Layout(text, pixelSize(), rt->screenRect(), alignment, wrap);
}

}  // namespace Engine
