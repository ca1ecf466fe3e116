// The scenario `dump`: the world as JSON, for tests to read back.
#include "App/Scenario.h"
#include "App/ScenarioBlueprints.h"
#include "App/ScenarioAds.h"

#include "Engine/Effects/ParticleSystem.h"
#include "Engine/Physics/PhysicsWorld.h"
#include "Scripts/BuildSystem/Block.h"
#include "Scripts/DestroyAfterTime.h"
#include "Scripts/WeaponSystem/Bullet.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>

namespace Quarrystead::App {

namespace {

using nlohmann::json;

// Gathers the state of the game into one JSON document and writes it to a file. DumpWorld calls
// World, which reads the scene, the game's managers and the timings held in the context, and lets
// DumpAds and DumpBlueprints add their own fields. Some absent things are left out and others are
// written as null, so a reader must expect both. Nothing is cleared here: the `dump` command's
// handler resets the timings after a successful write.
json Json(Engine::vec3 v) { return {v.x, v.y, v.z}; }

// Turns angles from 0 to 360 into signed ones: 350 becomes -10, while 30 and 180 stay as they are.
float SignedDegrees(float d) { return d > 180.0f ? d - 360.0f : d; }

json World(const ScenarioContext& ctx) {
  const auto& time = ctx.scene.time();
  json blocks = json::array();
  for (const auto& b : ctx.scene.FindObjectsOfType<BuildSystem::Block>()) {
    blocks.push_back({{"name", b->gameObject().name()},
                      {"kind", b->gameObject().name()},
                      {"position", Json(b->transform().position())},
                      {"state", b->isBroken() ? "loose" : "standing"},
                      {"layer", b->gameObject().layer()}});
  }
  const auto& view = ctx.game.player.camera->transform();
  const Engine::vec3 e = view.eulerAngles();
  json doc = {{"frame", time.frameCount},
              {"time", time.time},
              {"timeScale", time.timeScale},
              {"blocks", blocks},
              {"placedBlocks", ctx.game.building.manager->PlacedBlocks().size()},
              {"camera", {{"position", Json(view.position())}, {"yaw", e.y}, {"pitch", SignedDegrees(e.x)}}}};
  const auto& prefab = ctx.game.building.manager->currentBlockPrefab();
  // Null when no block is chosen; the key itself is always there.
  doc["blockToPlace"] = prefab ? json(prefab->name) : json(nullptr);
  doc["bullets"] = ctx.scene.FindObjectsOfType<WeaponSystem::Bullet>().size();
  int bursts = 0;  // particle effects that remove themselves
  for (const auto& fx : ctx.scene.FindObjectsOfType<Engine::ParticleSystem>())
    bursts += static_cast<bool>(fx->GetComponent<DestroyAfterTime>());
  doc["particleBursts"] = bursts;
  doc["objects"] = ctx.scene.ObjectCount();
  doc["bodies"] = ctx.scene.physics().BodyCount();
  if (const auto& inventory = ctx.game.inventory.inventory)
    doc["selectedSlot"] = inventory->GetSelectedSlotIndex();
  // Without a player body the whole "player" object is left out.
  if (const auto& p = ctx.game.player.controller) {
    doc["player"] = {{"position", Json(p->transform().position())},
                     {"yaw", p->transform().eulerAngles().y},
                     {"pitch", p->pitch()},
                     {"flyMode", p->isFlying()},
                     {"mouseLook", ctx.game.panels.cursor && ctx.game.panels.cursor->captured ? "captured" : "drag"},
                     {"grounded", p->grounded()},
                     {"verticalVelocity", p->currentVerticalVelocity()}};
  }
  DumpAds(ctx, doc);
  if (!ctx.frameMs.empty()) {
    // Sorts a copy, as the context is const here and its list keeps the order in which frames were
    // timed.
    std::vector<float> ms = ctx.frameMs;
    std::sort(ms.begin(), ms.end());
    // Takes the lower middle for an even count: 4 values give index (4 - 1) / 2 = 1, the second
    // smallest; 5 give index 2.
    doc["frameMs"] = {{"frames", ms.size()}, {"median", ms[(ms.size() - 1) / 2]}, {"worst", ms.back()}};
  }
  if (const auto& r = ctx.render) {
    doc["render"] = {{"frames", r->frames},       {"medianMs", r->medianMs}, {"p99Ms", r->p99Ms},
                     {"triangles", r->triangles}, {"drawCalls", r->drawCalls}};
  }
  DumpBlueprints(ctx.scene, doc);
  return doc;
}

}  // namespace

bool DumpWorld(const ScenarioContext& ctx, const std::string& path, std::string& error) {
  // The text is complete before the file is opened, because opening empties an existing file; if
  // building the text throws, the old dump survives.
  const std::string text = World(ctx).dump(2) + "\n";
  std::ofstream out(path, std::ios::binary);
  if (out) {
    out << text;
    out.close();  // flushes: a full disk shows here
  }
  // Covers a failed open as well as a failed write or close, since each leaves the stream in a
  // failed state.
  if (!out) {
    error = "cannot write '" + Shown(path) + "'";
    return false;
  }
  return true;
}

}  // namespace Quarrystead::App
