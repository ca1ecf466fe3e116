// Every input the fuzz targets keep (their corpora) and every input that once
// made one fail (crashes/), run through the same targets in the ordinary tests.
#include "Fuzz/FuzzTargets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

TEST(FuzzCorpora, EveryKeptAndEveryOnceFailingInputPassesItsTarget) {
  const fs::path root = QUARRY_FUZZ_CORPORA;
  for (const Fuzz::Target& t : Fuzz::Targets()) {
    SCOPED_TRACE(t.name);
    int inputs = 0;
    for (const char* kind : {"corpus", "crashes"}) {
      const fs::path folder = root / kind / t.name;
      if (!fs::is_directory(folder)) continue;
      for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        t.run(bytes.data(), bytes.size());  // a failed check aborts, naming itself
        ++inputs;
      }
    }
    EXPECT_GT(inputs, 0) << "no corpus for " << t.name;
  }
}
