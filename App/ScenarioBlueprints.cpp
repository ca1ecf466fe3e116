// Blueprints in scenario runs.
#include "App/ScenarioBlueprints.h"

#include "Engine/Input/Input.h"
#include "Engine/Render/Camera.h"
#include "Scripts/BuildSystem/Block.h"
#include "Scripts/BuildSystem/BuildingConstruction.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace Quarrystead::App {

using nlohmann::json;

// Sends input for world taps and typed words, and adds the blueprint state to a dump. TapWorld
// projects the point through the main camera once, before any frame runs, then presses finger 0 on
// the first of three frames and lifts it on the third. TypeText turns the whole word into key
// presses first, so a refused character means that nothing is typed at all. DumpBlueprints only
// reads the scene and fills fields of the JSON document.
bool TapWorld(ScenarioRunner& r, const ScenarioArgs& a, std::string& e) {
  auto& ctx = r.context();
  const Engine::vec3 world(a[0].number, a[1].number, a[2].number);
  auto camera = Engine::Camera::Main(ctx.scene);
  if (!camera) {
    e = "tapworld needs a main camera, and there is none";
    return false;
  }
  const Engine::vec3 screen = camera->WorldToScreenPoint(world);
  const Engine::ScreenSize size = ctx.scene.input().screen();
  // Comes before the screen test, because a point behind the camera can still project to a pixel
  // inside the screen. The negated form also refuses a NaN depth, which fails every ordering
  // comparison.
  if (!(screen.z > camera->nearClipPlane)) {
    e = fmt::format("({}, {}, {}) is behind the camera", world.x, world.y, world.z);
    return false;
  }
  // The far edges are outside: at a width of 1280, x = 1279.5 passes and x = 1280 is refused.
  if (!(screen.x >= 0 && screen.y >= 0 && screen.x < float(size.width) && screen.y < float(size.height))) {
    e = fmt::format("({}, {}, {}) is off the screen, at pixel ({:.1f}, {:.1f})", world.x, world.y, world.z,
                    screen.x, screen.y);
    return false;
  }
  auto& in = ctx.input;
  const Engine::vec2 p(screen);
  return r.Frames(3, e, [&](int i) {
    if (i == 0) in.PressFinger(in.frame(), 0, p);
    if (i == 2) in.ReleaseFinger(in.frame(), 0, p);
  });
}

bool TypeText(ScenarioRunner& r, const ScenarioArgs& a, std::string& e) {
  struct Press {
    Engine::KeyCode key;
    bool shift;
  };
  std::vector<Press> presses;
  for (char c : a[0].word) {
    // The offsets here and below need the codes for A to Z and for the digits to be consecutive:
    // 'c' becomes A + 2.
    if (c >= 'a' && c <= 'z')
      presses.push_back({Engine::KeyCode(int(Engine::KeyCode::A) + (c - 'a')), false});
    else if (c >= 'A' && c <= 'Z')
      presses.push_back({Engine::KeyCode(int(Engine::KeyCode::A) + (c - 'A')), true});
    else if (c >= '0' && c <= '9')
      presses.push_back({Engine::KeyCode(int(Engine::KeyCode::Alpha0) + (c - '0')), false});
    else if (c == '_')
      presses.push_back({Engine::KeyCode::Space, false});
    else {
      e = "type: no key for '" + Shown(std::string(1, c)) + "'";
      return false;
    }
  }
  auto& in = r.context().input;
  const int n = static_cast<int>(presses.size());
  // Each key gets two frames, and one more closes the run. "Ab" takes 5: A with Shift at i = 0, B
  // at i = 2, and nothing sent at 1, 3 and 4.
  return r.Frames(2 * n + 1, e, [&](int i) {
    if (i % 2 != 0 || i / 2 >= n) return;
    const Press& p = presses[std::size_t(i / 2)];
    if (p.shift) in.KeyDown(in.frame(), Engine::KeyCode::LeftShift);
    in.TapKey(in.frame(), p.key);
    // Stamped one frame ahead, so Shift is still down in the frame of the tap but up before the
    // next key, two frames on.
    if (p.shift) in.KeyUp(in.frame() + 1, Engine::KeyCode::LeftShift);
  });
}

namespace {

json Json(Engine::vec3 v) { return {v.x, v.y, v.z}; }

json Ghosts(const BuildSystem::BuildPrefab& b) {
  json out = json::array();
  for (const auto& r : b.objectsRenderers) {
    // Empty entries are skipped, so the array can be shorter than objectsRenderers.
    if (!r) continue;
    auto block = r->GetComponent<BuildSystem::Block>();
    out.push_back({{"position", Json(r->transform().position())},
                   {"kind", r->gameObject().name()},
                   {"layer", b.LayerOf(r)},
                   {"built", block && block->IsBuilt},
                   {"visible", r->gameObject().activeInHierarchy()}});
  }
  return out;
}

}  // namespace

void DumpBlueprints(const Engine::Scene& scene, json& doc) {
  auto all = scene.FindObjectsOfType<BuildSystem::BuildingConstruction>();
  // Without a construction component the three fields are missing from the dump, which differs
  // from "blueprint" being null below.
  if (all.empty()) return;
  const auto& c = all.front();
  json names = json::array();
  // A build without a prefab keeps its place as an empty name, so positions match those in
  // `builds`.
  for (const auto& b : c->builds) names.push_back(b.buildPrefab ? b.buildPrefab->name : "");
  doc["blueprints"] = names;
  doc["mode"] = c->isBuildingMode() ? "building" : "game";
  const bool placing = static_cast<bool>(c->placing());
  // placing() wins over inWorld() when both are set.
  const auto& b = placing ? c->placing() : c->inWorld();
  if (!b) {
    doc["blueprint"] = nullptr;
    return;
  }
  const int total = static_cast<int>(b->blocks.size());
  doc["blueprint"] = {{"name", b->buildName},
                      {"state", placing ? "placing" : "assembling"},
                      {"position", Json(b->transform().position())},
                      {"rotation", b->transform().eulerAngles().y},
                      {"layerNow", b->currentLayer()},
                      {"layerCount", b->Layers().size()},
                      {"remaining", b->remaining()},
                      {"total", total},
                      {"progressText", b->progressText ? b->progressText->text : ""},
                      {"ghosts", Ghosts(*b)}};
}

}  // namespace Quarrystead::App
