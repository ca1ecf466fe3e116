// TaskQueue: work handed to the main thread from any thread (an SDK callback,
// a download that finished). Post is safe from any thread; the scene runs what
// was posted at one fixed point of its frame, right after the input snapshot.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace Engine {

class TaskQueue {
 public:
  using Task = std::function<void()>;

  // Queues `task` for the main thread; safe from any thread. An empty task is
  // refused with a log line.
  void Post(Task task);
  // Runs, in the order they were posted, the tasks posted before this call
  // began; tasks posted meanwhile (by a task, or another thread) wait for the
  // next call. Main thread only. Returns how many ran.
  std::size_t RunPending();
  std::size_t pendingCount() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Task> pending_;
  std::vector<Task> running_;  // RunPending's own list, kept to reuse its memory
};

}  // namespace Engine
