// The body of a remote configuration: a JSON object of named values. Pure and
// thread-free, so the fetcher, the tests and a fuzzer share one reading of it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace Engine {

using RemoteValue = std::variant<double, bool, std::string>;
using RemoteValues = std::map<std::string, RemoteValue>;

// The type a key must have; keys not named here are kept when they hold a
// number, a boolean or a string, and skipped otherwise.
enum class RemoteValueType { Number, Boolean, String };
using RemoteConfigSchema = std::map<std::string, RemoteValueType>;

struct RemoteConfigParse {
  std::optional<RemoteValues> values;  // none when the body is refused
  std::string reason;                  // why it was refused
};

// Bodies above this size are refused unread.
inline constexpr std::size_t kMaxRemoteConfigBody = 64 * 1024;

// Reads `text`: refused when it is not JSON, not an object, too large, or a key
// of `schema` holds another type (or null).
RemoteConfigParse ParseRemoteConfig(std::string_view text, const RemoteConfigSchema& schema = {});

}  // namespace Engine
