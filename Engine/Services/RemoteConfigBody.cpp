// Reading a remote configuration body.
#include "Engine/Services/RemoteConfigBody.h"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

namespace Engine {

namespace {

// Turns a JSON body into a map of typed values, or into a reason for refusing it.
// ParseRemoteConfig checks size, syntax and shape in that order, then Scalar converts each member
// and HasType compares it with the schema. The first mismatch refuses the whole body.
const char* TypeName(RemoteValueType t) {
  switch (t) {
    case RemoteValueType::Number: return "a number";
    case RemoteValueType::Boolean: return "true or false";
    case RemoteValueType::String: return "a string";
  }
  return "?";
}

std::optional<RemoteValue> Scalar(const nlohmann::json& v) {
  if (v.is_boolean()) return RemoteValue(v.get<bool>());
  // Integers become doubles as well, so 30 is held as 30.0 and satisfies Number.
  if (v.is_number()) return RemoteValue(v.get<double>());
  if (v.is_string()) return RemoteValue(v.get<std::string>());
  return std::nullopt;
}

bool HasType(const RemoteValue& v, RemoteValueType t) {
  switch (t) {
    case RemoteValueType::Number: return std::holds_alternative<double>(v);
    case RemoteValueType::Boolean: return std::holds_alternative<bool>(v);
    case RemoteValueType::String: return std::holds_alternative<std::string>(v);
  }
  return false;
}

}  // namespace

RemoteConfigParse ParseRemoteConfig(std::string_view text, const RemoteConfigSchema& schema) {
  RemoteConfigParse out;
  if (text.size() > kMaxRemoteConfigBody) {
    out.reason = fmt::format("the body is {} bytes, more than the {} accepted", text.size(),
                             kMaxRemoteConfigBody);
    return out;
  }
  // The false turns off exceptions; a syntax error comes back as a discarded value instead.
  const auto doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded()) {
    out.reason = "the body is not JSON";
    return out;
  }
  if (!doc.is_object()) {
    out.reason = "the body is not a JSON object";
    return out;
  }
  RemoteValues values;
  for (const auto& [key, v] : doc.items()) {
    const auto expected = schema.find(key);
    auto value = Scalar(v);
    // Null, arrays and objects give no value, so they fail for a schema key but are skipped for
    // others.
    if (expected != schema.end() && (!value || !HasType(*value, expected->second))) {
      out.reason = fmt::format("\"{}\" should be {}", key, TypeName(expected->second));
      return out;
    }
    if (value) values.emplace(key, std::move(*value));
  }
  // Set only after the loop, so a refused body never leaves partial values behind.
  out.values = std::move(values);
  return out;
}

}  // namespace Engine
