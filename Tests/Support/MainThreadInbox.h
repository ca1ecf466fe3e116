// Stands in for the frame's main-thread task step in service tests: workers
// post into it, and the test thread drains it while it waits.
#pragma once

#include "Engine/Services/ServiceTask.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Testing {

class MainThreadInbox {
 public:
  Engine::MainThreadPost poster() {
    return [this](std::function<void()> f) {
      std::lock_guard lock(mutex_);
      posted_.push_back(std::move(f));
    };
  }
  // Runs what was posted so far; returns how many ran.
  int Drain() {
    std::vector<std::function<void()>> now;
    {
      std::lock_guard lock(mutex_);
      now.swap(posted_);
    }
    for (auto& f : now) f();
    return static_cast<int>(now.size());
  }
  // Drains until `done` holds or `seconds` have passed; returns `done()`.
  bool DrainUntil(const std::function<bool()>& done, double seconds = 5.0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < until) {
      if (Drain() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Drain();
    return done();
  }

 private:
  std::mutex mutex_;
  std::vector<std::function<void()>> posted_;
};

}  // namespace Testing
