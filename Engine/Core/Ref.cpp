// Reading through a dead handle stops with a message naming the handle's type;
// lifelines are freed here.
#include "Engine/Core/Ref.h"

#include <cstdio>
#include <cstdlib>

namespace Engine {

void Lifeline::Free(Lifeline* l) { delete l; }

namespace detail {

void ReadThroughDeadHandle(const char* where) {
  std::fprintf(stderr, "[core] read through a handle whose target was destroyed: %s\n", where);
  std::abort();
}

}  // namespace detail
}  // namespace Engine
