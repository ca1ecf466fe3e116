// Reading scenario arguments: every number finite and within its limit, every
// count whole and bounded, so no command can plan or run more than a day of play.
#include "App/ScenarioArgs.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace Quarrystead::App {

namespace {

// Turns the words of one command into typed values, checked against a list of rules. ReadArgs
// compares the number of words with the rules, then hands each word to Read, which parses it by
// kind and returns an empty string or the reason it was refused; the first reason ends the
// reading. Usage and Shown supply the text for error lines. A number must use up its whole word,
// so "12x" and an empty word both fail.
bool Float(const std::string& s, float& out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  // from_chars reads "inf" and "nan" without an error, so finiteness needs its own test.
  return ec == std::errc() && p == end && std::isfinite(out);
}

bool Whole(const std::string& s, int& out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end;
}

// Compares whole words between spaces, so "on" is not found in "online offline". An empty list
// matches nothing.
bool IsChoice(std::string_view choices, std::string_view word) {
  while (!choices.empty()) {
    const auto space = choices.find(' ');
    if (choices.substr(0, space) == word) return true;
    if (space == std::string_view::npos) break;
    choices.remove_prefix(space + 1);
  }
  return false;
}

// Why `word` breaks `rule`; empty when it keeps it (the value stored in `v`).
std::string Read(const ArgRule& rule, const std::string& word, ArgValue& v) {
  v.given = true;
  v.word = word;
  switch (rule.kind) {
    case ArgKind::Pixel:
    case ArgKind::World:
    case ArgKind::Degrees: {
      // Indexed by the enum value below, so the order must stay that of Pixel, World and Degrees,
      // the first three kinds.
      static constexpr const char* what[] = {"pixels", "units", "degrees"};
      if (Float(word, v.number) && std::fabs(v.number) <= kMaxMagnitude) return {};
      return fmt::format("{} must be a number from -{:.0f} to {:.0f} ({})", rule.name,
                         kMaxMagnitude, kMaxMagnitude, what[static_cast<int>(rule.kind)]);
    }
    case ArgKind::Seconds:
      if (Float(word, v.number) && v.number >= 0.0f && v.number <= kMaxSeconds) return {};
      return fmt::format("{} must be a number of seconds from 0 to {:.0f}", rule.name, kMaxSeconds);
    case ArgKind::Frames:
      if (Whole(word, v.whole) && v.whole >= 0 && v.whole <= kMaxFrames) return {};
      return fmt::format("{} must be a whole number of frames from 0 to {}", rule.name, kMaxFrames);
    case ArgKind::Finger:
      if (Whole(word, v.whole) && v.whole >= 0 && v.whole <= kMaxFingerId) return {};
      return fmt::format("{} must be a finger id from 0 to {}", rule.name, kMaxFingerId);
    case ArgKind::Button:
      if (Whole(word, v.whole) && v.whole >= 0 && v.whole <= 2) return {};
      return fmt::format("{} must be a mouse button: 0, 1 or 2", rule.name);
    case ArgKind::Key:
      v.key = Engine::KeyFromName(word);
      return {};  // an unknown name has its own message
    case ArgKind::Word:
      return {};
    case ArgKind::Choice:
      if (IsChoice(rule.choices, word)) return {};
      return fmt::format("{} must be one of: {}", rule.name, rule.choices);
  }
  return "unreadable";
}

}  // namespace

std::string Shown(std::string_view word) {
  constexpr std::size_t kLongest = 160;
  std::string out;
  // The limit counts bytes read, not characters written: an escaped byte takes four, so a cut word
  // can reach 160 * 4 + 3 = 643 characters.
  for (std::size_t i = 0; i < word.size() && i < kLongest; ++i) {
    const unsigned char c = static_cast<unsigned char>(word[i]);
    if (c >= 0x20 && c < 0x7f)
      out += static_cast<char>(c);
    else
      out += fmt::format("\\x{:02x}", c);
  }
  if (word.size() > kLongest) out += "...";
  return out;
}

std::string Usage(std::span<const ArgRule> rules) {
  std::string out;
  for (const ArgRule& s : rules) {
    if (!out.empty()) out += ' ';
    out += s.optional ? fmt::format("[{}]", s.name) : std::string(s.name);
  }
  return out;
}

bool ReadArgs(std::string_view command, std::span<const ArgRule> rules,
              std::span<const std::string> words, std::vector<ArgValue>& out, std::string& error) {
  std::size_t required = 0;
  // Adds 0 or 1 for each rule. A command whose single argument is optional needs 0 words and takes
  // at most 1.
  for (const ArgRule& s : rules) required += !s.optional;
  const auto malformed = [&](const std::string& why) {
    error = fmt::format("malformed '{}' command: {}", command, why);
    return false;
  };
  if (words.size() < required || words.size() > rules.size()) {
    const std::string usage = Usage(rules);
    return malformed(usage.empty() ? std::string("takes no arguments") : "needs " + usage);
  }
  // Sized by the rules, not the words, so a handler can index an optional argument that was left
  // out; it finds `given` false and the default values.
  out.assign(rules.size(), ArgValue{});
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string why = Read(rules[i], words[i], out[i]);
    if (!why.empty()) return malformed(why + ", not '" + Shown(words[i]) + "'");
    // Read accepts any key name, so an unknown one shows up here as None.
    if (rules[i].kind == ArgKind::Key && out[i].key == Engine::KeyCode::None) {
      error = "unknown key '" + Shown(words[i]) + "'";
      return false;
    }
  }
  return true;
}

}  // namespace Quarrystead::App
