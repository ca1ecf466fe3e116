// The main-thread task queue: a locked list swapped out whole at each run.
#include "Engine/Core/TaskQueue.h"

#include "Engine/Core/Log.h"

namespace Engine {

void TaskQueue::Post(Task task) {
  if (!task) {
    Log::Warning("[core] an empty main-thread task was not posted");
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.push_back(std::move(task));
}

std::size_t TaskQueue::RunPending() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pending_.empty()) return 0;
    running_.swap(pending_);
  }
  const std::size_t n = running_.size();
  for (Task& t : running_) t();
  running_.clear();
  return n;
}

std::size_t TaskQueue::pendingCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pending_.size();
}

}  // namespace Engine
