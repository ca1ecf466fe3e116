// Keyboard keys as the game names them, independent of the window library,
// with the names scenario files and settings use ("A", "Space", "LeftArrow").
#pragma once

#include <string_view>

namespace Engine {

enum class KeyCode {
  None = 0,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  Space, Escape, Return, Tab, Backspace, Delete,
  LeftArrow, RightArrow, UpArrow, DownArrow,
  LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count
};

// "A", "Alpha1", "Space", "LeftArrow", ...; "None" for an unknown key.
std::string_view KeyName(KeyCode key);
// The key of a name (case-insensitive; a single digit means its Alpha key);
// KeyCode::None for an unknown name.
KeyCode KeyFromName(std::string_view name);

}  // namespace Engine
