// Number, flag and date text of the ad log lines; the safe int conversion.
#include "Scripts/Ad/AdText.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

namespace Quarrystead::Ad {

std::string GeneralNumber(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  std::string s = fmt::format("{}", value);  // shortest text that reads back the same
  for (char& c : s)
    if (c == 'e') c = 'E';
  return s;
}

std::string GeneralBool(bool value) { return value ? "True" : "False"; }

std::string GeneralDateTime(std::chrono::system_clock::time_point t) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%m/%d/%Y %H:%M:%S", &local);
  return text;
}

int TruncateToInt(double value, int fallback) {
  if (!std::isfinite(value)) return fallback;
  constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp(std::trunc(value), lo, hi));
}

}  // namespace Quarrystead::Ad
