// Owns every running routine of a scene and resumes each at its point in the frame.
#pragma once

#include "Engine/Core/Routine.h"

#include <memory>
#include <vector>

namespace Engine {

struct Time;

class RoutineScheduler {
 public:
  explicit RoutineScheduler(const Time& time) : time_(time) {}
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Starts `routine` on `owner`; it runs at once up to its first wait.
  std::shared_ptr<RoutineState> Start(Component& owner, Routine routine);

  // Frame phases: waits for the next frame, for seconds or for a condition; then
  // waits for the end of the frame.
  void ResumeFrameWaits();
  void ResumeEndOfFrame();
  // Releases routines that finished, were stopped or lost their owner.
  void Collect();
  void StopAll();
  void StopAllOf(const Component& owner);

  std::size_t Count() const { return routines_.size(); }
  // An object of the scene left the hierarchy (its activation epoch moved on).
  void ObjectDeactivated() { ++deactivations_; }

  // Called by the awaiters.
  void Suspend(RoutineState& s, WaitKind kind, double amount, std::function<bool()> condition);
  void Finish(RoutineState& s);
  void Run(const std::shared_ptr<RoutineState>& s);

 private:
  bool OwnerGone(RoutineState& s) const;
  bool Due(const RoutineState& s) const;
  void ResumeWhere(bool endOfFrame);
  void ReleaseParent(RoutineState& s);

  const Time& time_;
  std::vector<std::shared_ptr<RoutineState>> routines_;
  unsigned phaseSerial_ = 0;
  unsigned deactivations_ = 0;
};

}  // namespace Engine
