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
#include "Engine/UI/Graphic.h"

#include <algorithm>
#include <unordered_map>

namespace Engine {

namespace {

std::unordered_map<const Scene*, EventSystem*>& Registry() {
  static std::unordered_map<const Scene*, EventSystem*> r;
  return r;
}
// A missing event system is reported once, until one is attached or goes away.
bool gMissReported = false;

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

EventSystem::EventSystem(Scene& scene) : scene_(&scene) {}

EventSystem::~EventSystem() {
  if (attached_) {
    auto& r = Registry();
    if (auto it = r.find(scene_); it != r.end() && it->second == this) r.erase(it);
    gMissReported = false;
  }
  if (alive_) *alive_ = nullptr;
}

void EventSystem::Attach() {
  if (scene_ == nullptr || attached_) return;
  attached_ = true;
  Registry()[scene_] = this;
  gMissReported = false;
  alive_ = std::make_shared<EventSystem*>(this);
  std::weak_ptr<EventSystem*> weak = alive_;
  auto previous = scene_->onBeginFrame;
  scene_->onBeginFrame = [previous, weak] {
    if (previous) previous();
    if (auto p = weak.lock(); p && *p) (*p)->Process();
  };
}

EventSystem* EventSystem::Find(const Scene& scene) {
  auto& r = Registry();
  auto it = r.find(&scene);
  return it == r.end() ? nullptr : it->second;
}

EventSystem& EventSystem::Of(const Scene& scene) {
  if (EventSystem* e = Find(scene)) return *e;
  if (!gMissReported) Log::Error("[ui] no event system attached to this scene");
  gMissReported = true;
  static EventSystem empty;
  return empty;
}

std::vector<Ref<GameObject>> EventSystem::RaycastAll(vec2 screenPoint) const {
  std::vector<Ref<GameObject>> hits;
  if (scene_ == nullptr) return hits;
  for (Canvas* c : Canvas::RootCanvases(*scene_)) Collect(c->gameObject(), screenPoint, hits);
  std::reverse(hits.begin(), hits.end());
  return hits;
}

Ref<GameObject> EventSystem::Raycast(vec2 screenPoint) const {
  auto hits = RaycastAll(screenPoint);
  return hits.empty() ? Ref<GameObject>() : hits.front();
}

bool EventSystem::IsPointerOverGameObject(int fingerId) const {
  if (scene_ == nullptr) return false;
  const Input* in = Input::Find(*scene_);
  if (in == nullptr) return false;
  if (fingerId == kMousePointerId) return static_cast<bool>(Raycast(in->mousePosition()));
  const Touch* t = in->FindTouch(fingerId);
  return t != nullptr && static_cast<bool>(Raycast(t->position));
}

Ref<GameObject> EventSystem::pressedObject(int pointerId) const {
  auto it = pressed_.find(pointerId);
  return it == pressed_.end() ? Ref<GameObject>() : it->second.data.pointerPress;
}

void EventSystem::Process() {
  if (scene_ == nullptr) return;
  const Input* in = Input::Find(*scene_);
  if (in == nullptr) return;
  if (in->touchCount() > 0) {
    const std::vector<Touch> touches = in->touches();  // handlers may read input meanwhile
    for (const Touch& t : touches) {
      if (t.phase == TouchPhase::Began) Press(t.fingerId, t.position);
      else if (t.phase == TouchPhase::Ended) Release(t.fingerId, t.position, true);
      else if (t.phase == TouchPhase::Canceled) Release(t.fingerId, t.position, false);
    }
    return;
  }
  if (in->GetMouseButtonDown(0)) Press(kMousePointerId, in->mousePosition());
  if (in->GetMouseButtonUp(0)) Release(kMousePointerId, in->mousePosition(), true);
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
