// Particle emission and motion: a rate carried across frames so counts stay exact,
// bursts at set times of each cycle, and particles aged from the moment they
// were emitted within the frame.
#include "Engine/Effects/ParticleSystem.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Random.h"
#include "Engine/Core/Scene.h"
#include "Engine/Physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

namespace Engine {

// ---- values ----

MinMaxCurve MinMaxCurve::Between(float min, float max) {
  MinMaxCurve c;
  c.mode = Mode::RandomBetweenTwoConstants;
  c.constantMin = min;
  c.constantMax = max;
  return c;
}

float MinMaxCurve::Min() const {
  // Constant mode looks at constantMax alone; in the other mode the two ends may be given in
  // either order.
  return mode == Mode::Constant ? constantMax : std::min(constantMin, constantMax);
}
float MinMaxCurve::Max() const {
  return mode == Mode::Constant ? constantMax : std::max(constantMin, constantMax);
}
float MinMaxCurve::Sample() const {
  // A constant takes no draw, so adding one does not shift the other draws.
  return mode == Mode::Constant ? constantMax : Random::Range(constantMin, constantMax);
}

MinMaxGradient MinMaxGradient::Between(vec4 a, vec4 b) {
  MinMaxGradient g;
  g.mode = Mode::RandomBetweenTwoColors;
  g.colorMin = a;
  g.colorMax = b;
  return g;
}

vec4 MinMaxGradient::Sample() const {
  // One draw blends all four channels together, so the result lies on the straight line between
  // the two colours.
  return mode == Mode::Color ? colorMax : glm::mix(colorMin, colorMax, Random::Value());
}

float Particle::age01() const {
  // A particle without a lifetime counts as finished, which also avoids dividing by zero.
  if (startLifetime <= 0.0f) return 1.0f;
  return std::clamp(1.0f - remainingLifetime / startLifetime, 0.0f, 1.0f);
}

// ---- control ----

void ParticleSystem::Play() {
  if (state_ == State::Playing) return;
  if (state_ == State::Paused) {
    state_ = State::Playing;
    return;
  }
  state_ = State::Playing;
  cycleTime_ = 0.0f;
  emitCarry_ = 0.0;
  cycleEnded_ = false;
}

void ParticleSystem::Stop(ParticleSystemStopBehavior behavior) {
  state_ = State::Stopped;
  if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) particles_.clear();
}

void ParticleSystem::Pause() { state_ = State::Paused; }

void ParticleSystem::Clear() {
  particles_.clear();
  // With the last cycle over and nothing left alive, the system is done; setting it here spares
  // callers from waiting for the next Simulate.
  if (state_ == State::Playing && cycleEnded_) state_ = State::Stopped;
}

void ParticleSystem::Emit(int count) {
  if (count < 0) {
    Log::Warning("[effects] '{}' cannot emit {} particles", gameObject().name(), count);
    return;
  }
  for (int i = 0; i < count; ++i) Spawn(0.0f);
}

bool ParticleSystem::isEmitting() const { return state_ == State::Playing && !cycleEnded_; }

void ParticleSystem::OnEnable() {
  if (main.playOnAwake) Play();
}

void ParticleSystem::LateUpdate() {
  const Time& t = Component::time();
  Simulate(main.useUnscaledTime ? t.unscaledDeltaTime : t.deltaTime);
}

// ---- simulation ----

void ParticleSystem::Age(Particle& p, float dt, vec3 gravity) const {
  // Velocity changes before position, so the step already moves at the new speed.
  p.velocity += gravity * dt;
  p.position += p.velocity * dt;
  p.remainingLifetime -= dt;
}

