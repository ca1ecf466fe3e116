// The frame loop and the life of scene objects: creation with deferred wake-up
// while a template builds, activation, queued destruction and scene changes.
#include "Engine/Core/Scene.h"

#include "Engine/Core/Component.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/VectorSlack.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace Engine {

Scene::Scene(SceneServicesMaker makeServices) : routines_(time_) {
  if (makeServices != nullptr) services_ = makeServices(*this);
}

// A programming error, not bad data: said on standard error whatever the log
// level, then stopped, rather than left to crash later.
void Scene::NoService(const char* what) {
  std::fprintf(stderr, "[core] this scene has no %s: make it with Engine::StandardServices\n", what);
  std::fflush(stderr);
  std::abort();
}

Scene::~Scene() {
  routines_.StopAll();
  // Every handle tests false before anything is freed, so no destructor reads
  // an object that is half gone.
  EndEveryLife();
  if (services_) services_->ObjectsEnding();
  dying_.clear();
  objects_.clear();
  while (!extensions_.empty()) extensions_.pop_back();
  // The services go after the objects, whose components leave them as they go.
  services_.reset();
}

void Scene::EndEveryLife() {
  for (auto* list : {&objects_, &dying_})
    for (auto& o : *list) {
      o->destroyed_ = true;
      o->EndLife();
      for (auto& c : o->components_) {
        c->destroyed_ = true;
        c->EndLife();
      }
    }
}

// ---------------------------------------------------------------- objects

Ref<GameObject> Scene::NewObject(const std::string& name) {
  auto owned = std::make_unique<GameObject>(*this, name);
  GameObject* o = owned.get();
  o->sceneIndex_ = static_cast<std::uint32_t>(objects_.size());
  objects_.push_back(std::move(owned));
  auto& list = byTag_[*o->tag_];
  o->tagIndex_ = static_cast<std::uint32_t>(list.size());
  list.push_back(o);
  return o->Self();
}

Ref<GameObject> Scene::CreateGameObject(const std::string& name, Transform* parent) {
  auto o = NewObject(name);
  if (parent != nullptr) o->transform().SetParent(parent, false);
  return o;
}

Ref<GameObject> Scene::Build(const Template& t) {
  ++buildDepth_;
  auto o = NewObject(t.name);
  o->transform().SetLocalScale(t.scale);
  if (t.build) t.build(*o);
  return o;
}

// Components added while a template builds wake together once the tree is
// complete, so each sees its siblings and its final pose.
static void EndBuild(int& depth, std::vector<Component*>& deferred,
                     const std::function<void(Component&)>& wake) {
  if (--depth > 0) return;
  std::vector<Component*> list;
  list.swap(deferred);
  for (Component* c : list) wake(*c);
}

Ref<GameObject> Scene::Instantiate(const Template& t, vec3 position, quat rotation,
                                   Transform* parent) {
  auto o = Build(t);
  if (parent != nullptr) o->transform().SetParent(parent, false);
  o->transform().SetPositionAndRotation(position, rotation);
  EndBuild(buildDepth_, deferredWake_, [this](Component& c) { Wake(c); });
  return o;
}

Ref<GameObject> Scene::Instantiate(const Template& t, Transform* parent) {
  auto o = Build(t);
  if (parent != nullptr) o->transform().SetParent(parent, false);
  o->transform().SetLocalPosition(t.position);
  o->transform().SetLocalRotation(t.rotation);
  EndBuild(buildDepth_, deferredWake_, [this](Component& c) { Wake(c); });
  return o;
}

void Scene::Destroy(GameObject& o, float delay) {
  if (o.destroyed_) return;
  if (delay > 0.0f) {
    timedDestroys_.push_back({o.Self(), time_.time + delay});
    return;
  }
  if (o.destroyQueued_) return;
  o.destroyQueued_ = true;
  destroyQueue_.push_back(&o);
}

