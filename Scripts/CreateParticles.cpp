// Burst making with the shared per-second limit and self-removal.
#include "Scripts/CreateParticles.h"

#include "Engine/Core/Scene.h"
#include "Engine/Effects/ParticleSystemRenderer.h"
#include "Scripts/DestroyAfterTime.h"

using Engine::vec3;

// Each Create overload ends in MakeBurst, which checks the shared window, copies the template,
// applies the overrides, starts the effect and hands back its particle system, or none. The
// overloads with a rate set it afterwards, so it wins over `emission`. Count and window end are
// static: one component's bursts use up the allowance of the others.
int CreateParticles::particlesCount = 0;
float CreateParticles::timer = 0.0f;

void CreateParticles::Start() {
  if (!pos) pos = gameObject().Self();
}


vec3 CreateParticles::PosPosition() const {
  // The fallback also covers a call made before Start has filled `pos`.
  return pos ? pos->transform().position() : transform().position();
}

void CreateParticles::Create() {
  if (delay != 0.0f)
    StartRoutine(CreateAfterDelay(delay));
  else
    MakeBurst(PosPosition());
}

void CreateParticles::Create(vec3 position) { MakeBurst(position); }

void CreateParticles::Create(std::shared_ptr<Engine::Material> material) {
  // Stored before the limit is checked, so the material stays in force even when this burst is
  // refused.
  currentMaterial = std::move(material);
  MakeBurst(PosPosition());
}

void CreateParticles::Create(vec3 position, float rate) {
  if (auto system = MakeBurst(position)) ChangeEmminsion(*system, rate);
}

void CreateParticles::Create(float rate) {
  if (auto system = MakeBurst(PosPosition())) ChangeEmminsion(*system, rate);
}

Engine::Routine CreateParticles::CreateAfterDelay(float seconds) {
  co_await Engine::WaitForSeconds{seconds};
  MakeBurst(PosPosition());  // where `pos` is now
}

void CreateParticles::ChangeEmminsion(Engine::ParticleSystem& system, float rate) {
  system.emission.rateOverTime = Engine::MinMaxCurve(rate);
}

Engine::Ref<Engine::ParticleSystem> CreateParticles::MakeBurst(vec3 at) {
  const float t = static_cast<float>(time().timeSinceLevelLoad);
  if (particlesCount > maxParticlesPerSecond && t < timer && timer <= t + 1.0f) return nullptr;
  // A new window opens only once the time is past the end of the last; one
  // that ends more than a second ahead belongs to a clock that has since
  // restarted (a newly loaded scene).
  if (t > timer || timer > t + 1.0f) {
    // With `timer` at 7.5, a request at 7.6 opens a window ending at 8.6; so does one at 0.2 after
    // a scene load, ending at 1.2.
    timer = t + 1.0f;
    particlesCount = 0;
  }
  if (!particles) return nullptr;

  auto burst = scene().Instantiate(*particles, parent ? &parent->transform() : nullptr);
  burst->transform().SetPosition(at);
  // Set before the particle system is looked up, so a copy without one is removed too.
  scene().Destroy(*burst, kLongestLife);

  auto system = burst->GetComponent<Engine::ParticleSystem>();
  if (!system) return nullptr;

  auto timerComponent = burst->AddComponent<DestroyAfterTime>();
  const float runTime = system->main.duration + system->maxStartLifetime();
  // Equal bounds leave the random pick a single value.
  timerComponent->minTime = runTime;
  timerComponent->maxTime = runTime;

  if (currentMaterial)
    if (auto look = burst->GetComponent<Engine::ParticleSystemRenderer>()) look->SetSharedMaterial(currentMaterial);
  if (changeColor) system->main.startColor = Engine::MinMaxGradient(color);
  if (changeEmission) system->emission.rateOverTime = Engine::MinMaxCurve(emission);
  system->Play();
  ++particlesCount;
  return system;
}