void ParticleSystem::Spawn(float age) {
  // Tested before any sampling, so a particle turned away at the limit uses up no random draws.
  if (static_cast<int>(particles_.size()) >= main.maxParticles) return;
  Particle p;
  p.startLifetime = main.startLifetime.Sample();
  const float speed = main.startSpeed.Sample();
  p.startSize = main.startSize.Sample();
  p.startColor = main.startColor.Sample();
  p.remainingLifetime = p.startLifetime;
  // Written as a negation so that a NaN lifetime is rejected as well.
  if (!(p.startLifetime > 0.0f)) return;  // born dead: never shown

  vec3 pos(0.0f), dir(0.0f, 0.0f, 1.0f);
  if (shape.enabled) {
    constexpr float kTurn = 6.28318530718f;
    if (shape.shapeType == ParticleShapeType::Cone) {
      // Further out on the disc, further out in the cone: the spray opens like a funnel.
      const float f = std::sqrt(Random::Value());
      const float phi = Random::Range(0.0f, kTurn);
      const float theta = glm::radians(std::clamp(shape.angle, 0.0f, 90.0f)) * f;
      // The square root in f spreads the points evenly over the disc's area. With an angle of 25
      // and f at 0.5, a particle starts halfway out and leans 12.5 degrees.
      pos = vec3(std::cos(phi), std::sin(phi), 0.0f) * (shape.radius * f);
      dir = vec3(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
    } else {
      const float z = Random::Range(-1.0f, 1.0f);
      const float phi = Random::Range(0.0f, kTurn);
      // An even z and an even turn about the axis give directions spread evenly over the sphere,
      // without crowding at the poles.
      const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
      dir = vec3(r * std::cos(phi), r * std::sin(phi), z);
      // The cube root keeps the ball evenly filled; a plain draw would crowd the centre.
      pos = dir * (shape.radius * std::cbrt(Random::Value()));
    }
  }
  if (main.simulationSpace == ParticleSimulationSpace::World) {
    p.position = transform().TransformPoint(pos);
    // TransformDirection only rotates, so the object's scale does not alter the speed.
    p.velocity = transform().TransformDirection(dir) * speed;
  } else {
    p.position = pos;
    p.velocity = dir * speed;
  }
  if (age > 0.0f) {
    // Emitted part-way through the frame: it has already lived the rest of it.
    if (age >= p.startLifetime) return;
    Age(p, age, Gravity());
  }
  particles_.push_back(p);
}

vec3 ParticleSystem::Gravity() const {
  if (main.gravityModifier == 0.0f) return vec3(0.0f);
  const vec3 g = scene().physics().gravity() * main.gravityModifier;
  if (main.simulationSpace == ParticleSimulationSpace::World) return g;
  // Local velocities turn with the object, so gravity is rotated back into its frame to keep
  // pulling the same way in the world.
  return glm::inverse(transform().rotation()) * g;
}

void ParticleSystem::Simulate(float seconds) {
  if (state_ == State::Paused || !(seconds > 0.0f)) return;
  const float dt = seconds * std::max(main.simulationSpeed, 0.0f);
  if (dt <= 0.0f) return;

  const vec3 g = Gravity();
  // Existing particles are aged before any are emitted, since Spawn ages new ones by their own
  // share of the frame; the other order would age those twice.
  for (Particle& p : particles_) Age(p, dt, g);
  std::erase_if(particles_, [](const Particle& p) { return p.remainingLifetime <= 0.0f; });

  if (state_ == State::Playing && !cycleEnded_) {
    // Drawn once per call, so a random rate holds for the whole step even if it spans several
    // cycles.
    const float rate = emission.enabled ? std::max(emission.rateOverTime.Sample(), 0.0f) : 0.0f;
    // A duration of practically zero has no end to reach: cycleTime_ just keeps growing and no
    // burst is cut off.
    const bool endless = main.duration <= 1e-6f;
    float left = dt;  // of this frame, still to emit over
    while (left > 0.0f) {
      const float from = cycleTime_;
      // A frame that ends within a hair of the cycle's end ends the cycle (frame
      // times summed in floats fall just short of whole seconds).
      const float toEnd = std::max(main.duration - cycleTime_, 0.0f);
      // The frame is cut at the cycle's end. With a duration of 1, cycleTime_ at 0.9 and left at
      // 0.25, step is 0.1 and after is 0.15; a looping system then spends that 0.15 from time 0 of
      // the next cycle.
      const bool reachesEnd = !endless && left >= toEnd - 1e-5f;
      const float step = reachesEnd ? std::min(left, toEnd) : left;
      const float to = reachesEnd ? main.duration : from + step;
      const float after = std::max(left - step, 0.0f);  // frame time that follows this stretch
      if (rate > 0.0f) {
        // The k-th particle is owed when the carry reaches k.
        const double c0 = emitCarry_;
        // At a rate of 10 and a step of 0.25 from an empty carry, 2.5 are owed: two particles
        // spawn, at 0.1 and 0.2 seconds, already aged 0.15 and 0.05 (plus after), and 0.5 is
        // carried on.
        emitCarry_ += static_cast<double>(rate) * step;
        // The small margin lets a sum that rounding left just under a whole number still count;
        // the max below keeps the carry from going negative because of it.
        const int n = static_cast<int>(std::floor(emitCarry_ + 1e-6));
        for (int k = 1; k <= n; ++k) {
          const float at = static_cast<float>((k - c0) / rate);  // seconds into the stretch
          Spawn(std::max(step - at, 0.0f) + after);
        }
        emitCarry_ = std::max(emitCarry_ - n, 0.0);
      }
      if (emission.enabled)
        for (const ParticleBurst& b : emission.bursts)
          for (int c = 0; c < std::max(b.cycles, 1); ++c) {
            const float bt = b.time + c * std::max(b.interval, 0.0f);
            // Repeats never go back in time, as the interval is held at zero or more, so the first
            // one past the end finishes the burst.
            if (!endless && bt >= main.duration) break;
            // The window includes its start but not its end, so a burst on the border of two
            // stretches fires in the later one only.
            if (bt >= from && bt < to)
              for (int i = 0; i < b.count; ++i) Spawn(to - bt + after);
          }
      cycleTime_ = to;
      left = after;
      if (reachesEnd) {
        if (!main.looping) {
          cycleTime_ = main.duration;
          cycleEnded_ = true;
          break;
        }
        cycleTime_ = 0.0f;
      }
    }
  }
  // A finished system still counts as playing until its last particle dies.
  if (state_ == State::Playing && cycleEnded_ && particles_.empty()) state_ = State::Stopped;
}

// ---- reading ----

vec3 ParticleSystem::WorldPosition(const Particle& p) const {
  return main.simulationSpace == ParticleSimulationSpace::World ? p.position
                                                                : transform().TransformPoint(p.position);
}

vec4 ParticleSystem::ColorOf(const Particle& p) const {
  if (!colorOverLifetime.enabled) return p.startColor;
  return p.startColor * glm::mix(colorOverLifetime.start, colorOverLifetime.end, p.age01());
}

float ParticleSystem::SizeOf(const Particle& p) const {
  if (!sizeOverLifetime.enabled) return p.startSize;
  return p.startSize * glm::mix(sizeOverLifetime.start, sizeOverLifetime.end, p.age01());
}

}  // namespace Engine
