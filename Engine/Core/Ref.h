// Ref<T>: how game code holds another object or component. A handle, not an
// owner: the scene alone owns objects and components. It tests false once the
// target has been destroyed and never keeps the target's memory alive (only
// the target's small lifeline). Reading through a handle whose target is gone
// stops the program with a message: it is a fault in the caller, never a read
// of freed memory.
#pragma once

#include "Engine/Core/Lifeline.h"

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace Engine {

namespace detail {
// Logs the fault and aborts.
[[noreturn]] void ReadThroughDeadHandle(const char* where);
}  // namespace detail

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  // Engine internals (Self, GetComponent): a handle to a live target.
  Ref(T* target, Lifeline* life) : p_(target), life_(life) {
    if (life_ != nullptr) life_->Retain();
  }
  Ref(const Ref& o) : Ref(o.p_, o.life_) {}
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)), life_(std::exchange(o.life_, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : Ref(o.p_, o.life_) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(Ref<U>&& o) noexcept
      : p_(std::exchange(o.p_, nullptr)), life_(std::exchange(o.life_, nullptr)) {}
  ~Ref() {
    if (life_ != nullptr) life_->Release();
  }
  Ref& operator=(Ref o) noexcept {
    std::swap(p_, o.p_);
    std::swap(life_, o.life_);
    return *this;
  }

  // True while the target exists: set and not yet destroyed.
  explicit operator bool() const { return life_ != nullptr && life_->alive(); }
  bool IsAlive() const { return static_cast<bool>(*this); }
  // True when no target was ever set (a destroyed target is still "set").
  bool IsNull() const { return life_ == nullptr; }

  // The target; null for an empty handle. A destroyed target is a fault.
  T* Get() const {
    if (life_ != nullptr && !life_->alive()) detail::ReadThroughDeadHandle(__PRETTY_FUNCTION__);
    return p_;
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  void Reset() { *this = Ref(); }

  // Who the handle names, alive or not: equal for every handle to one target and
  // never reused while a handle to it exists. For maps and sets keyed by target.
  const void* Identity() const { return life_; }
  template <class U>
  bool operator==(const Ref<U>& o) const {
    return Identity() == o.Identity();
  }
  // Names this live object (`target` is a live address; a dead handle names nothing).
  bool Is(const void* target) const { return *this && static_cast<const void*>(p_) == target; }

 private:
  template <class U>
  friend class Ref;
  template <class To, class From>
  friend Ref<To> RefCast(const Ref<From>& r);

  T* p_ = nullptr;
  Lifeline* life_ = nullptr;
};

// A handle of another type to the same live target, or none (a destroyed
// target is not looked at: it counts as none).
template <class To, class From>
Ref<To> RefCast(const Ref<From>& r) {
  if (!r) return nullptr;
  To* t = dynamic_cast<To*>(r.p_);
  return t != nullptr ? Ref<To>(t, r.life_) : Ref<To>();
}

}  // namespace Engine

template <class T>
struct std::hash<Engine::Ref<T>> {
  std::size_t operator()(const Engine::Ref<T>& r) const noexcept {
    return std::hash<const void*>()(r.Identity());
  }
};
