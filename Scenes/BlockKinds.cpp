// JSON block kinds with one clear message per fault.
#include "Scenes/BlockKinds.h"

#include "Engine/Platform/Files.h"
#include "Engine/Platform/JsonText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <cctype>
#include <set>

namespace Quarrystead::Scenes {

using nlohmann::json;

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// A number that fits a float field (huge values would not convert).
bool FitsFloat(const json& v, double limit) {
  return v.is_number() && std::isfinite(v.get<double>()) && std::abs(v.get<double>()) <= limit;
}

// Reads one entry; returns the fault, or empty.
std::string ReadKind(const json& e, BlockKindData& k) {
  // The checks run in a fixed order and stop at the first fault. Fields read before it stay set in
  // `k`, which lets the caller name the faulty block.
  if (!e.is_object()) return "is not an object";
  // Reads one string field. An absent optional key leaves `out` alone and counts as no fault, but
  // a key that is present must hold a non-empty string even when it is optional.
  auto text = [&](const char* key, std::string& out, bool required) -> std::string {
    auto it = e.find(key);
    if (it == e.end()) return required ? std::string("has no \"") + key + "\"" : "";
    if (!it->is_string() || it->get<std::string>().empty())
      return std::string("\"") + key + "\" must be a non-empty string";
    out = it->get<std::string>();
    return "";
  };
  // The name comes first, so a later fault in the same entry can be reported with it.
  for (auto [key, out, required] : {std::tuple{"name", &k.name, true},
                                     std::tuple{"texture", &k.texture, true},
                                     std::tuple{"buildSound", &k.buildSound, false},
                                     std::tuple{"breakSound", &k.breakSound, false}})
    if (auto fault = text(key, *out, required); !fault.empty()) return fault;
  if (auto it = e.find("transparent"); it != e.end()) {
    if (!it->is_boolean()) return "\"transparent\" must be true or false";
    k.transparent = it->get<bool>();
  }
  if (auto it = e.find("yaw"); it != e.end()) {
    if (!FitsFloat(*it, 1e6)) return "\"yaw\" must be a number of degrees";
    k.yaw = it->get<float>();
  }
  if (auto it = e.find("color"); it != e.end()) {
    if (!it->is_array() || it->size() != 4) return "\"color\" must be four numbers in 0..1";
    for (int i = 0; i < 4; ++i) {
      // The range is checked on the double before the value is narrowed to float. A color of [1,
      // 0.5, 0, 2] fails at its fourth number.
      const json& c = (*it)[std::size_t(i)];
      if (!c.is_number() || c.get<double>() < 0 || c.get<double>() > 1)
        return "\"color\" must be four numbers in 0..1";
      k.color[i] = c.get<float>();
    }
  }
  return "";
}

}  // namespace

// Gives either the full list of kinds or an error with no kinds. The kinds keep the order of the
// file, and code that pairs them with other lists by index relies on it.
BlockKindsResult ParseBlockKinds(const std::string& text, const std::string& fileName) {
  BlockKindsResult r;
  json doc;
  if (const Engine::JsonFault fault = Engine::ReadJson(text, doc); fault.line > 0) {
    r.error = fileName + ": line " + std::to_string(fault.line) + ": " + fault.what;
    return r;
  }
  // A document that is not an object gets end() here, and the test below checks is_object() first,
  // so that iterator is not dereferenced.
  const auto blocks = doc.is_object() ? doc.find("blocks") : doc.end();
  if (!doc.is_object() || blocks == doc.end() || !blocks->is_array() || blocks->empty()) {
    r.error = fileName + ": expected an object with a non-empty \"blocks\" list";
    return r;
  }
  std::set<std::string> names;
  for (std::size_t i = 0; i < blocks->size(); ++i) {
    BlockKindData k;
    std::string fault = ReadKind((*blocks)[i], k);
    // Names are compared in lower case, as FindKind does, so "Stone" followed by "stone" is a
    // repeat. Without this, FindKind could reach just the first of the two.
    if (fault.empty() && !names.insert(Lower(k.name)).second) fault = "repeats the name";
    if (!fault.empty()) {
      const std::string who = k.name.empty() ? "" : " (\"" + k.name + "\")";
      // Blocks are counted from 1 for the reader: a third entry named Stone without a texture
      // gives: block 3 ("Stone") has no "texture".
      r.error = fileName + ": block " + std::to_string(i + 1) + who + " " + fault;
      // One bad entry discards the good ones before it too, so callers don't get a partial list.
      r.kinds.clear();
      return r;
    }
    r.kinds.push_back(std::move(k));
  }
  return r;
}

BlockKindsResult LoadBlockKinds(const std::string& path) {
  const Engine::Files::ReadResult file = Engine::Files::ReadWhole(path);
  if (!file.ok()) return {{}, path + ": " + file.error};
  return ParseBlockKinds(file.bytes, path);
}

// Returns a pointer into `kinds`, or null when no name matches. It holds until the vector is
// changed or destroyed, and callers may subtract kinds.data() from it to get the index.
const BlockKindData* FindKind(const std::vector<BlockKindData>& kinds, const std::string& name) {
  const std::string wanted = Lower(name);
  for (const auto& k : kinds)
    if (Lower(k.name) == wanted) return &k;
  return nullptr;
}

}  // namespace Quarrystead::Scenes