void Scene::Destroy(Component& c) {
  if (c.destroyed_ || c.destroyQueued_) return;
  c.destroyQueued_ = true;
  componentDestroyQueue_.push_back(&c);
}

std::vector<Ref<GameObject>> Scene::FindGameObjectsWithTag(const std::string& tag) const {
  std::vector<Ref<GameObject>> out;
  auto it = byTag_.find(tag);
  if (it == byTag_.end()) return out;
  out.reserve(it->second.size());
  for (GameObject* o : it->second)
    if (o->activeInHierarchy_) out.push_back(o->Self());
  return out;
}

Ref<GameObject> Scene::FindWithTag(const std::string& tag) const {
  auto it = byTag_.find(tag);
  if (it == byTag_.end()) return nullptr;
  for (GameObject* o : it->second)
    if (o->activeInHierarchy_) return o->Self();
  return nullptr;
}

Ref<GameObject> Scene::Find(const std::string& name) const {
  for (auto& o : objects_)
    if (o->name() == name && o->activeInHierarchy_) return o->Self();
  return nullptr;
}

void Scene::RemoveFromTagList(GameObject& o, const std::string& tag) {
  auto& list = byTag_[tag];
  GameObject* last = list.back();
  list[o.tagIndex_] = last;
  last->tagIndex_ = o.tagIndex_;
  list.pop_back();
}

void Scene::TagChanged(GameObject& o, const std::string& oldTag) {
  ++tagVersion_;
  RemoveFromTagList(o, oldTag);
  auto& to = byTag_[*o.tag_];
  o.tagIndex_ = static_cast<std::uint32_t>(to.size());
  to.push_back(&o);
}

void Scene::ResumeUpdates(Component& c) {
  c.hasNoUpdate_ = false;
  if (c.inUpdateList_ || c.destroyed_) return;
  c.inUpdateList_ = true;
  updaters_.push_back(&c);
}

void Scene::ResumeLateUpdates(Component& c) {
  c.hasNoLateUpdate_ = false;
  if (c.inLateUpdateList_ || c.destroyed_) return;
  c.inLateUpdateList_ = true;
  lateUpdaters_.push_back(&c);
}

void Scene::LoadScene(std::function<void(Scene&)> build) { pendingLoad_ = std::move(build); }

// ---------------------------------------------------------------- lifecycle

void Scene::Register(Component& c, DeclaredHooks hooks) {
  if (hooks.focus) focusListeners_.push_back(&c);
  // A class without its own hook is never listed (the empty default would
  // only unlist it on its first call); one found empty at run time neither,
  // nor a component that paused its updates before it was added.
  if (!hooks.update || c.hasNoUpdate_ || HookIsEmpty(c, false)) {
    c.hasNoUpdate_ = true;
    c.inUpdateList_ = false;
  } else {
    updaters_.push_back(&c);
  }
  if (!hooks.lateUpdate || c.hasNoLateUpdate_ || HookIsEmpty(c, true)) {
    c.hasNoLateUpdate_ = true;
    c.inLateUpdateList_ = false;
  } else {
    lateUpdaters_.push_back(&c);
  }
  // Being started only lets a component's updates run: one that has neither
  // updates nor a Start of its own counts as started at once, and the start
  // pass after a large placement does not visit it.
  if (!hooks.start && !hooks.update && !hooks.lateUpdate) c.started_ = true;
  if (IsBuilding())
    deferredWake_.push_back(&c);
  else
    Wake(c);
}

void Scene::Wake(Component& c) {
  if (c.destroyed_ || !c.gameObject_->activeInHierarchy_) return;
  if (!c.awoken_) {
    c.awoken_ = true;
    c.Awake();
  }
  if (c.enabled_ && !c.enableCalled_ && !c.destroyed_ && c.gameObject_->activeInHierarchy_) {
    c.enableCalled_ = true;
    c.OnEnable();
    QueueStart(c);
  }
}

void Scene::QueueStart(Component& c) {
  if (c.started_ || c.startQueued_) return;
  c.startQueued_ = true;
  pendingStarts_.push_back(&c);
}

