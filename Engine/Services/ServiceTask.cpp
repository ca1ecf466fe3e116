// Task completion and main-thread continuations.
#include "Engine/Services/ServiceTask.h"

namespace Engine {

// Completes a task once and hands its outcome to the waiting continuations. WhenDone queues a
// continuation, or runs it at once if the task is already done, and ContinueWithOnMainThread
// builds on it to post work and complete a second task afterwards.
std::shared_ptr<ServiceTask> ServiceTask::Done(TaskOutcome outcome) {
  auto t = Make();
  t->Complete(outcome);
  return t;
}

void ServiceTask::Complete(TaskOutcome outcome) {
  std::vector<std::function<void(TaskOutcome)>> run;
  {
    std::lock_guard lock(mutex_);
    if (done_) return;
    done_ = true;
    outcome_ = outcome;
    run.swap(waiting_);
  }
  // Runs after the lock is released, so a continuation may call back into this task without
  // deadlocking on its mutex.
  for (auto& f : run) f(outcome);
}

bool ServiceTask::IsDone() const {
  std::lock_guard lock(mutex_);
  return done_;
}

TaskOutcome ServiceTask::outcome() const {
  std::lock_guard lock(mutex_);
  return outcome_;
}

void ServiceTask::WhenDone(std::function<void(TaskOutcome)> f) {
  std::unique_lock lock(mutex_);
  if (!done_) {
    waiting_.push_back(std::move(f));
    return;
  }
  const TaskOutcome o = outcome_;
  lock.unlock();
  f(o);
}

std::shared_ptr<ServiceTask> ServiceTask::ContinueWithOnMainThread(
    const MainThreadPost& post, std::function<void(TaskOutcome)> then) {
  auto next = Make();
  if (!post) {
    next->Complete(TaskOutcome::Cancelled);
    return next;
  }
  WhenDone([post, then = std::move(then), next](TaskOutcome o) {
    post([then, next, o] {
      then(o);
      next->Complete(TaskOutcome::Completed);
    });
  });
  return next;
}

}  // namespace Engine
