// Awaiters of timed routines: each records its wait with the scheduler.
#include "Engine/Core/Routine.h"

#include "Engine/Core/Component.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/RoutineScheduler.h"

#include <exception>

namespace Engine {

bool RoutineHandle::IsRunning() const {
  auto s = state_.lock();
  return s && !s->finished && !s->stopped;
}

void RoutineHandle::Stop() {
  if (auto s = state_.lock()) s->stopped = true;
}

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (handle_) handle_.destroy();
    handle_ = o.handle_;
    o.handle_ = nullptr;
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

void Routine::promise_type::unhandled_exception() noexcept {
  // Game code does not throw; an exception escaping a routine is a programming error.
  try {
    std::rethrow_exception(std::current_exception());
  } catch (const std::exception& e) {
    Log::Error("[routine] unhandled exception: {}", e.what());
  } catch (...) {
    Log::Error("[routine] unhandled exception");
  }
  std::terminate();
}

void Routine::Awaiter::await_suspend(std::coroutine_handle<>) noexcept {
  promise->scheduler->Suspend(*promise->state, kind, amount, std::move(condition));
}

Routine::ChildAwaiter Routine::promise_type::await_transform(Routine child) {
  return {this, scheduler->Start(*state->owner, std::move(child))};
}

Routine::ChildAwaiter Routine::promise_type::await_transform(RoutineHandle running) {
  return {this, running.state().lock()};
}

bool Routine::ChildAwaiter::await_ready() const noexcept {
  return !child || child->finished || child->stopped;
}

void Routine::ChildAwaiter::await_suspend(std::coroutine_handle<>) noexcept {
  child->waitingParent = promise->state;
  promise->scheduler->Suspend(*promise->state, WaitKind::Routine, 0.0, {});
}

}  // namespace Engine