void Scene::ComponentEnabledChanged(Component& c) {
  if (!c.awoken_) return;  // its object is inactive; waking will look at the switch
  if (c.enabled_) {
    Wake(c);
  } else if (c.enableCalled_) {
    c.enableCalled_ = false;
    c.OnDisable();
  }
}

void Scene::ObjectActiveChanged(GameObject& o) {
  if (IsBuilding() && o.activeInHierarchy_) return;  // woken when the build ends
  for (std::size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    if (o.activeInHierarchy_) {
      Wake(c);
    } else if (c.enableCalled_) {
      c.enableCalled_ = false;
      c.OnDisable();
    }
  }
}

void Scene::SendApplicationFocus(bool hasFocus) {
  const std::size_t n = focusListeners_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = focusListeners_[i];
    if (c != nullptr && c->awoken_ && c->isActiveAndEnabled()) c->OnApplicationFocus(hasFocus);
  }
}

// ---------------------------------------------------------------- frame

void Scene::Step(int frames, float dt) {
  for (int i = 0; i < frames; ++i) Frame(dt);
}

void Scene::Frame(float realDt) {
  AdvanceClocks(realDt);
  if (services_) {
    services_->TakeInputSnapshot(time_.unscaledDeltaTime);
    Done(FrameStep::InputSnapshot);
    services_->DeliverPointerEvents();
    Done(FrameStep::PointerEvents);
  }
  tasks_.RunPending();
  Done(FrameStep::MainThreadTasks);
  RunFixedSteps();
  Done(FrameStep::Physics);
  RunPendingStarts();
  Done(FrameStep::Starts);
  RunUpdates(false);
  Done(FrameStep::Updates);
  routines_.ResumeFrameWaits();
  Done(FrameStep::Routines);
  RunUpdates(true);
  Done(FrameStep::LateUpdates);
  if (audioOutput_ != nullptr) audioOutput_->AdvanceFrame(time_.unscaledDeltaTime);
  Done(FrameStep::Audio);
  if (renderer_ != nullptr) renderer_->DrawScene(*this);
  Done(FrameStep::Draw);
  routines_.ResumeEndOfFrame();
  Done(FrameStep::EndOfFrameRoutines);
  RunTimedDestroys();
  Done(FrameStep::TimedDestroys);
  RunDestroyQueue();
  Done(FrameStep::DestroyQueue);
  if (pendingLoad_) DoLoadScene();
  Done(FrameStep::SceneLoad);
}

void Scene::AdvanceClocks(float realDt) {
  const float unscaled = realDt > 0.0f ? realDt : 0.0f;
  ++time_.frameCount;
  time_.unscaledDeltaTime = unscaled;
  const float scale = time_.timeScale > 0.0f ? time_.timeScale : 0.0f;
  time_.deltaTime = std::min(unscaled, time_.maximumDeltaTime) * scale;
  time_.realtimeSinceStartup += unscaled;
  time_.time += time_.deltaTime;
  time_.timeSinceLevelLoad += time_.deltaTime;
}

void Scene::RunFixedSteps() {
  // Fixed steps on the game clock; a slow frame runs at most a few steps and
  // drops the rest rather than spiralling.
  constexpr int kMaxSteps = 8;
  physicsAccumulator_ += time_.deltaTime;
  int steps = 0;
  while (physicsAccumulator_ >= time_.fixedDeltaTime && steps < kMaxSteps) {
    if (services_) services_->StepPhysics(time_.fixedDeltaTime);
    physicsAccumulator_ -= time_.fixedDeltaTime;
    ++steps;
  }
  if (steps == kMaxSteps) physicsAccumulator_ = 0.0f;
}

