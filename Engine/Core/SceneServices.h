// The services a scene owns from the layers above Core, and what the frame asks
// of them. Core names each service by type only: the layer that assembles them
// (Engine/World/StandardServices) makes them, fills the typed slots below and
// answers the frame's calls, so Core includes nothing above it. What the app
// plugs in (a renderer, an audio output) are the small interfaces at the end.
#pragma once

#include <memory>

namespace Engine {

class AudioMixer;
class CanvasList;
class EventSystem;
class Input;
class PhysicsWorld;
class RenderWorld;
class Scene;
class TextureTable;

class SceneServices {
 public:
  virtual ~SceneServices() = default;

  // The typed slots, filled by the maker and owned by it (never null once made).
  Input* input = nullptr;
  EventSystem* events = nullptr;
  PhysicsWorld* physics = nullptr;
  AudioMixer* mixer = nullptr;
  // Mesh renderers in batches, cameras, lights, particle sources.
  RenderWorld* render = nullptr;
  CanvasList* canvases = nullptr;
  // Named textures (sprites of the user interface).
  TextureTable* textures = nullptr;

  // The frame's calls, in the order Scene::Frame makes them.
  // This frame's device events into the input snapshot.
  virtual void TakeInputSnapshot(float unscaledDeltaTime) = 0;
  // Presses and releases of this frame's snapshot to the user-interface controls.
  virtual void DeliverPointerEvents() = 0;
  // One fixed physics step, then its contact calls.
  virtual void StepPhysics(float fixedDeltaTime) = 0;
  // Every object of the scene is about to go at once (the scene is ending).
  virtual void ObjectsEnding() {}
};

// Makes a scene's services (see Scene's constructor).
using SceneServicesMaker = std::unique_ptr<SceneServices> (*)(Scene& scene);

// What draws a scene at the frame's draw step (the window's renderer).
class SceneRenderer {
 public:
  virtual ~SceneRenderer() = default;
  virtual void DrawScene(Scene& scene) = 0;
};

// What hears the scene's mixer at the frame's audio step, for the frame's real
// time (an offline device). A device that pulls on its own thread needs no slot.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  virtual void AdvanceFrame(float realSeconds) = 0;
};

// The steps of Scene::Frame, in order.
enum class FrameStep {
  InputSnapshot,
  PointerEvents,
  MainThreadTasks,
  Physics,
  Starts,
  Updates,
  Routines,
  LateUpdates,
  Audio,
  Draw,
  EndOfFrameRoutines,
  TimedDestroys,
  DestroyQueue,
  SceneLoad,
};

// Told after every step of every frame (tests and tools that run beside the
// scene's own work; nothing in the game needs it).
class FrameObserver {
 public:
  virtual ~FrameObserver() = default;
  virtual void StepDone(FrameStep step) = 0;
};

}  // namespace Engine
