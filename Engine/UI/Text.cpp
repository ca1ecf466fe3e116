// Text layout within the label's screen rectangle.
#include "Engine/UI/Text.h"

#include "Engine/UI/RectTransform.h"

namespace Engine {

std::shared_ptr<Font> Text::usedFont() const { return font ? font : Font::Default(); }

std::vector<GlyphQuad> Text::Layout() const {
  auto f = usedFont();
  auto rt = rectTransform();
  if (!f || !rt || text.empty()) return {};
  return f->Layout(text, fontSize, rt->screenRect(), alignment, wrap);
}

}  // namespace Engine
