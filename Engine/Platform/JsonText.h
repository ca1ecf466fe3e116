// Reading a data file's JSON text with the place and kind of its first fault:
// a syntax fault, or a number beyond double range (1e400), which the library
// reports apart from syntax faults.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace Engine {

struct JsonFault {
  int line = 0;       // from 1; 0 when the text reads
  std::string what;   // "not valid JSON" or "number out of range"; empty when it reads
};

// Reads `text` into `doc` (left null on a fault).
JsonFault ReadJson(const std::string& text, nlohmann::json& doc);

// The line (from 1) of the byte at `offset` in `text`.
int LineOfByte(const std::string& text, std::size_t offset);

}  // namespace Engine
