// The engine's scene services as members of one object: made in dependency
// order with the scene, destroyed in reverse after the scene's objects.
#include "Engine/World/StandardServices.h"

#include "Engine/Audio/AudioMixer.h"
#include "Engine/Input/Input.h"
#include "Engine/Physics/PhysicsWorld.h"
#include "Engine/Render/RenderWorld.h"
#include "Engine/Render/TextureTable.h"
#include "Engine/UI/CanvasList.h"
#include "Engine/UI/EventSystem.h"

namespace Engine {

namespace {

// Owns the scene's services by value and publishes them through the base's pointers, so those
// pointers are good only as long as this object. The overrides forward the scene's input, pointer,
// physics and teardown calls to the service concerned.
class Standard final : public SceneServices {
 public:
  explicit Standard(Scene& scene) : physics_(scene), events_(scene), canvases_(scene) {
    input_.AttachTo(scene);
    render_.overlay = &canvases_;
    input = &input_;
    events = &events_;
    physics = &physics_;
    mixer = &mixer_;
    render = &render_;
    canvases = &canvases_;
    textures = &textures_;
  }

  void TakeInputSnapshot(float unscaledDeltaTime) override { input_.NewFrame(unscaledDeltaTime); }
  void DeliverPointerEvents() override { events_.Process(); }
  void StepPhysics(float fixedDeltaTime) override { physics_.Step(fixedDeltaTime); }
  void ObjectsEnding() override { physics_.EmptyForTeardown(); }

 private:
  // Declaration order, not the initialiser list, fixes construction: the mixer comes first and the
  // canvases last, and destruction runs the other way. Keep this in mind when moving a member.
  AudioMixer mixer_;
  PhysicsWorld physics_;
  TextureTable textures_;
  RenderWorld render_;
  Input input_;
  EventSystem events_;
  CanvasList canvases_;
};

}  // namespace

std::unique_ptr<SceneServices> StandardServices(Scene& scene) {
  return std::make_unique<Standard>(scene);
}

}  // namespace Engine
