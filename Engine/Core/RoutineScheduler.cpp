// Resumes routines in the order they were started, each at its point in the frame.
#include "Engine/Core/RoutineScheduler.h"

#include "Engine/Core/Component.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Time.h"
#include "Engine/Core/VectorSlack.h"

namespace Engine {

RoutineScheduler::~RoutineScheduler() { StopAll(); }

RoutineStateRef RoutineScheduler::Start(Component& owner, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return {};
  RoutineStateRef s(&h.promise().record());
  s->owner = owner.Self();
  s->ownerObject = &owner.gameObject();
  s->ownerEpoch = s->ownerObject->activationEpoch();
  s->seenDeactivations = deactivations_;
  h.promise().scheduler = this;
  return Schedule(std::move(s));
}

RoutineStateRef RoutineScheduler::StartForScene(Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return {};
  RoutineStateRef s(&h.promise().record());
  s->ownedByScene = true;
  h.promise().scheduler = this;
  return Schedule(std::move(s));
}

RoutineStateRef RoutineScheduler::Schedule(RoutineStateRef s) {
  if (startFrame_ != time_.frameCount) {
    startFrame_ = time_.frameCount;
    startsFrom_ = routines_.size();
  }
  routines_.push_back(s);
  Run(s);
  return s;
}

void RoutineScheduler::SetWait(RoutineState& s, WaitKind kind) {
  if (s.wait == WaitKind::EndOfFrame) --endOfFrameWaits_;
  if (kind == WaitKind::EndOfFrame) ++endOfFrameWaits_;
  s.wait = kind;
}

void RoutineScheduler::Suspend(RoutineState& s, WaitKind kind, double amount,
                               const std::function<bool()>* condition) {
  SetWait(s, kind);
  s.issuedFrame = time_.frameCount;
  if (kind == WaitKind::Until) s.condition = condition;
  if (kind == WaitKind::GameSeconds) s.until = time_.time + amount;
  if (kind == WaitKind::RealSeconds) s.until = time_.realtimeSinceStartup + amount;
  s.issuedPhase = phaseSerial_;
}

void RoutineScheduler::Run(const RoutineStateRef& s) {
  if (s->finished || s->stopped || s->running || OwnerGone(*s)) return;
  SetWait(*s, WaitKind::None);
  s->running = true;
  const auto frame = s->frame();
  frame.resume();
  s->running = false;
  if (frame.done()) Finish(*s);
}

void RoutineScheduler::Finish(RoutineState& s) {
  s.finished = true;
  doomed_ = true;
  SetWait(s, WaitKind::None);
  if (auto parent = std::move(s.waitingParent)) {
    if (parent->wait == WaitKind::Routine) Run(parent);
  }
}

void RoutineScheduler::ReleaseParent(RoutineState& s) {
  // A routine that awaited a stopped one goes on at the next frame's resume point.
  if (auto parent = std::move(s.waitingParent); parent && parent->wait == WaitKind::Routine) {
    SetWait(*parent, WaitKind::NextFrame);
    parent->issuedFrame = -1;
    startFrame_ = -1;  // due at this frame's resume point, should that pass still come
  }
}

bool RoutineScheduler::OwnerGone(RoutineState& s) const {
  if (s.ownedByScene) return false;
  // The handle tests false once the owner is destroyed, freed or not.
  if (!s.owner) return true;
  // While no object has left the hierarchy since the owner's object was last
  // found active, it still is: the scans of a frame over many waiting routines
  // need not read each one's object.
  if (s.seenDeactivations == deactivations_) return false;
  if (s.ownerObject->activationEpoch() != s.ownerEpoch) return true;
  s.seenDeactivations = deactivations_;
  return false;
}

bool RoutineScheduler::Due(const RoutineState& s) const {
  // Anything issued in this frame waits for a later one; clocks get a little slack
  // so that sixty steps of 1/60 s count as one second.
  constexpr double kSlack = 1e-6;
  if (s.issuedFrame >= time_.frameCount) return false;
  switch (s.wait) {
    case WaitKind::NextFrame: return true;
    case WaitKind::GameSeconds: return time_.time + kSlack >= s.until;
    case WaitKind::RealSeconds: return time_.realtimeSinceStartup + kSlack >= s.until;
    case WaitKind::Until: return s.condition == nullptr || !*s.condition || (*s.condition)();
    default: return false;
  }
}

void RoutineScheduler::ResumeWhere(bool endOfFrame) {
  const unsigned phase = ++phaseSerial_;
  // Without a routine that can be due, the pass would only find routines whose
  // owner is gone, which the collection finds as well.
  std::size_t n = routines_.size();
  if (endOfFrame && endOfFrameWaits_ == 0) n = 0;
  if (!endOfFrame && startFrame_ == time_.frameCount) n = startsFrom_;
  for (std::size_t i = 0; i < n; ++i) {
    // The list may grow while a routine runs, but a state stays where it is.
    RoutineState& s = *routines_[i];
    if (s.finished || s.stopped || s.running) continue;
    if (OwnerGone(s)) {
      s.stopped = true;
      doomed_ = true;
      continue;
    }
    const bool due = endOfFrame ? (s.wait == WaitKind::EndOfFrame && s.issuedPhase < phase) : Due(s);
    if (due) Run(RoutineStateRef(routines_[i]));
  }
  CollectIfAny();
}

void RoutineScheduler::ResumeFrameWaits() { ResumeWhere(false); }
void RoutineScheduler::ResumeEndOfFrame() { ResumeWhere(true); }

void RoutineScheduler::CollectIfAny() {
  // A routine ends by finishing, by being stopped or with its owner: destroyed
  // (the scene collects after destroying) or gone from the hierarchy.
  if (doomed_ || collectedDeactivations_ != deactivations_) Collect();
}

void RoutineScheduler::Collect() {
  // One pass: whether a routine is gone depends on nothing a parent's release changes.
  std::vector<RoutineStateRef> dead;
  std::size_t kept = 0;
  std::size_t startsFrom = startsFrom_;
  bool keptEnded = false;
  for (std::size_t i = 0; i < routines_.size(); ++i) {
    if (i == startsFrom_) startsFrom = kept;
    RoutineState& s = *routines_[i];
    if (!s.finished && !s.stopped && !s.running && OwnerGone(s)) s.stopped = true;
    if (s.stopped) ReleaseParent(s);
    if ((s.finished || s.stopped) && !s.running) {
      SetWait(s, WaitKind::None);
      dead.push_back(std::move(routines_[i]));
    } else {
      keptEnded |= s.finished || s.stopped;
      if (kept++ != i) routines_[kept - 1] = std::move(routines_[i]);
    }
  }
  if (startsFrom_ >= routines_.size()) startsFrom = kept;
  startsFrom_ = startsFrom;
  routines_.resize(kept);
  doomed_ = keptEnded;
  collectedDeactivations_ = deactivations_;
  if (dead.empty()) return;
  ReleaseSlack(routines_);
  // Only now that the list is consistent.
  LetGo(dead);
}

void RoutineScheduler::LetGo(std::vector<RoutineStateRef>& gone) {
  // Frames first, each once: a frame's locals may hold references whose
  // release reaches back here. Then what a handle still holds says only that
  // the routine ended. A routine running right now keeps both.
  for (auto& s : gone)
    if (!s->frameGone && !s->running) {
      s->frameGone = true;
      s->frame().destroy();
    }
  for (auto& s : gone)
    if (!s->running) {
      s->owner.Reset();
      s->waitingParent = {};
    }
}

void RoutineScheduler::StopAllOf(const Component& owner) {
  for (auto& s : routines_)
    if (s->owner.Is(&owner)) {
      s->stopped = true;
      doomed_ = true;
    }
}

void RoutineScheduler::StopAll() {
  for (auto& s : routines_) {
    s->stopped = true;
    s->wait = WaitKind::None;
  }
  endOfFrameWaits_ = 0;
  startFrame_ = -1;
  doomed_ = false;
  auto all = std::move(routines_);
  routines_.clear();
  LetGo(all);
}

}  // namespace Engine
