// The running world: owns the scene objects, the clocks, the routines, the
// main-thread tasks and the services (input, event system, physics world,
// mixer, render world, canvases, textures), and runs one frame in a fixed
// order (see Frame).
#pragma once

#include "Engine/Core/Ref.h"
#include "Engine/Core/RoutineScheduler.h"
#include "Engine/Core/SceneServices.h"
#include "Engine/Core/ScreenSize.h"
#include "Engine/Core/TaskQueue.h"
#include "Engine/Core/Template.h"
#include "Engine/Core/Time.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Engine {

class Component;
class GameObject;
class Transform;
struct DeclaredHooks;

class Scene {
 public:
  // A scene with the services `makeServices` assembles (Engine::StandardServices
  // for the engine's own); with none, a bare scene of objects, clocks, routines
  // and tasks, whose service accessors fail loudly.
  explicit Scene(SceneServicesMaker makeServices = nullptr);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // ---- objects ----
  Ref<GameObject> CreateGameObject(const std::string& name, Transform* parent = nullptr);
  // Builds a template's object tree at a world pose (optionally under a parent).
  Ref<GameObject> Instantiate(const Template& t, vec3 position, quat rotation,
                              Transform* parent = nullptr);
  // Builds a template's object tree with the template's own pose, local to `parent`.
  Ref<GameObject> Instantiate(const Template& t, Transform* parent = nullptr);
  // Destruction takes effect at the end of the frame, or once `delay` seconds of
  // game time have passed.
  void Destroy(GameObject& object, float delay = 0.0f);
  void Destroy(Component& component);
  // Every live object with this tag; the first one, or none.
  std::vector<Ref<GameObject>> FindGameObjectsWithTag(const std::string& tag) const;
  Ref<GameObject> FindWithTag(const std::string& tag) const;
  Ref<GameObject> Find(const std::string& name) const;
  std::size_t ObjectCount() const { return objects_.size(); }
  // Every live component of type T, in creation order of their objects.
  template <class T>
  std::vector<Ref<T>> FindObjectsOfType() const;
  // Calls `f(const GameObject&)` for every live object: one pass for checks of the whole world.
  template <class F>
  void ForEachObject(F&& f) const;
  // Live components of every object (destroyed ones are freed at the end of the frame).
  std::size_t ComponentCount() const;

  // Per-scene state of the game's own (one of each type), made on first use and
  // destroyed with the scene, after every object.
  template <class T>
  T& Extension();

  // Replaces the world at the end of the frame: every object not marked to survive
  // is destroyed, then `build` populates the new scene.
  void LoadScene(std::function<void(Scene&)> build);

  // ---- frame ----
  // One frame, in this order: input snapshot and pointer events, main-thread
  // tasks, fixed physics steps with their contact calls, pending Starts,
  // Updates, routines waiting for the next frame / seconds / a condition,
  // LateUpdates, the audio output, the draw, end-of-frame routines, timed
  // destroys, the destroy queue, a scene load.
  void Frame(float realDeltaSeconds);
  // Runs `frames` frames of the fixed headless step.
  void Step(int frames = 1, float dt = 1.0f / 60.0f);

  // Tells every component that the application gained or lost focus.
  void SendApplicationFocus(bool hasFocus);

  Time& time() { return time_; }
  const Time& time() const { return time_; }
  // Bumped whenever an object's tag changes (tag-reading query caches key on it).
  std::uint64_t tagVersion() const { return tagVersion_; }
  RoutineScheduler& routines() { return routines_; }

  // ---- services ----
  Input& input() const { return Need(services_ ? services_->input : nullptr, "input"); }
  EventSystem& events() const { return Need(services_ ? services_->events : nullptr, "event system"); }
  PhysicsWorld& physics() const { return Need(services_ ? services_->physics : nullptr, "physics world"); }
  // The scene's mixer; a device (SDL or offline) pulls from it.
  AudioMixer& audio() const { return Need(services_ ? services_->mixer : nullptr, "mixer"); }
  RenderWorld& render() const { return Need(services_ ? services_->render : nullptr, "render world"); }
  CanvasList& canvases() const { return Need(services_ ? services_->canvases : nullptr, "canvas list"); }
  TextureTable& textures() const { return Need(services_ ? services_->textures : nullptr, "texture table"); }
  // Work for the main thread, from any thread; run right after the input snapshot.
  TaskQueue& tasks() { return tasks_; }

  // The size in pixels of the screen the scene is shown on (its input sets it).
  ScreenSize screen() const { return screen_; }
  void SetScreenSize(ScreenSize size) { screen_ = size; }

