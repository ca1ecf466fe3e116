// The on-screen part builders.
#include "Scenes/HudParts.h"

#include "Engine/UI/KeyBinding.h"
#include "Engine/UI/Text.h"
#include "Scripts/UI/ButtonScale.h"

namespace Quarrystead::Scenes {

using Engine::vec2;

Engine::Ref<Engine::Canvas> HudCanvas(Engine::Scene& scene, const std::string& name, int sortingOrder) {
  auto canvas = scene.CreateGameObject(name)->AddComponent<Engine::Canvas>();
  canvas->referenceResolution = kHudReference;
  canvas->sortingOrder = sortingOrder;
  return canvas;
}

// The one anchor is passed as minimum, maximum and pivot, so the rectangle never stretches with
// its parent and `size` is its real size. With anchor (1, 0) and position (-40, 256), its own
// lower right corner sits 40 left of and 256 above the parent's lower right corner.
Engine::Ref<Engine::RectTransform> HudRect(Engine::Scene& scene, const std::string& name,
                                           Engine::RectTransform* parent, vec2 anchor, vec2 size,
                                           vec2 position) {
  auto rt = Engine::RectTransform::Create(scene, name, parent);
  rt->Set(anchor, anchor, anchor, size, position);
  return rt;
}

Engine::Ref<Engine::Image> HudPicture(Engine::RectTransform& rect, Engine::vec4 color, bool hits) {
  auto image = rect.gameObject().AddComponent<Engine::Image>();
  image->color = color;
  image->raycastTarget = hits;
  return image;
}

Engine::Ref<Engine::Text> HudCaption(Engine::Scene& scene, Engine::RectTransform* parent, const std::string& text, int size) {
  // The label is named after its parent, so "ShootButton" gets "ShootButtonLabel". Parents that
  // share a name give labels that share one too, so a label is better kept by its handle than
  // looked up.
  auto rt = Engine::RectTransform::Create(scene, parent->gameObject().name() + "Label", parent);
  // Anchors from 0 to 1 with no extra size make the label follow the parent's rectangle when that
  // changes.
  rt->Set(vec2(0), vec2(1), vec2(0.5f), vec2(0));
  auto t = rt->gameObject().AddComponent<Engine::Text>();
  t->text = text;
  t->fontSize = size;
  t->alignment = Engine::TextAnchor::MiddleCenter;
  t->color = {1, 1, 1, 0.95f};
  // The label covers its whole parent, so it must let the pointer through to the picture that
  // takes the press.
  t->raycastTarget = false;
  return t;
}

Engine::Ref<Engine::Button> HudButton(Engine::Scene& scene, const std::string& name, Engine::RectTransform* parent,
                                      vec2 anchor, vec2 size, vec2 position, const std::string& caption, int fontSize,
                                      Engine::vec4 color) {
  auto rt = HudRect(scene, name, parent, anchor, size, position);
  auto button = rt->gameObject().AddComponent<Engine::Button>();
  // The picture keeps its default of taking hits, so the graphic that is tinted is also the area
  // that can be pressed.
  button->targetGraphic = HudPicture(*rt, color);
  rt->gameObject().AddComponent<UI::ButtonScale>();
  HudCaption(scene, rt.Get(), caption, fontSize);
  return button;
}

void HudKey(Engine::GameObject& control, Engine::KeyCode key, bool withControl) {
  auto b = control.AddComponent<Engine::KeyBinding>();
  b->key = key;
  b->withControl = withControl;
}

}  // namespace Quarrystead::Scenes
