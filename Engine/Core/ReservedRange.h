// ReservedRange: address space reserved once (nothing is resident until used)
// and handed out front to back in pieces, its pages filled a step at a time in
// one call as the pieces reach them. A burst of a hundred thousand small
// objects in one frame would otherwise fault its pages in one at a time, which
// costs a good share of that frame. While one step's pages are used, the next
// step's are filled on a thread of its own, so that the thread carving finds
// them resident (it fills them itself when that thread has not got there yet).
// Where the fill call is not known, pages come as they are touched. The range
// is never given back: its owners live as long as the program.
#pragma once

#include <atomic>
#include <cstddef>

namespace Engine {

class ReservedRange {
 public:
  // `fillBytes` must be a multiple of every piece size asked for.
  ReservedRange(std::size_t bytes, std::size_t fillBytes);
  ReservedRange(const ReservedRange&) = delete;
  ReservedRange& operator=(const ReservedRange&) = delete;

  // Null when the space could not be reserved.
  char* base() const { return base_; }
  bool Owns(const void* p) const {
    return base_ != nullptr && static_cast<const char*>(p) >= base_ && static_cast<const char*>(p) < base_ + bytes_;
  }
  // Bytes handed out so far.
  std::size_t used() const { return used_; }
  // The next `bytes` of the range, or null when none is left (or none was reserved).
  char* Carve(std::size_t bytes);
  // Makes the pages of [from, from + bytes) resident in one call.
  static void Fill(void* from, std::size_t bytes);

 private:
  char* base_ = nullptr;
  std::size_t bytes_;
  std::size_t fillBytes_;
  std::size_t used_ = 0;
  // [0, filledTo_) was filled by the filling thread; up to askedTo_ was asked of it.
  std::atomic<std::size_t> filledTo_{0};
  std::size_t askedTo_ = 0;
};

}  // namespace Engine
