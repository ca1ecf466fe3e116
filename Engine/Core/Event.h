// Event: a list of listeners called in turn, how a component tells others that
// something happened (a click, a break, an explosion) without knowing them.
#pragma once

#include "Engine/Core/Log.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace Engine {

// Listeners are called in the order they were added. Invoke calls the list as
// it was when the call began: listeners added or removed meanwhile take effect
// from the next Invoke.
template <class... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;
  using Handle = std::uint64_t;  // 0 is never a listener's

  // Adds a listener; an empty one is refused with a log line (handle 0).
  Handle AddListener(Listener listener) {
    if (!listener) {
      Log::Warning("[event] an empty listener was not added");
      return 0;
    }
    listeners_.push_back({++lastHandle_, std::move(listener)});
    return lastHandle_;
  }
  void RemoveListener(Handle handle) {
    std::erase_if(listeners_, [handle](const Entry& e) { return e.handle == handle; });
  }
  void RemoveAllListeners() { listeners_.clear(); }
  std::size_t listenerCount() const { return listeners_.size(); }

  void Invoke(Args... args) const {
    const std::vector<Entry> now = listeners_;
    for (const Entry& e : now) e.listener(args...);
  }

 private:
  struct Entry {
    Handle handle;
    Listener listener;
  };
  std::vector<Entry> listeners_;
  Handle lastHandle_ = 0;
};

}  // namespace Engine
