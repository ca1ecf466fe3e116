// Awaiters of timed routines: each records its wait with the scheduler.
#include "Engine/Core/Routine.h"

#include "Engine/Core/Component.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/RoutineScheduler.h"
#include "Engine/Core/SmallPool.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// The frame's bytes rounded to 16: the record's and the frame's sizes are
// multiples of 16, and the pool's slots of such sizes keep 16-byte alignment,
// which a frame may need.
constexpr std::size_t kUnit = 16;
constexpr std::size_t kLargestFrame = std::size_t(UINT16_MAX) * kUnit;

RoutineState* RecordOf(void* frame) {
  return reinterpret_cast<RoutineState*>(static_cast<char*>(frame) - kRoutineRecordBytes);
}

void FreeRecord(RoutineState* s) noexcept {
  const std::size_t bytes = kRoutineRecordBytes + std::size_t(s->frameUnits) * kUnit;
  s->~RoutineState();
  PoolFree(s, bytes);
}

}  // namespace

void* Routine::promise_type::operator new(std::size_t bytes) {
  if (bytes > kLargestFrame) {
    // A programming error (a routine with a megabyte of locals), said before it stops.
    std::fprintf(stderr, "[core] a routine's frame of %zu bytes is over the largest of %zu\n", bytes, kLargestFrame);
    std::abort();
  }
  const std::size_t all = kRoutineRecordBytes + (bytes + kUnit - 1) / kUnit * kUnit;
  void* memory = PoolAllocate(all, FrameKind(all));
  new (memory) RoutineState;
  return static_cast<char*>(memory) + kRoutineRecordBytes;
}

void Routine::promise_type::operator delete(void* frame, std::size_t bytes) noexcept {
  RoutineState* s = RecordOf(frame);
  s->frameGone = true;
  s->frameUnits = static_cast<std::uint16_t>((bytes + kUnit - 1) / kUnit);
  if (s->refs == 0) FreeRecord(s);
}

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

void Routine::Awaiter::await_suspend(Handle h) noexcept {
  promise_type& p = h.promise();
  p.scheduler->Suspend(p.record(), kind, amount, nullptr);
}

void Routine::ConditionAwaiter::await_suspend(Handle h) noexcept {
  promise_type& p = h.promise();
  p.scheduler->Suspend(p.record(), WaitKind::Until, 0.0, &condition);
}

Routine::ChildAwaiter Routine::promise_type::await_transform(Routine child) {
  return {scheduler->Start(*record().owner, std::move(child))};
}

Routine::ChildAwaiter Routine::promise_type::await_transform(RoutineHandle running) {
  return {running.state()};
}

bool Routine::ChildAwaiter::await_ready() const noexcept {
  return !child || child->finished || child->stopped;
}

void Routine::ChildAwaiter::await_suspend(Handle h) noexcept {
  promise_type& p = h.promise();
  child->waitingParent = RoutineStateRef(&p.record());
  p.scheduler->Suspend(p.record(), WaitKind::Routine, 0.0, nullptr);
}

}  // namespace Engine
