// Ref<T>: how game code holds another object or component. It tests false once the
// target has been destroyed, yet keeps the target's memory readable (a destroyed
// block's last neighbour set can still be walked).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>

namespace Engine {

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  explicit Ref(std::shared_ptr<T> p) : p_(std::move(p)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : p_(other.Shared()) {}

  // True while the target exists: set and not yet destroyed.
  explicit operator bool() const { return p_ && p_->IsAlive(); }
  bool IsAlive() const { return static_cast<bool>(*this); }
  // True when no target was ever set (a destroyed target is still "set").
  bool IsNull() const { return p_ == nullptr; }

  // Reads the target, alive or destroyed.
  T* Get() const { return p_.get(); }
  T* operator->() const { return p_.get(); }
  T& operator*() const { return *p_; }
  const std::shared_ptr<T>& Shared() const { return p_; }
  void Reset() { p_.reset(); }

  template <class U>
  bool operator==(const Ref<U>& o) const {
    return static_cast<const void*>(p_.get()) == static_cast<const void*>(o.Get());
  }
  bool Is(const void* target) const { return p_.get() == target; }

 private:
  std::shared_ptr<T> p_;
};

template <class T, class U>
Ref<T> RefCast(const Ref<U>& r) {
  return Ref<T>(std::dynamic_pointer_cast<T>(r.Shared()));
}

}  // namespace Engine

template <class T>
struct std::hash<Engine::Ref<T>> {
  std::size_t operator()(const Engine::Ref<T>& r) const noexcept {
    return std::hash<const void*>()(r.Get());
  }
};
