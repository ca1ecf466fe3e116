#include "Engine/Core/ReservedRange.h"

#include <sys/mman.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace Engine {

namespace {

#ifdef MADV_POPULATE_WRITE
// The thread that fills the ranges' next steps ahead, in the order asked.
class AheadFiller {
 public:
  struct Ask {
    char* from;
    std::size_t bytes;
    std::atomic<std::size_t>* filledTo;  // set to `to` once filled
    std::size_t to;
  };

  // False when no thread could be had (the caller then fills as it goes).
  bool Take(const Ask& ask) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!started_) {
      try {
        std::thread([this] { Run(); }).detach();
      } catch (const std::system_error&) {
        return false;
      }
      started_ = true;
    }
    try {
      asks_.push_back(ask);
    } catch (const std::bad_alloc&) {
      return false;
    }
    wake_.notify_one();
    return true;
  }

 private:
  void Run() {
    for (;;) {
      std::unique_lock<std::mutex> guard(lock_);
      wake_.wait(guard, [this] { return !asks_.empty(); });
      const Ask ask = asks_.front();
      asks_.pop_front();
      guard.unlock();
      ReservedRange::Fill(ask.from, ask.bytes);
      ask.filledTo->store(ask.to, std::memory_order_release);
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<Ask> asks_;
  bool started_ = false;
};

AheadFiller& TheAheadFiller() {
  // Never destroyed: its thread may still be filling when the program ends.
  static AheadFiller* filler = new AheadFiller;
  return *filler;
}
#endif

// How many steps past the one in use are filled ahead: a burst of Bullet's
// blocks uses a step about as fast as the filler fills one.
constexpr std::size_t kStepsAhead = 2;

}  // namespace

ReservedRange::ReservedRange(std::size_t bytes, std::size_t fillBytes) : bytes_(bytes), fillBytes_(fillBytes) {
  void* range = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (range != MAP_FAILED) base_ = static_cast<char*>(range);
}

char* ReservedRange::Carve(std::size_t bytes) {
  if (base_ == nullptr || bytes_ - used_ < bytes) return nullptr;
  char* piece = base_ + used_;
  if (used_ % fillBytes_ == 0) {
    const std::size_t step = std::min(fillBytes_, bytes_ - used_);
    // Steps asked ahead are filled in order, so this one is resident once the
    // filling thread is past it.
    if (filledTo_.load(std::memory_order_acquire) < used_ + step) Fill(piece, step);
#ifdef MADV_POPULATE_WRITE
    // The next steps, each asked on its own so that each counts as filled once done.
    const std::size_t ahead = std::min(bytes_, used_ + step + kStepsAhead * fillBytes_);
    for (std::size_t next = std::max(askedTo_, used_ + step); next < ahead;) {
      const std::size_t to = next + std::min(fillBytes_, bytes_ - next);
      if (!TheAheadFiller().Take({base_ + next, to - next, &filledTo_, to})) break;
      askedTo_ = next = to;
    }
#endif
  }
  used_ += bytes;
  return piece;
}

void ReservedRange::Fill([[maybe_unused]] void* from, [[maybe_unused]] std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  madvise(from, bytes, MADV_POPULATE_WRITE);
#endif
}

}  // namespace Engine
