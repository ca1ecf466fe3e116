// How the ad facade's log lines print numbers, flags and dates: the general
// formats of the invariant culture (60 as "60", 45.9 as "45.9", True/False,
// "12/23/2026 17:05:09" in local time).
#pragma once

#include <chrono>
#include <string>

namespace Quarrystead::Ad {

std::string GeneralNumber(double value);
std::string GeneralBool(bool value);
std::string GeneralDateTime(std::chrono::system_clock::time_point t);

// A remote number as a whole count: truncated toward zero and clamped to the
// int range; `fallback` when it is not a finite number.
int TruncateToInt(double value, int fallback);

}  // namespace Quarrystead::Ad
