// Component switches and routine starts; the scene decides when hooks run.
#include "Engine/Core/Component.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"

namespace Engine {

// Ties a component to its object and scene. These methods reach both through gameObject_, which is
// null until GameObject::Attach sets it, so they must not be called from a component's
// constructor. Enable and resume requests go on to the scene only while the component is not
// destroyed.
Transform& Component::transform() const { return gameObject_->transform(); }
Scene& Component::scene() const { return gameObject_->scene(); }
const Time& Component::time() const { return gameObject_->scene().time(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!destroyed_) scene().ComponentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed_ && gameObject_->IsAlive() && gameObject_->activeInHierarchy();
}

void Component::ResumeLateUpdates() {
  if (!destroyed_) scene().ResumeLateUpdates(*this);
}

void Component::ResumeUpdates() {
  if (!destroyed_) scene().ResumeUpdates(*this);
}

bool Component::IsAlive() const { return !destroyed_ && gameObject_->IsAlive(); }

RoutineHandle Component::StartRoutine(Routine routine) {
  if (!IsAlive() || !gameObject_->activeInHierarchy()) {
    Log::Warning("[core] routine not started: '{}' is inactive or destroyed", gameObject_->name());
    return {};
  }
  return RoutineHandle(scene().routines().Start(*this, std::move(routine)));
}

void Component::StopAllRoutines() { scene().routines().StopAllOf(*this); }

// Two flags work together: the object's lets NotifyTransformChanged return at once when nobody
// listens, and the component's picks who is called.
void Component::ListenToTransform() {
  if (listensToTransform_) return;
  listensToTransform_ = true;
  gameObject_->hasTransformListeners_ = true;
}

}  // namespace Engine
