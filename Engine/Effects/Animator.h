// Animator: plays a small procedural clip on its object's local transform
// (a spin about an axis and an offset curve, enough for a gun's barrel spin and
// recoil), on the scaled clock, at a playback speed where 0 freezes the pose.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Math/Math.h"

#include <initializer_list>
#include <vector>

namespace Engine {

// A value over time through keys (time, value), straight lines between them,
// held flat before the first key and after the last.
struct AnimationCurve {
  std::vector<vec2> keys;  // sorted by time

  AnimationCurve() = default;
  AnimationCurve(std::initializer_list<vec2> k) : keys(k) {}
  float Evaluate(float time) const;
  // Time of the last key (0 with no keys).
  float length() const { return keys.empty() ? 0.0f : keys.back().x; }
};

// The clip: every part is optional (zero spin, empty curve).
struct ProceduralClip {
  // Turns about `spinAxis` (the object's own axis) at this many degrees a second.
  vec3 spinAxis{0.0f, 0.0f, 1.0f};
  float spinDegreesPerSecond = 0.0f;
  // Moves along `offsetDirection` (in the parent's space) by offsetCurve's value.
  vec3 offsetDirection{0.0f, 0.0f, -1.0f};
  AnimationCurve offsetCurve;
  // The offset curve repeats over its length; otherwise it holds its last value.
  bool loop = true;
};

class Animator : public Component {
 public:
  // Clip seconds per second of game time: 1 plays, 0 freezes the pose where it
  // is, 2 plays twice as fast, negative runs backward.
  float speed = 1.0f;
  // Runs on real time instead of the scaled clock.
  bool useUnscaledTime = false;
  ProceduralClip clip;

  // Seconds of clip time played so far.
  float clipTime() const { return clipTime_; }
  // Goes back to the clip's start and takes the animation off the pose.
  void Rewind();
  // Advances the clip by `seconds` of game time (times `speed`); every frame does this.
  void Advance(float seconds);

 protected:
  void Update() override;

 private:
  void Apply();
  // What the clip last added to the pose, so that others may move the object
  // too: the animation is taken off and put back on each frame, not written over.
  vec3 appliedOffset_{0.0f};
  quat appliedRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  float clipTime_ = 0.0f;
};

}  // namespace Engine
