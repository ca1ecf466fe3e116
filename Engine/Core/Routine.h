// Timed routines as C++20 coroutines, started on a component:
//   Routine Fade() { co_await WaitForSeconds{1}; ...; co_await NextFrame{}; }
// A routine runs at once up to its first wait. It ends with its component's object
// (destroyed or deactivated), or when its handle is stopped. Arguments are taken by
// value; keep capturing lambdas out of co_await expressions (g++ 12 mishandles them).
#pragma once

#include "Engine/Core/Ref.h"

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

namespace Engine {

class Component;
class GameObject;
class RoutineScheduler;

// Waits on the game clock (stands still at time scale 0); always at least one frame.
struct WaitForSeconds {
  float seconds;
};
// Waits on the real clock; always at least one frame.
struct WaitForSecondsRealtime {
  float seconds;
};
// Resumes in the next frame, after that frame's updates.
struct NextFrame {};
// Resumes after the current frame has been drawn.
struct EndOfFrame {};
// Resumes in the first later frame, after the updates, in which the condition holds.
struct WaitUntil {
  std::function<bool()> condition;
};

enum class WaitKind : unsigned char { None, NextFrame, GameSeconds, RealSeconds, Until, EndOfFrame, Routine };

struct RoutineState;

// A counted reference to a routine's record, held by the scheduler, by a
// parent awaiting it and by handles. Routines live on the main thread, so the
// count is a plain one.
class RoutineStateRef {
 public:
  RoutineStateRef() = default;
  explicit RoutineStateRef(RoutineState* s);
  RoutineStateRef(const RoutineStateRef& o) : RoutineStateRef(o.s_) {}
  RoutineStateRef(RoutineStateRef&& o) noexcept : s_(o.s_) { o.s_ = nullptr; }
  RoutineStateRef& operator=(RoutineStateRef o) noexcept {
    std::swap(s_, o.s_);
    return *this;
  }
  ~RoutineStateRef() {
    if (s_ != nullptr) Drop(s_);
  }
  RoutineState* get() const { return s_; }
  RoutineState* operator->() const { return s_; }
  RoutineState& operator*() const { return *s_; }
  explicit operator bool() const { return s_ != nullptr; }

 private:
  // Out of line: a free inlined into every holder's destructor makes g++ warn
  // of a use after free it cannot rule out.
  static void Drop(RoutineState* s) noexcept;
  RoutineState* s_ = nullptr;
};

// A routine's record sits just ahead of its frame, in one allocation from
// slabs of the frame's size class (routines are made by the hundred thousand
// in a burst, one per new block; those of one size tend to end together). The
// allocation goes back once the frame is destroyed and nothing refers to the
// record any more.
struct RoutineState {
  Ref<Component> owner;
  const GameObject* ownerObject = nullptr;  // the owner's object, read only while `owner` lives
  RoutineStateRef waitingParent;            // a routine awaiting this one
  union {
    double until = 0.0;  // a wait on a clock
    // A wait for a condition, kept in the routine's frame by its awaiter.
    const std::function<bool()>* condition;
  };
  int issuedFrame = 0;
  unsigned issuedPhase = 0;
  unsigned ownerEpoch = 0;
  // The scheduler's count of objects leaving the hierarchy when the owner's
  // object was last found still active (see RoutineScheduler::OwnerGone).
  unsigned seenDeactivations = 0;
  std::uint32_t refs = 0;
  WaitKind wait = WaitKind::None;
  bool running : 1 = false;  // inside a resume right now
  bool finished : 1 = false;
  bool stopped : 1 = false;
  bool ownedByScene : 1 = false;  // no component owns it: it ends only with the scene
  bool frameGone : 1 = false;  // the frame is destroyed (or being destroyed)
  // The frame's size in 16-byte units, told when it is destroyed.
  std::uint16_t frameUnits = 0;

  // The routine's frame (while it is not gone).
  std::coroutine_handle<> frame() const;
};
static_assert(sizeof(RoutineState) <= 64, "a routine's record is one cache line");

// Bytes ahead of a frame (keeping the frame 16-aligned).
inline constexpr std::size_t kRoutineRecordBytes = (sizeof(RoutineState) + 15) / 16 * 16;

inline std::coroutine_handle<> RoutineState::frame() const {
  return std::coroutine_handle<>::from_address(
      const_cast<char*>(reinterpret_cast<const char*>(this)) + kRoutineRecordBytes);
}

inline RoutineStateRef::RoutineStateRef(RoutineState* s) : s_(s) {
  if (s_ != nullptr) ++s_->refs;
}

class Routine;

// Refers to a started routine; stopping through it ends the routine. It keeps
// only the routine's small record, which says whether the routine still runs.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(RoutineStateRef s) : state_(std::move(s)) {}
  bool IsRunning() const;
  void Stop();
  const RoutineStateRef& state() const { return state_; }

 private:
  RoutineStateRef state_;
};

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  // A wait on the clocks or the frame: 8 bytes in the routine's frame.
  struct Awaiter {
    WaitKind kind;
    float amount = 0.0f;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Handle h) noexcept;
    void await_resume() const noexcept {}
  };

  // A wait for a condition, which the scheduler reads here while it waits.
  struct ConditionAwaiter {
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Handle h) noexcept;
    void await_resume() const noexcept {}
  };

  // Awaiting another routine: it starts on the same component; this one goes on
  // when it has ended (finished or stopped).
  struct ChildAwaiter {
    RoutineStateRef child;
    bool await_ready() const noexcept;
    void await_suspend(Handle h) noexcept;
    void await_resume() const noexcept {}
  };

  struct promise_type {
    RoutineScheduler* scheduler = nullptr;

    // Each frame comes with its record ahead of it.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* frame, std::size_t bytes) noexcept;
    // The record ahead of the frame: g++ and clang give as a frame's address
    // the address its operator new returned.
    RoutineState& record() {
      return *reinterpret_cast<RoutineState*>(static_cast<char*>(Handle::from_promise(*this).address()) -
                                              kRoutineRecordBytes);
    }

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;

    Awaiter await_transform(WaitForSeconds w) { return {WaitKind::GameSeconds, w.seconds}; }
    Awaiter await_transform(WaitForSecondsRealtime w) { return {WaitKind::RealSeconds, w.seconds}; }
    Awaiter await_transform(NextFrame) { return {WaitKind::NextFrame, 0.0f}; }
    Awaiter await_transform(EndOfFrame) { return {WaitKind::EndOfFrame, 0.0f}; }
    ConditionAwaiter await_transform(WaitUntil w) { return {std::move(w.condition)}; }
    ChildAwaiter await_transform(Routine child);
    ChildAwaiter await_transform(RoutineHandle running);
  };

  Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = nullptr; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  // Hands the coroutine frame over to the scheduler.
  Handle Release() {
    Handle h = handle_;
    handle_ = nullptr;
    return h;
  }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  Handle handle_;
};

}  // namespace Engine
