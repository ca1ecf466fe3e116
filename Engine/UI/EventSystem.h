// EventSystem: which user-interface element is under a pointer, and delivery of
// pointer down / up / click to controls, from the scene's Input each frame.
#pragma once

#include "Engine/Core/Ref.h"
#include "Engine/Math/Math.h"
#include "Engine/UI/PointerEvents.h"

#include <map>
#include <memory>
#include <vector>

namespace Engine {

class GameObject;
class Scene;

class EventSystem {
 public:
  static constexpr int kMousePointerId = -1;

  explicit EventSystem(Scene& scene);
  ~EventSystem();
  EventSystem(const EventSystem&) = delete;
  EventSystem& operator=(const EventSystem&) = delete;

  // Makes this the event system of its scene (EventSystem::Of finds it) and
  // runs Process at the start of each frame, after the hooks already set: attach
  // the Input first so the events read this frame's snapshot.
  void Attach();
  // The scene's event system; with none, returns an empty one (nothing is over
  // it) and logs (once, until an event system is next attached or destroyed).
  static EventSystem& Of(const Scene& scene);
  static EventSystem* Find(const Scene& scene);

  // Delivers this frame's presses and releases. Touches drive pointers while
  // any are on the screen; otherwise the left mouse button does.
  void Process();

  // Whether the touch of `fingerId` is over an element that takes pointer hits;
  // false when no such finger is down.
  bool IsPointerOverGameObject(int fingerId) const;
  // The same for the mouse pointer.
  bool IsPointerOverGameObject() const { return IsPointerOverGameObject(kMousePointerId); }

  // Elements under a screen point, topmost first: later canvases (by sorting
  // order, then creation) above earlier ones, children above parents, later
  // siblings above earlier ones. Only active, enabled raycast targets count.
  std::vector<Ref<GameObject>> RaycastAll(vec2 screenPoint) const;
  Ref<GameObject> Raycast(vec2 screenPoint) const;

  // The object a pointer's press went to, while the pointer is down.
  Ref<GameObject> pressedObject(int pointerId) const;

 private:
  EventSystem() = default;
  void Press(int pointerId, vec2 position);
  void Release(int pointerId, vec2 position, bool ended);

  Scene* scene_ = nullptr;
  struct Pressed {
    PointerEventData data;
  };
  std::map<int, Pressed> pressed_;
  std::shared_ptr<EventSystem*> alive_;
  bool attached_ = false;
};

}  // namespace Engine
