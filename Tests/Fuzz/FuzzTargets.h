// The fuzz targets: each feeds one input to one of the game's readers and
// checks what it gives back. libFuzzer drives them (-DQUARRY_FUZZ=ON); the
// tests replay their corpora and every crash input found, in every build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Fuzz {

using TargetFn = void (*)(const std::uint8_t* data, std::size_t size);

struct Target {
  const char* name;  // also the folder of its corpus: Tests/Fuzz/corpus/<name>
  TargetFn run;
};

void BlockKinds(const std::uint8_t* data, std::size_t size);
void Png(const std::uint8_t* data, std::size_t size);
void Wav(const std::uint8_t* data, std::size_t size);
void ScenarioLine(const std::uint8_t* data, std::size_t size);
void RemoteConfig(const std::uint8_t* data, std::size_t size);
void Blueprint(const std::uint8_t* data, std::size_t size);

std::span<const Target> Targets();

}  // namespace Fuzz
