// ParticleSystem: emits, moves and ages simple particles on the scene's scaled
// clock (muzzle flashes, explosion and break bursts). Drawn by a
// ParticleSystemRenderer on the same object; every random draw goes through
// Engine::Random, so a seed replays the same particles.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Math/Math.h"

#include <vector>

namespace Engine {

// A number that is one constant, or drawn per particle from [min, max].
struct MinMaxCurve {
  enum class Mode { Constant, RandomBetweenTwoConstants };
  Mode mode = Mode::Constant;
  float constantMin = 0.0f;
  float constantMax = 0.0f;

  MinMaxCurve() = default;
  MinMaxCurve(float constant) : constantMin(constant), constantMax(constant) {}  // NOLINT: implicit on purpose
  static MinMaxCurve Between(float min, float max);

  // The constant (Constant mode), else the upper end of the range.
  float constant() const { return constantMax; }
  float Min() const;
  float Max() const;
  // A draw: the constant, or uniform in the range.
  float Sample() const;
};

// A colour that is one constant, or drawn per particle between two colours.
struct MinMaxGradient {
  enum class Mode { Color, RandomBetweenTwoColors };
  Mode mode = Mode::Color;
  vec4 colorMin{1.0f};
  vec4 colorMax{1.0f};

  MinMaxGradient() = default;
  MinMaxGradient(vec4 color) : colorMin(color), colorMax(color) {}  // NOLINT: implicit on purpose
  static MinMaxGradient Between(vec4 a, vec4 b);

  vec4 color() const { return colorMax; }
  vec4 Sample() const;
};

enum class ParticleShapeType {
  Cone,    // from a disc of `radius` in the local xy plane, within `angle` of local +z
  Sphere,  // from inside a ball of `radius`, outward from its centre
};

enum class ParticleSimulationSpace {
  Local,  // particles move with the object (a muzzle flash on a moving gun)
  World,  // particles stay where they were emitted
};

enum class ParticleSystemStopBehavior {
  StopEmitting,          // live particles finish their lives
  StopEmittingAndClear,  // live particles vanish at once
};

// `count` particles at `time` seconds into each cycle, repeated `cycles` times
// `interval` seconds apart.
struct ParticleBurst {
  float time = 0.0f;
  int count = 10;
  int cycles = 1;
  float interval = 0.01f;
};

struct Particle {
  vec3 position{0.0f};  // in the system's simulation space
  vec3 velocity{0.0f};
  float startLifetime = 1.0f;
  float remainingLifetime = 1.0f;
  float startSize = 1.0f;
  vec4 startColor{1.0f};
  // 0 when born, 1 when it dies.
  float age01() const;
};

class ParticleSystem : public Component {
 public:
  struct MainModule {
    // Seconds one cycle of emission lasts.
    float duration = 5.0f;
    // Starts the next cycle when one ends; otherwise emission ends after `duration`.
    bool looping = true;
    MinMaxCurve startLifetime{5.0f};
    // Units a second along the shape's direction.
    MinMaxCurve startSpeed{5.0f};
    // Width of a particle's quad in world units.
    MinMaxCurve startSize{1.0f};
    MinMaxGradient startColor{vec4(1.0f)};
    // Multiplier of the physics world's gravity.
    float gravityModifier = 0.0f;
    ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::Local;
    // Multiplier of the clock the system runs on.
    float simulationSpeed = 1.0f;
    // Runs on real time instead of the scaled clock (keeps going while paused).
    bool useUnscaledTime = false;
    // Emission stops while this many particles live.
    int maxParticles = 1000;
    // Plays by itself whenever the object becomes active.
    bool playOnAwake = true;
  } main;

  struct EmissionModule {
    bool enabled = true;
    // Particles a second while emitting (the constant, or a fresh draw each frame).
    MinMaxCurve rateOverTime{10.0f};
    std::vector<ParticleBurst> bursts;
  } emission;

  struct ShapeModule {
    bool enabled = true;  // off: every particle starts at the origin heading +z
    ParticleShapeType shapeType = ParticleShapeType::Cone;
    float angle = 25.0f;  // cone half-angle, degrees
    float radius = 1.0f;
  } shape;

  // Colour and size multipliers running linearly from `start` at birth to `end` at death.
  struct ColorOverLifetimeModule {
    bool enabled = false;
    vec4 start{1.0f};
    vec4 end{1.0f, 1.0f, 1.0f, 0.0f};
  } colorOverLifetime;
  struct SizeOverLifetimeModule {
    bool enabled = false;
    float start = 1.0f;
    float end = 0.0f;
  } sizeOverLifetime;

  // Starts emitting from the beginning of a cycle (resumes when paused; nothing
  // when already playing). Live particles are kept.
  void Play();
  // Ends emission; by default the live particles finish their lives.
  void Stop(ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
  // Freezes emission and particles until Play.
  void Pause();
  // Removes every live particle.
  void Clear();
  // Emits `count` particles now (also while stopped), up to maxParticles.
  void Emit(int count);
  // Advances the system by `seconds` (what every frame does with its frame time).
  void Simulate(float seconds);

  // From Play until Stop, or until a non-looping cycle has ended and its last
  // particle died.
  bool isPlaying() const { return state_ == State::Playing; }
  bool isPaused() const { return state_ == State::Paused; }
  // Not playing, not paused, and no particle left.
  bool isStopped() const { return state_ == State::Stopped && particles_.empty(); }
  // Playing and within a cycle that emits.
  bool isEmitting() const;
  int particleCount() const { return static_cast<int>(particles_.size()); }
  // Seconds into the current cycle.
  float time() const { return cycleTime_; }
  // The longest a particle of this system can live.
  float maxStartLifetime() const { return main.startLifetime.Max(); }
  const std::vector<Particle>& particles() const { return particles_; }
  // A particle's world-space position, and its colour and size now (start
  // values times the over-lifetime modules).
  vec3 WorldPosition(const Particle& p) const;
  vec4 ColorOf(const Particle& p) const;
  float SizeOf(const Particle& p) const;

 protected:
  void OnEnable() override;
  void LateUpdate() override;

 private:
  enum class State { Stopped, Playing, Paused };
  void Spawn(float age);
  void Age(Particle& p, float dt, vec3 gravity) const;
  vec3 Gravity() const;

  std::vector<Particle> particles_;
  State state_ = State::Stopped;
  float cycleTime_ = 0.0f;
  double emitCarry_ = 0.0;  // fraction of a particle owed by the rate
  bool cycleEnded_ = false;  // a non-looping cycle ran out
};

}  // namespace Engine
