// The executable's exit codes, one per kind of fault, so scripts can tell them apart.
#pragma once

namespace Quarrystead::App {

constexpr int kExitOk = 0;
constexpr int kExitRunFailed = 1;  // a scenario line or a picture failed
constexpr int kExitBadData = 3;    // the game's data cannot be used: nothing was started
constexpr int kExitWorldBroken = 4;  // random play (--bot) found the world's invariants broken

}  // namespace Quarrystead::App
