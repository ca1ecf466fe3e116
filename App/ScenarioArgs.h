// The arguments of scenario commands: what each may be, the limits that keep a
// run finite and its numbers sane, and the reading of a line's words against them.
#pragma once

#include "Engine/Input/KeyCode.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Quarrystead::App {

// Durations and frame counts stop at a day of play at the fixed step; positions,
// coordinates and angles at a million, far beyond any place the game can show.
inline constexpr float kMaxSeconds = 86400.0f;
inline constexpr int kMaxFrames = 86400 * 60;
inline constexpr float kMaxMagnitude = 1e6f;
inline constexpr int kMaxFingerId = 1000;

enum class ArgKind {
  Pixel,    // screen position or movement, pixels
  World,    // world coordinate, units
  Degrees,  // view angle
  Seconds,  // a duration
  Frames,   // a whole number of frames
  Finger,   // a finger id
  Button,   // mouse button: 0 left, 1 right, 2 middle
  Key,      // a key name, as KeyFromName reads it
  Word,     // a file, kind or control name
  Choice,   // one of `choices`
};

struct ArgRule {
  std::string_view name;  // as usage lines show it: "X", "T", "KIND"
  ArgKind kind;
  std::string_view choices = {};  // Choice: the allowed words, space-separated
  bool optional = false;          // may be left out (trailing arguments only)
};

struct ArgValue {
  bool given = false;
  float number = 0.0f;  // Pixel, World, Degrees, Seconds
  int whole = 0;        // Frames, Finger, Button
  Engine::KeyCode key = Engine::KeyCode::None;
  std::string word;  // as written, for every kind
};

// Reads `words` as the arguments `rules` describe, for the command `command`.
// False with `error` set to one line: "malformed 'wait' command: ..." or, for a
// key name, "unknown key '...'".
bool ReadArgs(std::string_view command, std::span<const ArgRule> rules,
              std::span<const std::string> words, std::vector<ArgValue>& out, std::string& error);

// "X Y T", "[BUTTON]": the arguments as a usage line shows them.
std::string Usage(std::span<const ArgRule> rules);

// A word fit for an error line: bytes that do not print are escaped, and a
// long word is cut.
std::string Shown(std::string_view word);

}  // namespace Quarrystead::App