  // What the app plugs in, called at the frame's steps; null unplugs. The scene
  // does not own them: unplug before they go.
  void SetRenderer(SceneRenderer* renderer) { renderer_ = renderer; }
  SceneRenderer* renderer() const { return renderer_; }
  void SetAudioOutput(AudioOutput* output) { audioOutput_ = output; }
  void SetFrameObserver(FrameObserver* observer) { observer_ = observer; }

  // ---- engine internals ----
  // `hooks`: which of the empty-by-default hooks its class declares.
  void Register(Component& c, DeclaredHooks hooks);
  void ResumeUpdates(Component& c);
  void ResumeLateUpdates(Component& c);
  void ComponentEnabledChanged(Component& c);
  void ObjectActiveChanged(GameObject& o);
  void TagChanged(GameObject& o, const std::string& oldTag);
  bool IsBuilding() const { return buildDepth_ > 0; }

 private:
  template <class T>
  static T& Need(T* service, const char* what) {
    if (service == nullptr) NoService(what);
    return *service;
  }
  [[noreturn]] static void NoService(const char* what);
  void AdvanceClocks(float realDt);
  void RunFixedSteps();
  void Done(FrameStep step) {
    if (observer_ != nullptr) observer_->StepDone(step);
  }
  void RunPendingStarts();
  void RunUpdates(bool late);
  bool HookIsEmpty(const Component& c, bool late) const;
  void RunTimedDestroys();
  void RunDestroyQueue();
  void Wake(Component& c);
  void QueueStart(Component& c);
  void DestroyNow(GameObject& o, bool root = true);
  void DestroyComponentNow(Component& c);
  void CollectDestroyed();
  void DoLoadScene();
  void Release(GameObject& o);
  void FreeDestroyedComponents();
  void EndEveryLife();
  void RemoveFromTagList(GameObject& o, const std::string& tag);
  Ref<GameObject> NewObject(const std::string& name);
  Ref<GameObject> Build(const Template& t);

  Time time_;
  RoutineScheduler routines_;
  TaskQueue tasks_;
  ScreenSize screen_{};
  SceneRenderer* renderer_ = nullptr;
  AudioOutput* audioOutput_ = nullptr;
  FrameObserver* observer_ = nullptr;

  std::unique_ptr<SceneServices> services_;
  // The owner of every object; an object's components are owned by the object.
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::unordered_map<std::string, std::vector<GameObject*>> byTag_;
  // Components with a focus hook, in creation order (compacted when some are destroyed).
  std::vector<Component*> focusListeners_;
  // Components whose Update / LateUpdate may do something (empty ones drop out).
  std::vector<Component*> updaters_;
  std::vector<Component*> lateUpdaters_;
  // Classes whose Update / LateUpdate is known to be the empty default: their
  // components are not listed, even while switched off.
  std::unordered_set<const std::type_info*> emptyHooks_[2];
  std::vector<Component*> pendingStarts_;
  std::vector<Component*> deferredWake_;
  std::vector<GameObject*> destroyQueue_;
  std::vector<Component*> componentDestroyQueue_;
  // Objects that keep going without some of their components, trimmed at the end of the frame.
  std::vector<GameObject*> trimmed_;
  struct TimedDestroy {
    Ref<GameObject> object;
    double at;
  };
  std::vector<TimedDestroy> timedDestroys_;
  // Objects destroyed this frame, freed once their routines are gone.
  std::vector<std::unique_ptr<GameObject>> dying_;
  struct ExtensionSlot {
    const void* type;
    std::unique_ptr<void, void (*)(void*)> data;
  };
  std::vector<ExtensionSlot> extensions_;
  std::function<void(Scene&)> pendingLoad_;
  int buildDepth_ = 0;
  float physicsAccumulator_ = 0.0f;
  bool componentsDirty_ = false;
  std::uint64_t tagVersion_ = 0;
};

}  // namespace Engine

#include "Engine/Core/Component.h"

namespace Engine {

template <class T>
T& Scene::Extension() {
  static const char key = 0;
  for (auto& e : extensions_)
    if (e.type == &key) return *static_cast<T*>(e.data.get());
  extensions_.push_back({&key, {new T(), [](void* p) { delete static_cast<T*>(p); }}});
  return *static_cast<T*>(extensions_.back().data.get());
}

template <class F>
void Scene::ForEachObject(F&& f) const {
  for (const auto& o : objects_)
    if (o->IsAlive()) f(static_cast<const GameObject&>(*o));
}

template <class T>
std::vector<Ref<T>> Scene::FindObjectsOfType() const {
  std::vector<Ref<T>> out;
  for (auto& o : objects_)
    for (auto& r : o->GetComponents<T>())
      if (r) out.push_back(r);
  return out;
}

}  // namespace Engine
