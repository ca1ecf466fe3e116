// The asynchronous work of the outside services: a task that completes once,
// from any thread, with an outcome, and continuations that run on the main
// thread (posted there through the poster the service was given).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Engine {

enum class TaskOutcome { Completed, Faulted, Cancelled };

// Hands a piece of work to the main thread; it runs there at the frame's
// fixed point for main-thread tasks. Safe to call from any thread.
using MainThreadPost = std::function<void(std::function<void()>)>;

class ServiceTask : public std::enable_shared_from_this<ServiceTask> {
 public:
  static std::shared_ptr<ServiceTask> Make() { return std::make_shared<ServiceTask>(); }
  // A task already done.
  static std::shared_ptr<ServiceTask> Done(TaskOutcome outcome);

  // The first call decides; later ones are ignored. Continuations run (or are
  // posted) from the thread that completes the task.
  void Complete(TaskOutcome outcome);
  bool IsDone() const;
  TaskOutcome outcome() const;

  // Once this task is done, posts `then(outcome)` through `post`; the returned
  // task completes (Completed) after `then` has run on the main thread. With no
  // poster the continuation is dropped and the returned task is Cancelled.
  std::shared_ptr<ServiceTask> ContinueWithOnMainThread(const MainThreadPost& post,
                                                        std::function<void(TaskOutcome)> then);

 private:
  void WhenDone(std::function<void(TaskOutcome)> f);

  mutable std::mutex mutex_;
  bool done_ = false;
  TaskOutcome outcome_ = TaskOutcome::Completed;
  std::vector<std::function<void(TaskOutcome)>> waiting_;
};

}  // namespace Engine
