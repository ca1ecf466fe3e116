// Key names for scenario files and settings.
#include "Engine/Input/KeyCode.h"

#include <array>
#include <cctype>

namespace Engine {

namespace {

// Converts between key codes and their text names through one table indexed by the numeric value
// of KeyCode. KeyName indexes the table directly, while KeyFromName scans it ignoring case. The
// entries must stay in the enum's order, or names and keys drift apart.
constexpr std::array<std::string_view, static_cast<std::size_t>(KeyCode::Count)> kNames = {
    "None",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4",
    "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9",
    "Space", "Escape", "Return", "Tab", "Backspace", "Delete",
    "LeftArrow", "RightArrow", "UpArrow", "DownArrow",
    "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
};

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

std::string_view KeyName(KeyCode key) {
  const auto i = static_cast<std::size_t>(key);
  return i < kNames.size() ? kNames[i] : kNames[0];
}

KeyCode KeyFromName(std::string_view name) {
  // The digit is added to Alpha0, so "7" gives Alpha7; this relies on the Alpha codes being
  // consecutive.
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (name[0] - '0'));
  // Starts past entry 0, since "None" reaches the same result by falling out of the loop.
  for (std::size_t i = 1; i < kNames.size(); ++i)
    if (EqualNoCase(kNames[i], name)) return static_cast<KeyCode>(i);
  return KeyCode::None;
}

}  // namespace Engine
