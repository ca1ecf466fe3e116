// Awaiters of timed routines: each records its wait with the scheduler.
#include "Engine/Core/Routine.h"

#include "Engine/Core/Component.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/RoutineScheduler.h"
#include "Engine/Core/SmallPool.h"

#include <exception>
#include <new>

namespace Engine {

namespace {

// A size class of frames: slabs for each, apart from the pool's shared ones.
constexpr std::size_t kFrameClasses = 64;

PoolKind* FrameKind(std::size_t bytes) {
  static PoolKind* const* const kinds = [] {
    auto* k = new PoolKind*[kFrameClasses];  // for the program's life, as every pool kind
    for (std::size_t i = 0; i < kFrameClasses; ++i) k[i] = NewPoolKind();
    return k;
  }();
  const std::size_t i = bytes / 16;
  return i < kFrameClasses ? kinds[i] : nullptr;
}

// The record and the frame, in multiples of 16 bytes: the pool's slots of such
// sizes keep 16-byte alignment, which a frame may need.
std::size_t AllocationBytes(std::size_t frameBytes) { return kRoutineRecordBytes + (frameBytes + 15) / 16 * 16; }

RoutineState* RecordOf(void* frame) {
  return reinterpret_cast<RoutineState*>(static_cast<char*>(frame) - kRoutineRecordBytes);
}

void FreeRecord(RoutineState* s) noexcept {
  const std::size_t bytes = AllocationBytes(s->frameBytes);
  s->~RoutineState();
  PoolFree(s, bytes);
}

}  // namespace

void* Routine::promise_type::operator new(std::size_t bytes) {
  const std::size_t all = AllocationBytes(bytes);
  void* memory = PoolAllocate(all, FrameKind(all));
  new (memory) RoutineState;
  return static_cast<char*>(memory) + kRoutineRecordBytes;
}

void Routine::promise_type::operator delete(void* frame, std::size_t bytes) noexcept {
  RoutineState* s = RecordOf(frame);
  s->frameGone = true;
  s->frameBytes = static_cast<std::uint32_t>(bytes);
  if (s->refs == 0) FreeRecord(s);
}

// The frame's address is where operator new put it (g++ and clang hand back
// that address for a frame).
Routine::promise_type::promise_type() : state(RecordOf(Handle::from_promise(*this).address())) {}

void RoutineStateRef::Drop(RoutineState* s) noexcept {
  if (--s->refs == 0 && s->frameGone) FreeRecord(s);
}

// A record the scheduler let go of is finished or stopped.
bool RoutineHandle::IsRunning() const { return state_ && !state_->finished && !state_->stopped; }

void RoutineHandle::Stop() {
  if (!state_ || state_->stopped) return;
  state_->stopped = true;
  if (!state_->frameGone) Routine::Handle::from_address(state_->frame().address()).promise().scheduler->Doomed();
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
  promise->scheduler->Suspend(*promise->state, kind, amount, nullptr);
}

void Routine::ConditionAwaiter::await_suspend(std::coroutine_handle<>) noexcept {
  promise->scheduler->Suspend(*promise->state, WaitKind::Until, 0.0, &condition);
}

Routine::ChildAwaiter Routine::promise_type::await_transform(Routine child) {
  return {this, scheduler->Start(*state->owner, std::move(child))};
}

Routine::ChildAwaiter Routine::promise_type::await_transform(RoutineHandle running) {
  return {this, running.state()};
}

bool Routine::ChildAwaiter::await_ready() const noexcept {
  return !child || child->finished || child->stopped;
}

void Routine::ChildAwaiter::await_suspend(std::coroutine_handle<>) noexcept {
  child->waitingParent = RoutineStateRef(promise->state);
  promise->scheduler->Suspend(*promise->state, WaitKind::Routine, 0.0, nullptr);
}

}  // namespace Engine
