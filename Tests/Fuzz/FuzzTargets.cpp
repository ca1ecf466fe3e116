// Each target reads the input the way the game would and checks the answer's
// shape: either a clear refusal or a value that holds together. A broken check
// aborts, which both libFuzzer and the replaying tests report.
#include "Fuzz/FuzzTargets.h"

#include "App/Scenario.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Render/PngChunks.h"
#include "Engine/Render/Pixels.h"
#include "Engine/Services/RemoteConfigBody.h"
#include "Scenes/BlockKinds.h"
#include "Scripts/BuildSystem/BlueprintFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace Fuzz {

namespace {

// The message goes out before the abort, so the report names the broken rule. Unlike assert, this
// still checks in builds that define NDEBUG.
void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// This is a view, not a copy: it lasts only as long as the input buffer and has no terminating
// zero. Targets whose parser is given a string build one from it.
std::string_view Text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace

void BlockKinds(const std::uint8_t* data, std::size_t size) {
  const auto r = Quarrystead::Scenes::ParseBlockKinds(std::string(Text(data, size)), "blocks.json");
  // Comparing the two empty() results demands exactly one of them: an input that yields no kinds
  // has to come with an error.
  Check(r.error.empty() != r.kinds.empty(), "kinds or an error, never both or neither");
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test.
  Check(r.error.empty() || r.error.rfind("blocks.json: ", 0) == 0, "the error names the file");
  for (const auto& k : r.kinds) {
    Check(!k.name.empty() && !k.texture.empty(), "a kind has a name and a texture");
    Check(std::isfinite(k.yaw), "a kind's yaw is finite");
    // A NaN fails both comparisons, so this range check refuses it without a separate isfinite.
    for (int i = 0; i < 4; ++i) Check(k.color[i] >= 0.0f && k.color[i] <= 1.0f, "colour in 0..1");
  }
}

void Png(const std::uint8_t* data, std::size_t size) {
  const Engine::Pixels p = Engine::DecodePng(data, size);
  // An empty image is the decoder's refusal, so there is nothing further to check.
  if (p.empty()) return;
  Check(p.width > 0 && p.height > 0 && std::uint32_t(p.width) <= Engine::kMaxImageSide &&
            std::uint32_t(p.height) <= Engine::kMaxImageSide,
        "image size within bounds");
  // The sides are widened before multiplying, so the product is not worked out in int. A 2 by 3
  // image must hold 24 bytes.
  Check(p.rgba.size() == std::size_t(p.width) * std::size_t(p.height) * 4, "four bytes a pixel");
}

void Wav(const std::uint8_t* data, std::size_t size) {
  std::string why;
  const auto clip = Engine::DecodeWav({data, size}, "fuzz", why);
  // The reason must be empty exactly when there is a clip, so a refusal without a reason fails,
  // and so does a clip that comes with one.
  Check(static_cast<bool>(clip) == why.empty(), "a clip or a reason");
  if (!clip) return;
  Check(clip->channels() == 1 || clip->channels() == 2, "mono or stereo");
  Check(clip->sampleRate() > 0 && clip->frameCount() > 0, "a rate and samples");
  for (float s : clip->samples()) Check(std::isfinite(s), "finite samples");
}

void ScenarioLine(const std::uint8_t* data, std::size_t size) {
  Quarrystead::App::ScenarioLine line;
  std::string error;
  const bool ok = Quarrystead::App::ParseScenarioLine(Text(data, size), line, error);
  Check(ok == error.empty(), "parsed, or an error");
  // A line may parse and still carry no command, so the pointer is tested before its argument list
  // is read. Only the upper bound is checked, so fewer arguments pass.
  if (ok && line.command != nullptr)
    Check(line.args.size() <= line.command->args.size(), "no more arguments than the command takes");
}

void RemoteConfig(const std::uint8_t* data, std::size_t size) {
  using Engine::RemoteValueType;
  // One key for each of three value types lets inputs reach the typed checks below; keys outside
  // the schema may hold any type.
  const Engine::RemoteConfigSchema schema{{"interval", RemoteValueType::Number},
                                          {"enabled", RemoteValueType::Boolean},
                                          {"placement", RemoteValueType::String}};
  const auto r = Engine::ParseRemoteConfig(Text(data, size), schema);
  Check(r.values.has_value() == r.reason.empty(), "values or a reason");
  if (!r.values) return;
  for (const auto& [key, value] : *r.values) {
    if (const double* d = std::get_if<double>(&value)) Check(std::isfinite(*d), "finite numbers");
    // The cast relies on RemoteValueType listing its types in the same order as the alternatives
    // of the value's variant. Reordering one without the other would make correct values fail.
    if (auto it = schema.find(key); it != schema.end())
      Check(value.index() == std::size_t(it->second), "a schema key holds its type");
  }
}

void Blueprint(const std::uint8_t* data, std::size_t size) {
  using namespace Quarrystead::BuildSystem;
  // The same predicate is handed to the parser and used on its result, so a kind the parser let
  // through against its answer is caught.
  const auto known = [](const std::string& kind) {
    for (const char* k : {"Stone", "Brick", "Planks", "Grass", "Sand", "Glass"})
      if (kind == k) return true;
    return false;
  };
  const auto r = ParseBlueprint(std::string(Text(data, size)), "b.json", known);
  Check(r.error.empty() || r.error.rfind("b.json", 0) == 0, "the error names the file");
  if (!r.error.empty()) return;
  Check(r.blueprint.blocks.size() <= kMaxBlueprintBlocks, "a bounded number of blocks");
  for (const auto& b : r.blueprint.blocks) {
    Check(known(b.kind), "only known kinds");
    // The reach applies to each axis on its own and in both directions, with the limit itself
    // allowed.
    for (int i = 0; i < 3; ++i) Check(std::abs(b.cell[i]) <= kBlueprintReach, "cells within reach");
  }
  // What it writes it reads back the same.
  const auto again = ParseBlueprint(BlueprintText(r.blueprint), "b.json", known);
  // The text written from an accepted blueprint must parse without error and give the same number
  // of blocks.
  Check(again.error.empty() && again.blueprint.blocks.size() == r.blueprint.blocks.size(), "round trip");
}

// The array is static because the returned span only points at it and has to stay valid after the
// call. A new target must be listed here to be found through this function.
std::span<const Target> Targets() {
  static const Target targets[] = {
      {"BlockKinds", &BlockKinds}, {"Png", &Png}, {"Wav", &Wav},
      {"ScenarioLine", &ScenarioLine}, {"RemoteConfig", &RemoteConfig}, {"Blueprint", &Blueprint},
  };
  return targets;
}

}  // namespace Fuzz
