// Event: a list of listeners called in turn, how a component tells others that
// something happened (a click, a break, an explosion) without knowing them.
#pragma once

#include "Engine/Core/Log.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Engine {

// Listeners are called in the order they were added. Invoke calls the list as
// it was when the call began: listeners added or removed meanwhile take effect
// from the next Invoke. An event nobody ever listened to is one pointer (many
// objects carry events that stay empty).
template <class... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;
  using Handle = std::uint64_t;  // 0 is never a listener's

  Event() = default;
  Event(const Event& o) : list_(o.list_ ? std::make_unique<List>(*o.list_) : nullptr) {}
  Event(Event&&) noexcept = default;
  Event& operator=(const Event& o) {
    if (this != &o) list_ = o.list_ ? std::make_unique<List>(*o.list_) : nullptr;
    return *this;
  }
  Event& operator=(Event&&) noexcept = default;

  // Adds a listener; an empty one is refused with a log line (handle 0).
  Handle AddListener(Listener listener) {
    if (!listener) {
      Log::Warning("[event] an empty listener was not added");
      return 0;
    }
    // Kept once made, so handles are never given twice.
    if (!list_) list_ = std::make_unique<List>();
    list_->entries.push_back({++list_->lastHandle, std::move(listener)});
    return list_->lastHandle;
  }
  void RemoveListener(Handle handle) {
    if (list_) std::erase_if(list_->entries, [handle](const Entry& e) { return e.handle == handle; });
  }
  void RemoveAllListeners() {
    if (list_) list_->entries.clear();
  }
  std::size_t listenerCount() const { return list_ ? list_->entries.size() : 0; }

  void Invoke(Args... args) const {
    if (!list_ || list_->entries.empty()) return;
    const std::vector<Entry> now = list_->entries;
    for (const Entry& e : now) e.listener(args...);
  }

 private:
  struct Entry {
    Handle handle;
    Listener listener;
  };
  struct List {
    std::vector<Entry> entries;
    Handle lastHandle = 0;
  };
  std::unique_ptr<List> list_;
};

}  // namespace Engine
