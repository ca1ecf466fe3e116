// Owns every running routine of a scene and resumes each at its point in the frame.
#pragma once

#include "Engine/Core/Routine.h"

#include <cstddef>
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
  RoutineStateRef Start(Component& owner, Routine routine);
  // Starts `routine` for the scene itself: no object's destruction or
  // switching off stops it.
  RoutineStateRef StartForScene(Routine routine);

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

  // Called by the awaiters and handles.
  void Suspend(RoutineState& s, WaitKind kind, double amount, const std::function<bool()>* condition);
  void Finish(RoutineState& s);
  void Run(const RoutineStateRef& s);
  // A routine was stopped: the next collection looks for it.
  void Doomed() { doomed_ = true; }

 private:
  RoutineStateRef Schedule(RoutineStateRef s);
  bool OwnerGone(RoutineState& s) const;
  bool Due(const RoutineState& s) const;
  void ResumeWhere(bool endOfFrame);
  void ReleaseParent(RoutineState& s);
  void SetWait(RoutineState& s, WaitKind kind);
  // Collects unless nothing can have ended since the last collection.
  void CollectIfAny();
  // Destroys the frames of routines the list has let go of and drops what
  // their records hold.
  void LetGo(std::vector<RoutineStateRef>& gone);

  const Time& time_;
  std::vector<RoutineStateRef> routines_;
  unsigned phaseSerial_ = 0;
  unsigned deactivations_ = 0;
  // Routines started in frame `startFrame_` are those from `startsFrom_` on: in
  // that frame none of them is due at the frame's resume point (each issued its
  // wait in it), so that pass ends before them.
  int startFrame_ = -1;
  std::size_t startsFrom_ = 0;
  // Routines waiting for the end of the frame (finished, stopped or not).
  std::size_t endOfFrameWaits_ = 0;
  // Whether a routine may have finished or been stopped since the last
  // collection, and the count of objects that had left the hierarchy then.
  bool doomed_ = false;
  unsigned collectedDeactivations_ = 0;
};

}  // namespace Engine
