// Base of every component: a piece of behaviour attached to one scene object.
// The scene calls the lifecycle hooks in the frame order that Scene::Frame lays out.
#pragma once

#include "Engine/Core/Ref.h"
#include "Engine/Core/Routine.h"
#include "Engine/Core/SmallPool.h"

namespace Engine {

class GameObject;
class Scene;
class Transform;
struct Time;
struct Collision;

class Component : public Referable, public Pooled {
 public:
  Component() = default;
  virtual ~Component() = default;

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;
  Scene& scene() const;
  const Time& time() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, and its object active in the hierarchy.
  bool isActiveAndEnabled() const;
  // Neither this component nor its object has been destroyed.
  bool IsAlive() const;
  // Its Start has run (or its class has none to run).
  bool hasStarted() const { return started_; }

  // A handle to this component.
  template <class T = Component>
  Ref<T> Self() const;
  template <class T>
  Ref<T> GetComponent() const;

  // Starts a routine owned by this component's object.
  RoutineHandle StartRoutine(Routine routine);
  void StopAllRoutines();

 protected:
  friend class Scene;
  friend class GameObject;
  friend class PhysicsWorld;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  // The default hooks tell the scene they are empty, so it stops calling them
  // (and, for the rest of the class, never lists them).
  virtual void Update() { hasNoUpdate_ = emptyUpdate_ = true; }
  virtual void LateUpdate() { hasNoLateUpdate_ = emptyLateUpdate_ = true; }
  virtual void OnDestroy() {}
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnApplicationFocus(bool hasFocus) {}
  // The object or an ancestor moved; only for components that asked for it.
  virtual void OnTransformChanged() {}
  // The object's layer changed (colliders refilter).
  virtual void OnLayerChanged() {}

  // Asks for OnTransformChanged calls (colliders, audio sources).
  void ListenToTransform();
  // Update calls stop (from the end of this frame's pass) and start again: for
  // a component whose Update has nothing to do for a while. A resumed component
  // is updated after those that never paused. Paused in its constructor, a
  // component is not updated at all until it resumes.
  void PauseUpdates() { hasNoUpdate_ = true; }
  void ResumeUpdates();
  // The same for LateUpdate.
  void PauseLateUpdates() { hasNoLateUpdate_ = true; }
  void ResumeLateUpdates();

 private:
  GameObject* gameObject_ = nullptr;
  // One bit each and last, so a component class's own small fields (flags,
  // counts, floats) fill the rest of their word.
  bool enabled_ : 1 = true;
  bool awoken_ : 1 = false;
  bool enableCalled_ : 1 = false;  // OnEnable ran and OnDisable has not
  bool started_ : 1 = false;
  bool startQueued_ : 1 = false;
  bool destroyed_ : 1 = false;
  bool destroyQueued_ : 1 = false;
  bool listensToTransform_ : 1 = false;
  bool hasNoUpdate_ : 1 = false;
  bool inUpdateList_ : 1 = true;  // in the scene's list of components to update
  bool hasNoLateUpdate_ : 1 = false;
  bool inLateUpdateList_ : 1 = true;  // in the scene's list of components to late-update
  bool emptyUpdate_ : 1 = false;      // the default Update ran (its class has none)
  bool emptyLateUpdate_ : 1 = false;  // likewise LateUpdate
  // Set by the physics world on the colliders and bodies it holds, which it
  // then finds among an object's components without a cast.
  bool physicsCollider_ : 1 = false;
  bool physicsBody_ : 1 = false;
};

}  // namespace Engine

#include "Engine/Core/GameObject.h"

namespace Engine {

template <class T>
Ref<T> Component::Self() const {
  return Ref<T>(const_cast<T*>(static_cast<const T*>(this)), lifeline());
}

template <class T>
Ref<T> Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}

}  // namespace Engine
