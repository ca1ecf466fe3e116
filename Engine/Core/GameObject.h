// A scene object: name, tag, layer, active flag, a transform, and the components
// it owns. Created and destroyed only through its Scene, which owns it.
#pragma once

#include "Engine/Core/Ref.h"
#include "Engine/Core/SharedName.h"
#include "Engine/Core/SmallPool.h"
#include "Engine/Core/Transform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace Engine {

class Component;
class PhysicsWorld;
class Scene;

// The one stored copy of a tag, kept for the rest of the run (tags are a small
// fixed set in practice; every object holds a pointer rather than a copy).
const std::string* InternTag(const std::string& tag);

// Which of the hooks whose default does nothing a component's class declares
// (found when the component is added).
struct DeclaredHooks {
  bool start = true;
  bool focus = false;
  bool update = true;
  bool lateUpdate = true;
};

class GameObject : public Referable {
 public:
  GameObject(Scene& scene, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  Scene& scene() const { return *scene_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  const std::string& name() const { return name_.str(); }
  void SetName(const std::string& name) { name_ = SharedName(name); }
  const std::string& tag() const { return *tag_; }
  void SetTag(const std::string& tag);
  bool CompareTag(const std::string& tag) const { return *tag_ == tag; }
  int layer() const { return layer_; }
  void SetLayer(int layer);

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  // Not destroyed (destruction takes effect at the end of the frame it was asked in).
  bool IsAlive() const { return !destroyed_; }
  Ref<GameObject> Self() const { return Ref<GameObject>(const_cast<GameObject*>(this), lifeline()); }
  void DontDestroyOnLoad() { survivesSceneChange_ = true; }
  bool survivesSceneChange() const { return survivesSceneChange_; }

  template <class T>
  Ref<T> AddComponent();
  // AddComponent for a maker that keeps no handle to the new component: no
  // lifeline is made for it (8 bytes for as long as it lives) until somebody
  // asks for a handle. The reference is good until it is destroyed.
  template <class T>
  T& AddComponentUnheld();
  template <class T>
  Ref<T> GetComponent() const;
  // GetComponent's target without making a handle to it (null for none): for
  // searches that look at many objects and keep few. Good until it is destroyed.
  template <class T>
  T* FindComponent() const;
  template <class T>
  std::vector<Ref<T>> GetComponents() const;
  template <class T>
  Ref<T> GetComponentInChildren() const;
  template <class T>
  Ref<T> GetComponentInParent() const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Bumped whenever the object stops being active in the hierarchy; routines
  // started before that end.
  unsigned activationEpoch() const { return activationEpoch_; }

  // Engine internals (Transform, Scene).
  void NotifyTransformChanged(const Component* source);
  void ParentChanged();

 private:
  friend class Scene;
  friend class Component;
  friend class PhysicsWorld;

  Component& Attach(std::unique_ptr<Component> c, DeclaredHooks hooks);
  // Which of the hooks with an empty default T, or a class between it and
  // Component, declares: Start (a class with none of Start, Update and
  // LateUpdate is not queued for the start pass), OnApplicationFocus (only
  // these are told), Update and LateUpdate (only these are listed for
  // per-frame calls).
  template <class T>
  static constexpr DeclaredHooks HooksOf() {
    return {
        .start = !requires { requires std::is_same_v<decltype(&T::Start), void (Component::*)()>; },
        .focus = !requires { requires std::is_same_v<decltype(&T::OnApplicationFocus), void (Component::*)(bool)>; },
        .update = !requires { requires std::is_same_v<decltype(&T::Update), void (Component::*)()>; },
        .lateUpdate = !requires { requires std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>; }};
  }
  void RefreshActive(bool parentActive);
  static bool IsRemoved(const Component& c);
  // The component as a T, or null: dynamic_cast's answer. A final class is
  // matched by its exact type, without walking each component's class tree.
  // (Base is Component; a template parameter so that typeid waits for it to be complete.)
  template <class T, class Base>
  static T* As(Base* c) {
    if constexpr (std::is_final_v<T>)
      return typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
    else
      return dynamic_cast<T*>(c);
  }
  template <class T>
  Ref<T> RefTo(Component* c) const;

  // Flags and counts first: they fill the word the handle record leaves over.
  bool activeSelf_ : 1 = true;
  bool activeInHierarchy_ : 1 = true;
  bool destroyed_ : 1 = false;
  bool destroyQueued_ : 1 = false;
  bool survivesSceneChange_ : 1 = false;
  // Some component of it asked for OnTransformChanged (see ListenToTransform).
  bool hasTransformListeners_ : 1 = false;
  // How many of its components the physics world has marked as its own (a
  // collider or a body; see Component): a scan for them that has met this many
  // can stop. 255: too many to count.
  std::uint8_t physicsParts_ = 0;
  std::uint8_t layer_ = 0;  // 0 to 31
  unsigned activationEpoch_ = 0;
  // Places in the scene's object list and tag list (32 bits: they share a word).
  std::uint32_t sceneIndex_ = 0;
  std::uint32_t tagIndex_ = 0;
  Scene* scene_;
  // Held once for every object of the same name (see SharedName).
  SharedName name_;
  // Tags are few and shared by many objects: each is held once (see InternTag).
  const std::string* tag_;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
Ref<T> GameObject::RefTo(Component* c) const {
  T* t = static_cast<T*>(c);
  return Ref<T>(t, t->lifeline());
}

template <class T>
Ref<T> GameObject::AddComponent() {
  return RefTo<T>(&AddComponentUnheld<T>());
}

template <class T>
T& GameObject::AddComponentUnheld() {
  // In slabs of its own class (see SmallPool.h).
  return static_cast<T&>(Attach(std::unique_ptr<Component>(NewPooled<T>()), HooksOf<T>()));
}

template <class T>
Ref<T> GameObject::GetComponent() const {
  for (auto& c : components_)
    if (auto* t = As<T>(c.get()); t && !IsRemoved(*c)) return RefTo<T>(t);
  return nullptr;
}

template <class T>
T* GameObject::FindComponent() const {
  for (auto& c : components_)
    if (auto* t = As<T>(c.get()); t && !IsRemoved(*c)) return t;
  return nullptr;
}

template <class T>
std::vector<Ref<T>> GameObject::GetComponents() const {
  std::vector<Ref<T>> out;
  for (auto& c : components_)
    if (auto* t = As<T>(c.get()); t && !IsRemoved(*c)) out.push_back(RefTo<T>(t));
  return out;
}

template <class T>
Ref<T> GameObject::GetComponentInChildren() const {
  if (auto r = GetComponent<T>()) return r;
  for (Transform* child : transform_.children())
    if (auto r = child->gameObject().GetComponentInChildren<T>()) return r;
  return nullptr;
}

template <class T>
Ref<T> GameObject::GetComponentInParent() const {
  for (const Transform* t = &transform_; t != nullptr; t = t->parent())
    if (auto r = t->gameObject().GetComponent<T>()) return r;
  return nullptr;
}

}  // namespace Engine