void Scene::RunPendingStarts() {
  const std::size_t n = pendingStarts_.size();
  // After a large placement the queued components and their objects lie far
  // apart: each is asked for some turns ahead, so the reads overlap. (Queued
  // components stay allocated until the end of the frame.)
  constexpr std::size_t kAhead = 16;
  for (std::size_t i = 0; i < n; ++i) {
    if (i + 2 * kAhead < n) __builtin_prefetch(pendingStarts_[i + 2 * kAhead]);
    if (i + kAhead < n) __builtin_prefetch(pendingStarts_[i + kAhead]->gameObject_);
    Component* c = pendingStarts_[i];
    if (c == nullptr) continue;
    c->startQueued_ = false;
    if (c->started_ || !c->isActiveAndEnabled()) continue;  // queued again when enabled
    c->started_ = true;
    c->Start();
  }
  pendingStarts_.erase(pendingStarts_.begin(), pendingStarts_.begin() + n);
  ReleaseSlack(pendingStarts_);
}

bool Scene::HookIsEmpty(const Component& c, bool late) const {
  const auto& classes = emptyHooks_[late ? 1 : 0];
  return !classes.empty() && classes.count(&typeid(c)) != 0;
}

void Scene::RunUpdates(bool late) {
  std::vector<Component*>& list = late ? lateUpdaters_ : updaters_;
  auto& emptyClasses = emptyHooks_[late ? 1 : 0];
  const std::size_t n = list.size();
  bool emptyHooks = false;
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    if (c->destroyed_) continue;
    if (!c->started_ || !c->enabled_ || !c->gameObject_->activeInHierarchy_) {
      // One switched off (or not started) of a class with no such hook would
      // stay listed until it runs; it has nothing to run.
      if (HookIsEmpty(*c, late)) {
        if (late)
          c->hasNoLateUpdate_ = true;
        else
          c->hasNoUpdate_ = true;
        emptyHooks = true;
      }
      continue;
    }
    if (late)
      c->LateUpdate();
    else
      c->Update();
    if (late ? c->emptyLateUpdate_ : c->emptyUpdate_) emptyClasses.insert(&typeid(*c));
    emptyHooks |= late ? c->hasNoLateUpdate_ : c->hasNoUpdate_;
  }
  if (emptyHooks) {
    auto empty = [late](Component* c) {
      if (late) {
        if (c->hasNoLateUpdate_) c->inLateUpdateList_ = false;
        return c->hasNoLateUpdate_;
      }
      if (c->hasNoUpdate_) c->inUpdateList_ = false;
      return c->hasNoUpdate_;
    };
    list.erase(std::remove_if(list.begin(), list.end(), empty), list.end());
    ReleaseSlack(list);
  }
}

void Scene::RunTimedDestroys() {
  if (timedDestroys_.empty()) return;
  std::vector<TimedDestroy> keep;
  std::vector<Ref<GameObject>> due;
  for (auto& t : timedDestroys_) {
    if (!t.object) continue;
    if (time_.time + 1e-6 >= t.at)
      due.push_back(t.object);
    else
      keep.push_back(t);
  }
  timedDestroys_.swap(keep);
  for (auto& o : due) Destroy(*o);
}

void Scene::RunDestroyQueue() {
  if (destroyQueue_.empty() && componentDestroyQueue_.empty()) return;
  // OnDestroy may ask for more destruction; that joins this pass.
  while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
    for (std::size_t i = 0; i < destroyQueue_.size(); ++i) DestroyNow(*destroyQueue_[i]);
    destroyQueue_.clear();
    for (std::size_t i = 0; i < componentDestroyQueue_.size(); ++i)
      DestroyComponentNow(*componentDestroyQueue_[i]);
    // Components destroyed on their own are freed from the objects that stay.
    for (Component* c : componentDestroyQueue_)
      if (!c->gameObject_->destroyed_) trimmed_.push_back(c->gameObject_);
    componentDestroyQueue_.clear();
  }
  ReleaseSlack(destroyQueue_);
  ReleaseSlack(componentDestroyQueue_);
  CollectDestroyed();
}

