// Timed routines as C++20 coroutines, started on a component:
//   Routine Fade() { co_await WaitForSeconds{1}; ...; co_await NextFrame{}; }
// A routine runs at once up to its first wait. It ends with its component's object
// (destroyed or deactivated), or when its handle is stopped. Arguments are taken by
// value; keep capturing lambdas out of co_await expressions (g++ 12 mishandles them).
#pragma once

#include "Engine/Core/Ref.h"

#include <coroutine>
#include <functional>
#include <memory>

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

enum class WaitKind { None, NextFrame, GameSeconds, RealSeconds, Until, EndOfFrame, Routine };

struct RoutineState {
  std::coroutine_handle<> handle;
  Ref<Component> owner;
  const GameObject* ownerObject = nullptr;  // the owner's object, read only while `owner` lives
  unsigned ownerEpoch = 0;
  WaitKind wait = WaitKind::None;
  double until = 0.0;
  int issuedFrame = 0;
  unsigned issuedPhase = 0;
  std::function<bool()> condition;
  std::shared_ptr<RoutineState> waitingParent;  // a routine awaiting this one
  bool running = false;                         // inside a resume right now
  bool finished = false;
  bool stopped = false;
  // The scheduler's count of objects leaving the hierarchy when the owner's
  // object was last found still active (see RoutineScheduler::OwnerGone).
  unsigned seenDeactivations = 0;
};

class Routine;

// Refers to a started routine; stopping through it ends the routine.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::weak_ptr<RoutineState> s) : state_(std::move(s)) {}
  bool IsRunning() const;
  void Stop();
  const std::weak_ptr<RoutineState>& state() const { return state_; }

 private:
  std::weak_ptr<RoutineState> state_;
};

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct Awaiter {
    promise_type* promise;
    WaitKind kind;
    double amount = 0.0;
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) noexcept;
    void await_resume() const noexcept {}
  };

  // Awaiting another routine: it starts on the same component; this one goes on
  // when it has ended (finished or stopped).
  struct ChildAwaiter {
    promise_type* promise;
    std::shared_ptr<RoutineState> child;
    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<>) noexcept;
    void await_resume() const noexcept {}
  };

  struct promise_type {
    RoutineScheduler* scheduler = nullptr;
    std::shared_ptr<RoutineState> state;  // released with the frame

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;

    Awaiter await_transform(WaitForSeconds w) { return {this, WaitKind::GameSeconds, w.seconds, {}}; }
    Awaiter await_transform(WaitForSecondsRealtime w) {
      return {this, WaitKind::RealSeconds, w.seconds, {}};
    }
    Awaiter await_transform(NextFrame) { return {this, WaitKind::NextFrame, 0.0, {}}; }
    Awaiter await_transform(EndOfFrame) { return {this, WaitKind::EndOfFrame, 0.0, {}}; }
    Awaiter await_transform(WaitUntil w) {
      return {this, WaitKind::Until, 0.0, std::move(w.condition)};
    }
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
