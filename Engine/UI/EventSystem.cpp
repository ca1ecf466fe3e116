// Pointer hits over the canvases of a scene, and pointer events: a press goes
// to the first object up from the element hit that handles it, and the release
// goes back to that object.
#include "Engine/UI/EventSystem.h"

#include "Engine/Core/Component.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/Input/Input.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/CanvasList.h"
#include "Engine/UI/Graphic.h"

#include <algorithm>

namespace Engine {

namespace {

// Active, enabled components of `o` implementing H (kept alive while called).
template <class H>
std::vector<Ref<Component>> Handlers(GameObject& o) {
  std::vector<Ref<Component>> out;
  for (auto& c : o.components())
    if (dynamic_cast<H*>(c.get()) != nullptr && c->isActiveAndEnabled())
      out.push_back(c->Self<Component>());
  return out;
}

// The first object at or above `o` with an active handler of type H.
template <class H>
GameObject* HandlerUp(GameObject* o) {
  for (; o != nullptr; o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr)
    if (!Handlers<H>(*o).empty()) return o;
  return nullptr;
}

template <class H, class F>
void Send(GameObject& o, F&& call) {
  for (auto& c : Handlers<H>(o))
    if (c && c->isActiveAndEnabled()) call(*dynamic_cast<H*>(c.Get()));
}

// Pre-order walk: an element hit later lies above one hit earlier.
void Collect(GameObject& o, vec2 p, std::vector<Ref<GameObject>>& hits) {
  if (!o.activeInHierarchy()) return;
  if (auto nested = o.GetComponent<Canvas>(); nested && !nested->enabled()) return;
  for (auto& c : o.components()) {
    auto* g = dynamic_cast<Graphic*>(c.get());
    if (g != nullptr && g->raycastTarget && g->isActiveAndEnabled() && g->ContainsScreenPoint(p)) {
      hits.push_back(o.Self());
      break;
    }
  }
  const std::vector<Transform*> children = o.transform().children();
  for (Transform* child : children) Collect(child->gameObject(), p, hits);
}

}  // namespace

std::vector<Ref<GameObject>> EventSystem::RaycastAll(vec2 screenPoint) const {
  std::vector<Ref<GameObject>> hits;
  for (Canvas* c : scene_->canvases().RootCanvases()) Collect(c->gameObject(), screenPoint, hits);
  std::reverse(hits.begin(), hits.end());
  return hits;
}

Ref<GameObject> EventSystem::Raycast(vec2 screenPoint) const {
  auto hits = RaycastAll(screenPoint);
  return hits.empty() ? Ref<GameObject>() : hits.front();
}

bool EventSystem::IsPointerOverGameObject(int fingerId) const {
  const Input& in = scene_->input();
  if (fingerId == kMousePointerId) return static_cast<bool>(Raycast(in.mousePosition()));
  const Touch* t = in.FindTouch(fingerId);
  return t != nullptr && static_cast<bool>(Raycast(t->position));
}

Ref<GameObject> EventSystem::pressedObject(int pointerId) const {
  auto it = pressed_.find(pointerId);
  return it == pressed_.end() ? Ref<GameObject>() : it->second.data.pointerPress;
}

void EventSystem::Process() {
  const Input& in = scene_->input();
  if (in.touchCount() > 0) {
    const std::vector<Touch> touches = in.touches();  // handlers may read input meanwhile
    for (const Touch& t : touches) {
      if (t.phase == TouchPhase::Began) Press(t.fingerId, t.position);
      else if (t.phase == TouchPhase::Ended) Release(t.fingerId, t.position, true);
      else if (t.phase == TouchPhase::Canceled) Release(t.fingerId, t.position, false);
    }
    return;
  }
  if (in.GetMouseButtonDown(0)) Press(kMousePointerId, in.mousePosition());
  if (in.GetMouseButtonUp(0)) Release(kMousePointerId, in.mousePosition(), true);
}

void EventSystem::Press(int pointerId, vec2 position) {
  PointerEventData data;
  data.pointerId = pointerId;
  data.position = data.pressPosition = position;
  data.pointerCurrentRaycast = Raycast(position);
  data.rawPointerPress = data.pointerCurrentRaycast;
  GameObject* hit = data.rawPointerPress ? data.rawPointerPress.Get() : nullptr;
  GameObject* target = HandlerUp<IPointerDownHandler>(hit);
  if (target == nullptr) target = HandlerUp<IPointerClickHandler>(hit);
  if (target == nullptr) target = HandlerUp<IPointerUpHandler>(hit);
  if (target != nullptr) data.pointerPress = target->Self();
  pressed_[pointerId] = {data};
  if (target != nullptr)
    Send<IPointerDownHandler>(*target, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
}

void EventSystem::Release(int pointerId, vec2 position, bool ended) {
  auto it = pressed_.find(pointerId);
  if (it == pressed_.end()) return;
  PointerEventData data = it->second.data;
  pressed_.erase(it);
  data.position = position;
  data.pointerCurrentRaycast = Raycast(position);
  if (!data.pointerPress) return;  // pressed on nothing, or the control is gone
  GameObject& target = *data.pointerPress;
  Send<IPointerUpHandler>(target, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
  // A click needs the pointer lifted over the same control; a cancelled touch never clicks.
  if (!ended || !data.pointerPress) return;
  GameObject* over =
      data.pointerCurrentRaycast ? data.pointerCurrentRaycast.Get() : nullptr;
  if (HandlerUp<IPointerClickHandler>(over) == &target)
    Send<IPointerClickHandler>(target, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
}

}  // namespace Engine