void Scene::DestroyComponentNow(Component& c) {
  if (c.destroyed_) return;
  if (c.enableCalled_) {
    c.enableCalled_ = false;
    c.OnDisable();
  }
  if (c.awoken_) c.OnDestroy();
  c.destroyed_ = true;
  c.EndLife();
  componentsDirty_ = true;
}

void Scene::DestroyNow(GameObject& o, bool root) {
  if (o.destroyed_) return;
  const std::vector<Transform*> children = o.transform_.children();
  for (Transform* child : children) DestroyNow(child->gameObject(), false);
  for (std::size_t i = 0; i < o.components_.size(); ++i) DestroyComponentNow(*o.components_[i]);
  o.destroyed_ = true;
  o.EndLife();
  // The scheduler is not told: the routines of the object's components end
  // with the components' lives, which ended above, and no other routine's
  // object changed.
  if (o.activeInHierarchy_) {
    o.activeInHierarchy_ = false;
    ++o.activationEpoch_;
  }
  // A live parent stops listing it; the destroyed subtree keeps its own links.
  if (Transform* p = o.transform_.parent(); root && p != nullptr) {
    auto& siblings = p->OwnLinks().children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), &o.transform_), siblings.end());
    o.transform_.links_->parent = nullptr;  // it has links: it had a parent
  }
  RemoveFromTagList(o, *o.tag_);
  Release(o);
}

void Scene::Release(GameObject& o) {
  // Out of the live list now; freed with the rest at the end of the frame.
  const std::size_t i = o.sceneIndex_;
  std::unique_ptr<GameObject> mine = std::move(objects_[i]);
  if (i + 1 != objects_.size()) {
    objects_[i] = std::move(objects_.back());
    objects_[i]->sceneIndex_ = static_cast<std::uint32_t>(i);
  }
  objects_.pop_back();
  dying_.push_back(std::move(mine));
  componentsDirty_ = true;
}

void Scene::CollectDestroyed() {
  routines_.Collect();
  if (componentsDirty_) {
    auto gone = [](Component* c) { return c == nullptr || c->destroyed_; };
    focusListeners_.erase(std::remove_if(focusListeners_.begin(), focusListeners_.end(), gone),
                          focusListeners_.end());
    ReleaseSlack(focusListeners_);
    for (auto* list : {&pendingStarts_, &updaters_, &lateUpdaters_}) {
      list->erase(std::remove_if(list->begin(), list->end(), gone), list->end());
      ReleaseSlack(*list);
    }
    componentsDirty_ = false;
    TrimSlack(objects_);
    for (auto& [tag, list] : byTag_) ReleaseSlack(list);
  }
  // Nothing lists them any more: free them (handles only test false).
  FreeDestroyedComponents();
  std::vector<std::unique_ptr<GameObject>> dead;
  dead.swap(dying_);
  dead.clear();
}

void Scene::FreeDestroyedComponents() {
  std::vector<GameObject*> objects;
  objects.swap(trimmed_);
  for (GameObject* o : objects)
    std::erase_if(o->components_, [o](const std::unique_ptr<Component>& c) {
      if (!c->destroyed_) return false;
      if ((c->physicsCollider_ || c->physicsBody_) && o->physicsParts_ != 255) --o->physicsParts_;
      return true;
    });
}

std::size_t Scene::ComponentCount() const {
  std::size_t n = 0;
  for (auto& o : objects_)
    for (auto& c : o->components_) n += c->destroyed_ ? 0 : 1;
  return n;
}

void Scene::DoLoadScene() {
  auto build = std::move(pendingLoad_);
  pendingLoad_ = nullptr;
  std::vector<GameObject*> roots;
  for (auto& o : objects_)
    if (o->transform_.parent() == nullptr && !o->survivesSceneChange_) roots.push_back(o.get());
  for (GameObject* o : roots) DestroyNow(*o);
  CollectDestroyed();
  time_.timeSinceLevelLoad = 0.0;
  build(*this);
}

}  // namespace Engine
