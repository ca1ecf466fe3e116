#include "Engine/Core/ReservedRange.h"

#include <sys/mman.h>

#include <algorithm>

namespace Engine {

ReservedRange::ReservedRange(std::size_t bytes, std::size_t fillBytes) : bytes_(bytes), fillBytes_(fillBytes) {
  void* range = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (range != MAP_FAILED) base_ = static_cast<char*>(range);
}

char* ReservedRange::Carve(std::size_t bytes) {
  if (base_ == nullptr || bytes_ - used_ < bytes) return nullptr;
  char* piece = base_ + used_;
  if (used_ % fillBytes_ == 0) Fill(piece, std::min(fillBytes_, bytes_ - used_));
  used_ += bytes;
  return piece;
}

void ReservedRange::Fill([[maybe_unused]] void* from, [[maybe_unused]] std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  madvise(from, bytes, MADV_POPULATE_WRITE);
#endif
}

}  // namespace Engine
