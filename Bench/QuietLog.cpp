// Benchmarks log nothing but their figures: the game's log lines are turned
// off before any benchmark builds a scene.
#include <cstdlib>

namespace {
const bool kQuiet = (setenv("QUARRY_LOG_QUIET", "1", 1), true);
}  // namespace
