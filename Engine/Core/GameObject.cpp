// Scene object bookkeeping: tags, layers, activation down the hierarchy.
#include "Engine/Core/GameObject.h"

#include "Engine/Core/Component.h"
#include "Engine/Core/Scene.h"

#include <mutex>
#include <unordered_set>

namespace Engine {

// Keeps an object's tag, layer, active state and component list, and tells the scene or the
// components when they change. Tags are interned, so objects share one string whose address stays
// valid as the set grows. SetActive and ParentChanged both lead to RefreshActive, which carries
// the result down the hierarchy.
const std::string* InternTag(const std::string& tag) {
  static std::mutex lock;
  static auto* tags = new std::unordered_set<std::string>;  // outlives every object
  std::lock_guard<std::mutex> guard(lock);
  return &*tags->insert(tag).first;
}

namespace {
const std::string* Untagged() {
  static const std::string* untagged = InternTag("Untagged");
  return untagged;
}
}  // namespace

GameObject::GameObject(Scene& scene, std::string name)
    : scene_(&scene), name_(name), tag_(Untagged()), transform_(*this) {}

GameObject::~GameObject() = default;

bool GameObject::IsRemoved(const Component& c) { return c.destroyed_; }

void GameObject::SetTag(const std::string& tag) {
  if (tag == *tag_) return;
  // Still valid after tag_ moves on, since interned strings are never erased; the scene needs the
  // old tag too.
  const std::string& old = *tag_;
  tag_ = InternTag(tag);
  if (!destroyed_) scene_->TagChanged(*this, old);
}

void GameObject::SetLayer(int layer) {
  if (layer == layer_ || layer < 0 || layer > 31) return;
  layer_ = static_cast<std::uint8_t>(layer);
  for (auto& c : components_)
    if (!c->destroyed_ && c->awoken_) c->OnLayerChanged();
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active || destroyed_) return;
  activeSelf_ = active;
  const Transform* p = transform_.parent();
  RefreshActive(p == nullptr || p->gameObject().activeInHierarchy_);
}

void GameObject::ParentChanged() {
  const Transform* p = transform_.parent();
  RefreshActive(p == nullptr || p->gameObject().activeInHierarchy_);
}

void GameObject::RefreshActive(bool parentActive) {
  const bool now = parentActive && activeSelf_ && !destroyed_;
  // An unchanged result ends the walk, because children depend only on this value and their own
  // flag. Under an inactive parent, SetActive(true) changes activeSelf_ and stops here.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  if (!now) {
    // Raised before the scene is told, so routines started earlier already count as ended.
    ++activationEpoch_;
    scene_->routines().ObjectDeactivated();
  }
  scene_->ObjectActiveChanged(*this);
  for (Transform* child : transform_.children()) child->gameObject().RefreshActive(now);
}

void GameObject::NotifyTransformChanged(const Component* source) {
  if (!hasTransformListeners_) return;
  for (auto& c : components_)
    if (c->listensToTransform_ && c.get() != source && !c->destroyed_) c->OnTransformChanged();
}

// Takes ownership and links the component to this object before registering it, as its accessors
// need that link. Capacity runs 4, 5, 6, 7, 8, then 12; growth moves only the pointers, so
// component references stay good.
Component& GameObject::Attach(std::unique_ptr<Component> c, DeclaredHooks hooks) {
  c->gameObject_ = this;
  Component& ref = *c;
  // Objects have a few components: past four the list grows one slot at a
  // time up to eight (a standing block's five take five slots, not six), then
  // by half.
  if (const std::size_t n = components_.size(); n == components_.capacity())
    components_.reserve(n < 4 ? 4 : n < 8 ? n + 1 : n + n / 2);
  components_.push_back(std::move(c));
  scene_->Register(ref, hooks);
  return ref;
}

}  // namespace Engine
