// The canvases of a scene in stacking order, and their images and text as
// overlay quads: pre-order, so parents draw before children and earlier
// siblings before later ones (the event system treats later as on top).
#include "Engine/UI/CanvasList.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/Render/Texture.h"
#include "Engine/Render/TextureTable.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"

#include <algorithm>

namespace Engine {

// Picks and sorts the root canvases afresh on each call, then walks each root's object tree and
// hands the sink one quad per image or glyph. Draw emits an object's own graphics before it calls
// itself for the children, so the order of the Quad calls is the stacking order. The sorting needs
// each canvas's order_, which Canvas sets in Awake.
std::vector<Canvas*> CanvasList::RootCanvases() const {
  std::vector<Canvas*> out;
  for (Canvas* c : enabled.members())
    if (c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
  // Canvases with sortingOrder 5, 0, 0 and order_ 1, 3, 2 come out as the third, the second, then
  // the first.
  std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
    return a->sortingOrder != b->sortingOrder ? a->sortingOrder < b->sortingOrder
                                              : a->order_ < b->order_;
  });
  return out;
}

void CanvasList::DrawOverlay(OverlaySink& out) {
  for (Canvas* c : RootCanvases()) Draw(c->gameObject(), out);
}

void CanvasList::Draw(GameObject& o, OverlaySink& out) {
  if (!o.activeInHierarchy()) return;
  // A disabled nested canvas hides its whole subtree, not only the graphics on its own object.
  if (auto nested = o.GetComponent<Canvas>(); nested && !nested->enabled()) return;
  for (auto& c : o.components()) {
    auto* g = dynamic_cast<Graphic*>(c.get());
    if (g == nullptr || !g->isActiveAndEnabled()) continue;
    auto rt = g->rectTransform();
    if (!rt) continue;
    if (auto* text = dynamic_cast<Text*>(g)) {
      auto font = text->usedFont();
      if (!font || text->text.empty()) continue;
      // Held in a local so that the pointer given to Quad stays valid for all glyphs of this text.
      auto atlas = font->Atlas(text->pixelSize());
      // Glyph rectangles go out just as Layout returns them; only images get their corners from
      // the RectTransform here.
      for (const GlyphQuad& q : text->Layout()) {
        const vec2 corners[4] = {{q.rect.x, q.rect.y},
                                 {q.rect.x, q.rect.y + q.rect.height},
                                 {q.rect.x + q.rect.width, q.rect.y + q.rect.height},
                                 {q.rect.x + q.rect.width, q.rect.y}};
        out.Quad(atlas.get(), corners, q.uvMin, q.uvMax, text->color);
      }
    } else if (auto* image = dynamic_cast<Image*>(g)) {
      // The white texture serves images without a sprite and those whose sprite is not found, so a
      // quad in the image's colour is drawn either way.
      const Texture* tex = Texture::White().get();
      if (!image->sprite.empty()) {
        if (auto found = scene_.textures().Find(image->sprite)) {
          tex = found.get();
        } else if (missingSprites_.insert(image->sprite).second) {
          Log::Warning("[render] sprite '{}' not found; '{}' draws its colour only", image->sprite,
                       o.name());
        }
      }
      vec3 world[4];
      rt->GetWorldCorners(world);
      const vec2 corners[4] = {vec2(world[0]), vec2(world[1]), vec2(world[2]), vec2(world[3])};
      out.Quad(tex, corners, vec2(0.0f), vec2(1.0f), image->color);
    }
  }
  // Walks a copy of the child list, so the loop's iterators do not depend on the transform's own
  // list staying unchanged.
  const std::vector<Transform*> children = o.transform().children();
  for (Transform* child : children) Draw(child->gameObject(), out);
}

}  // namespace Engine
