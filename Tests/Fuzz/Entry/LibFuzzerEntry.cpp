// libFuzzer's entry for one target, chosen at build time (QUARRY_FUZZ_TARGET).
#include "Fuzz/FuzzTargets.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QUARRY_LOG_QUIET", "1", 0);  // refusals are expected: keep the output to findings
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fuzz::QUARRY_FUZZ_TARGET(data, size);
  return 0;
}
