// Particle bursts for editor-configured event lists: copies an effect template
// to a position, optionally with another material, start colour and emission
// rate, plays it and lets it remove itself. One limit shared by every
// CreateParticles caps the bursts made in each one-second window.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Core/Template.h"
#include "Engine/Effects/ParticleSystem.h"
#include "Engine/Math/Math.h"

#include <memory>

namespace Engine {
class Material;
}

class CreateParticles : public Engine::Component {
 public:
  CreateParticles() = default;

  // The effect: a template with a particle system on its root object.
  Engine::TemplateRef particles;
  // Where Create(), Create(material) and Create(emission) put bursts; this
  // component's own object when left empty.
  Engine::Ref<Engine::GameObject> pos;
  // Bursts are made under it, or at the top level of the scene.
  Engine::Ref<Engine::GameObject> parent;
  Engine::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
  float emission = 200.0f;  // particles per second
  float delay = 0.0f;       // seconds; Create() only
  bool changeColor = false;
  bool changeEmission = false;

  // At `pos`, after `delay` when it is not 0.
  void Create();
  void Create(Engine::vec3 position);
  // At `pos`, with this material from now on for every burst of this component.
  void Create(std::shared_ptr<Engine::Material> material);
  // At a position or at `pos`, then emitting `rate` particles a second.
  void Create(Engine::vec3 position, float rate);
  void Create(float rate);

 protected:
  void Start() override;

 private:
  friend struct CreateParticlesAccess;  // tests start each run afresh

  // The burst's particle system, or none when refused or the template has none.
  Engine::Ref<Engine::ParticleSystem> MakeBurst(Engine::vec3 at);
  void ChangeEmminsion(Engine::ParticleSystem& system, float rate);
  Engine::vec3 PosPosition() const;
  Engine::Routine CreateAfterDelay(float seconds);

  // 16 bursts a window: a request is refused once more than this many were made.
  static constexpr int maxParticlesPerSecond = 15;
  static constexpr float kLongestLife = 5.0f;
  // Bursts made in the current window, and the window's end in seconds since
  // the scene was loaded; shared by every CreateParticles.
  static int particlesCount;
  static float timer;

  std::shared_ptr<Engine::Material> currentMaterial;
};
