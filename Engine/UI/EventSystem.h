// EventSystem: which user-interface element is under a pointer, and delivery of
// pointer down / up / click to controls, from the scene's Input each frame.
// Every scene with services has one (Scene::events); its frame calls Process
// right after the input snapshot.
#pragma once

#include "Engine/Core/Ref.h"
#include "Engine/Math/Math.h"
#include "Engine/UI/PointerEvents.h"

#include <map>
#include <vector>

namespace Engine {

class GameObject;
class Scene;

class EventSystem {
 public:
  static constexpr int kMousePointerId = -1;

  explicit EventSystem(Scene& scene) : scene_(&scene) {}
  EventSystem(const EventSystem&) = delete;
  EventSystem& operator=(const EventSystem&) = delete;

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
  void Press(int pointerId, vec2 position);
  void Release(int pointerId, vec2 position, bool ended);

  Scene* scene_;
  struct Pressed {
    PointerEventData data;
  };
  std::map<int, Pressed> pressed_;
};

}  // namespace Engine
