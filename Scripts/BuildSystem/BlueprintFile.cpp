// Reading and writing blueprint files.
#include "Scripts/BuildSystem/BlueprintFile.h"

#include "Engine/Platform/Files.h"
#include "Engine/Platform/JsonText.h"
#include "Engine/Platform/UserFolders.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>
#include <tuple>

namespace Quarrystead::BuildSystem {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The line on which each element of the top-level "blocks" list begins, for
// text that is already known to be valid JSON.
std::vector<int> EntryLines(const std::string& text) {
  // listDepth is -1 until the list is found, then the depth just inside it, and -2 once it has
  // closed, so no later list is taken for it. In {"blocks": [{ ... }]} the outer brace makes depth
  // 1, the bracket makes depth and listDepth 2, and the entry's brace, met at depth 2, records its
  // line.
  std::vector<int> lines;
  int line = 1, depth = 0, listDepth = -1;
  bool inString = false, escaped = false, keyIsBlocks = false;
  std::string lastString, current;
  for (char c : text) {
    if (c == '\n') ++line;
    // Strings are consumed here, so that brackets and colons inside them do not count as
    // structure.
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
        lastString = current;
      } else {
        current += c;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
      current.clear();
      if (listDepth >= 0 && depth == listDepth) lines.push_back(line);
    } else if (c == ':') {
      // Depth 1 is the outermost object, so a "blocks" key inside an entry is ignored.
      keyIsBlocks = depth == 1 && lastString == "blocks";
    } else if (c == '[' || c == '{') {
      if (listDepth >= 0 && depth == listDepth) lines.push_back(line);
      ++depth;
      if (c == '[' && keyIsBlocks && listDepth < 0) listDepth = depth;
      keyIsBlocks = false;
    } else if (c == ']' || c == '}') {
      // Entries close one level deeper, so only the list's own bracket matches.
      if (depth == listDepth) listDepth = -2;  // the list is over
      --depth;
    } else if (listDepth >= 0 && depth == listDepth && c != ',' && !std::isspace(static_cast<unsigned char>(c)) &&
               (lines.empty() || lines.back() != line)) {
      lines.push_back(line);  // a bare number or word as an entry
    }
  }
  return lines;
}

// Reads one entry; returns the fault, or empty.
std::string ReadBlock(const json& e, BlueprintBlock& b) {
  // The faults are worded to follow "blocks[i]" in ParseBlueprint's message. On a fault `b` may be
  // partly filled, and the caller drops it.
  if (!e.is_object()) return "is not an object";
  auto kind = e.find("kind");
  if (kind == e.end()) return "has no \"kind\"";
  if (!kind->is_string() || kind->get<std::string>().empty()) return "\"kind\" must be a non-empty string";
  b.kind = kind->get<std::string>();
  auto at = e.find("at");
  if (at == e.end()) return "has no \"at\"";
  const std::string wrongAt = fmt::format("\"at\" must be three whole numbers within {} of the root",
                                          kBlueprintReach);
  if (!at->is_array() || at->size() != 3) return wrongAt;
  for (int i = 0; i < 3; ++i) {
    const json& v = (*at)[std::size_t(i)];
    if (!v.is_number()) return wrongAt;
    const double d = v.get<double>();
    // Tested before the cast, because converting a double that does not fit an int is undefined.
    // 2.0 passes as whole and 2.5 does not; the reach itself is still allowed, on both sides of
    // zero.
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > kBlueprintReach) return wrongAt;
    b.cell[i] = static_cast<int>(d);
  }
  return "";
}

}  // namespace

BlueprintFileResult ParseBlueprint(const std::string& text, const std::string& fileName,
                                   const std::function<bool(const std::string&)>& isKnownKind) {
  BlueprintFileResult r;
  // Clears the blueprint, so a result with an error carries none of the blocks read so far. A line
  // of 0 leaves the line out of the message.
  auto fail = [&](int line, const std::string& why) {
    r.error = line > 0 ? fmt::format("{}: line {}: {}", fileName, line, why)
                       : fmt::format("{}: {}", fileName, why);
    r.blueprint = {};
    return r;
  };
  json doc;
  if (const Engine::JsonFault fault = Engine::ReadJson(text, doc); fault.line > 0)
    return fail(fault.line, fault.what);
  if (!doc.is_object()) return fail(1, "expected an object with \"name\" and \"blocks\"");
  auto name = doc.find("name");
  if (name == doc.end() || !name->is_string() || name->get<std::string>().empty())
    return fail(1, "\"name\" must be a non-empty string");
  r.blueprint.name = name->get<std::string>();
  auto blocks = doc.find("blocks");
  if (blocks == doc.end() || !blocks->is_array() || blocks->empty())
    return fail(1, "\"blocks\" must be a non-empty list");
  if (blocks->size() > kMaxBlueprintBlocks)
    return fail(1, fmt::format("more than {} blocks", kMaxBlueprintBlocks));
  const std::vector<int> lines = EntryLines(text);
  // If the scan found fewer entries than the parser, the message goes without a line.
  auto lineOf = [&](std::size_t i) { return i < lines.size() ? lines[i] : 0; };
  std::map<std::tuple<int, int, int>, std::size_t> taken;
  // Starts above any y that ReadBlock accepts, so the first block replaces it.
  int lowest = kBlueprintReach + 1;
  for (std::size_t i = 0; i < blocks->size(); ++i) {
    BlueprintBlock b;
    if (auto fault = ReadBlock((*blocks)[i], b); !fault.empty())
      return fail(lineOf(i), fmt::format("blocks[{}] {}", i, fault));
    // An empty function turns this check off.
    if (isKnownKind && !isKnownKind(b.kind))
      return fail(lineOf(i), fmt::format("blocks[{}]: unknown block kind '{}'", i, b.kind));
    // emplace keeps the first block at a cell, so when entries 2 and 5 share one, it->second is 2
    // and the message names both.
    auto [it, fresh] = taken.emplace(std::tuple{b.cell.x, b.cell.y, b.cell.z}, i);
    if (!fresh)
      return fail(lineOf(i), fmt::format("blocks[{}] and blocks[{}] are both at ({}, {}, {})",
                                         it->second, i, b.cell.x, b.cell.y, b.cell.z));
    lowest = std::min(lowest, b.cell.y);
    r.blueprint.blocks.push_back(std::move(b));
  }
  // Known only after the last block, so no single line is to blame. A lowest y of 0 is refused as
  // well as one of 3.
  if (lowest != 1)
    return fail(0, fmt::format("the lowest blocks are at y = {}; they must stand on the ground at y = 1",
                               lowest));
  return r;
}

BlueprintFileResult LoadBlueprint(const std::string& path,
                                  const std::function<bool(const std::string&)>& isKnownKind) {
  const Engine::Files::ReadResult file = Engine::Files::ReadWhole(path);
  if (!file.ok()) {
    BlueprintFileResult r;
    r.error = path + ": " + file.error;
    return r;
  }
  // The path serves as the file name, so parse faults begin with it just as read faults do.
  return ParseBlueprint(file.bytes, path, isKnownKind);
}

std::string BlueprintText(const Blueprint& blueprint) {
  std::string out = "{\n  \"name\": " + json(blueprint.name).dump() + ",\n  \"blocks\": [\n";
  for (std::size_t i = 0; i < blueprint.blocks.size(); ++i) {
    const BlueprintBlock& b = blueprint.blocks[i];
    out += fmt::format("    {{ \"kind\": {}, \"at\": [{}, {}, {}] }}{}\n", json(b.kind).dump(), b.cell.x,
                       b.cell.y, b.cell.z, i + 1 < blueprint.blocks.size() ? "," : "");
  }
  out += "  ]\n}\n";
  return out;
}

std::string UserBlueprintFolder() {
  const auto data = Engine::UserFolders::Data();
  // An empty result means there is no data folder: SaveBlueprint then reports an error and
  // BlueprintFilesIn lists nothing.
  return data.empty() ? std::string() : (data / "quarrystead" / "blueprints").string();
}

std::string BlueprintFileName(const std::string& name) {
  std::string out;
  // The unsigned type matters, as isalnum is undefined for negative values. Dots, slashes and
  // spaces become '_', so "Oak Hut" and "Oak/Hut" share the file name Oak_Hut.
  for (unsigned char c : name)
    out += std::isalnum(c) || c == '-' || c == '_' ? char(c) : '_';
  return out.empty() ? "Blueprint" : out;
}

std::vector<std::string> BlueprintFilesIn(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return out;
  // A leftover ".json.part" file has the extension ".part" and is not listed.
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.path().extension() == ".json" && entry.is_regular_file(ec)) out.push_back(entry.path().string());
  // Directory order is unspecified, so sorting gives callers a stable list.
  std::sort(out.begin(), out.end());
  return out;
}

bool SaveBlueprint(const Blueprint& blueprint, const std::string& folder, bool overwrite,
                   std::string& path, std::string& error) {
  if (folder.empty()) {
    error = "no folder for saved blueprints (neither XDG_DATA_HOME nor HOME is set)";
    return false;
  }
  // Set before the checks below, so the caller has the path even when the file already exists.
  path = folder + "/" + BlueprintFileName(blueprint.name) + ".json";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    error = fmt::format("{}: cannot create the folder: {}", folder, ec.message());
    return false;
  }
  if (!overwrite && fs::exists(path, ec)) {
    error = fmt::format("{}: already exists", path);
    return false;
  }
  // Written beside the target and renamed over it, so a full disk never leaves half a file.
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = fmt::format("{}: cannot be written: {}", path, std::strerror(errno));
      return false;
    }
    out << BlueprintText(blueprint);
    // Buffered bytes may fail only when they are flushed, so the stream is tested after this.
    out.flush();
    if (!out) {
      // The message is built first, because closing and removing may change errno.
      error = fmt::format("{}: cannot be written: {}", path, std::strerror(errno));
      out.close();
      fs::remove(temporary, ec);
      return false;
    }
  }
  // The stream was closed at the end of its scope above, so the whole text has been handed over
  // before the file takes its final name.
  fs::rename(temporary, path, ec);
  if (ec) {
    error = fmt::format("{}: cannot be written: {}", path, ec.message());
    // Reuses `ec`, so the message above must already have been built.
    fs::remove(temporary, ec);
    return false;
  }
  return true;
}

}  // namespace Quarrystead::BuildSystem
