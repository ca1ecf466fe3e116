// The scenario commands.
#include "App/Scenario.h"

#include "Engine/Core/Log.h"
#include "Engine/Input/KeyCode.h"
#include "Engine/UI/RectTransform.h"
#include "Scripts/BuildSystem/Block.h"
#include "Engine/Effects/ParticleSystem.h"
#include "Scripts/DestroyAfterTime.h"
#include "Scripts/WeaponSystem/Bullet.h"
#include "Engine/Services/Reachability.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace Quarrystead::App {

using Engine::vec2;
using Engine::vec3;

namespace {

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line.substr(0, line.find('#')));
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

bool Number(const std::string& s, float& out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end && std::isfinite(out);
}

bool Count(const std::string& s, int& out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end && out >= 0;
}

// Reads words[first..first+n) as numbers.
bool Numbers(const std::vector<std::string>& w, std::size_t first, std::size_t n, float* out) {
  if (w.size() != first + n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (!Number(w[first + i], out[i])) return false;
  return true;
}

nlohmann::json Json(vec3 v) { return {v.x, v.y, v.z}; }

float SignedDegrees(float d) { return d > 180.0f ? d - 360.0f : d; }

}  // namespace

bool ScenarioRunner::RunFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
    return false;
  }
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    std::string error;
    if (!RunLine(line, error)) {
      std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), number, error.c_str());
      return false;
    }
  }
  return true;
}

bool ScenarioRunner::RunLine(const std::string& line, std::string& error) {
  const auto w = Words(line);
  if (w.empty()) return true;
  return Execute(w, error);
}

void ScenarioRunner::Frames(int n) {
  for (int i = 0; i < n; ++i) ctx_.scene.Frame(ctx_.dt);
}

int ScenarioRunner::FramesFor(float seconds) const {
  return static_cast<int>(std::lround(std::max(0.0f, seconds) / ctx_.dt));
}

bool ScenarioRunner::ControlCentre(const std::string& name, vec2& centre, std::string& error) const {
  auto object = ctx_.scene.Find(name);
  auto rect = object ? object->GetComponent<Engine::RectTransform>() : nullptr;
  if (!rect) {
    error = "no control named '" + name + "'";
    return false;
  }
  const Engine::Rect r = rect->screenRect();
  centre = r.min() + r.size() * 0.5f;
  return true;
}

bool ScenarioRunner::Execute(const std::vector<std::string>& w, std::string& error) {
  auto& in = ctx_.input;
  const int f = in.frame();
  const std::string& c = w[0];
  float v[5];
  auto malformed = [&] {
    error = "malformed '" + c + "' command";
    return false;
  };

  if (c == "frames") {
    int n;
    if (w.size() != 2 || !Count(w[1], n)) return malformed();
    Frames(n);
  } else if (c == "wait") {
    if (!Numbers(w, 1, 1, v) || v[0] < 0) return malformed();
    Frames(FramesFor(v[0]));
  } else if (c == "tap") {
    if (!Numbers(w, 1, 2, v)) return malformed();
    in.PressFinger(f, 0, vec2(v[0], v[1]));
    in.ReleaseFinger(f + 2, 0, vec2(v[0], v[1]));
    Frames(3);
  } else if (c == "hold") {
    if (!Numbers(w, 1, 3, v) || v[2] < 0) return malformed();
    const int n = std::max(1, FramesFor(v[2]));
    in.PressFinger(f, 0, vec2(v[0], v[1]));
    in.ReleaseFinger(f + n, 0, vec2(v[0], v[1]));
    Frames(n + 1);
  } else if (c == "drag") {
    if (!Numbers(w, 1, 5, v) || v[4] < 0) return malformed();
    const vec2 a(v[0], v[1]), b(v[2], v[3]);
    const int n = std::max(1, FramesFor(v[4]));
    in.PressFinger(f, 0, a);
    for (int i = 1; i <= n; ++i) in.MoveFinger(f + i, 0, glm::mix(a, b, float(i) / float(n)));
    in.ReleaseFinger(f + n + 1, 0, b);
    Frames(n + 2);
  } else if (c == "touch") {
    int id;
    if (w.size() != 5 || !Count(w[2], id) || !Number(w[3], v[0]) || !Number(w[4], v[1]))
      return malformed();
    const vec2 p(v[0], v[1]);
    const std::string& phase = w[1];
    if (phase == "began")
      in.PressFinger(f, id, p);
    else if (phase == "moved")
      in.MoveFinger(f, id, p);
    else if (phase == "ended")
      in.ReleaseFinger(f, id, p);
    else if (phase == "cancelled" || phase == "canceled")
      in.CancelFinger(f, id);
    else if (phase != "stationary")
      return malformed();
  } else if (c == "key" || c == "keydown" || c == "keyup") {
    if (w.size() != 2) return malformed();
    const auto key = Engine::KeyFromName(w[1]);
    if (key == Engine::KeyCode::None) {
      error = "unknown key '" + w[1] + "'";
      return false;
    }
    if (c == "key")
      in.TapKey(f, key);
    else if (c == "keydown")
      in.KeyDown(f, key);
    else
      in.KeyUp(f, key);
  } else if (c == "mouse") {
    int button = 0;
    const bool hasButton = w.size() == 3 && Count(w[2], button) && button <= 2;
    if ((w.size() == 2 || hasButton) && w[1] == "down")
      in.MouseDown(f, button);
    else if ((w.size() == 2 || hasButton) && w[1] == "up")
      in.MouseUp(f, button);
    else if (w.size() == 4 && w[1] == "move" && Number(w[2], v[0]) && Number(w[3], v[1]))
      in.MoveMouseBy(f, vec2(v[0], v[1]));
    else
      return malformed();
  } else if (c == "click" || c == "press" || c == "release") {
    if (w.size() != 2) return malformed();
    vec2 centre;
    if (!ControlCentre(w[1], centre, error)) return false;
    if (c == "click") {
      in.PressFinger(f, 0, centre);
      in.ReleaseFinger(f + 1, 0, centre);
      Frames(2);
    } else if (c == "press") {
      in.PressFinger(f, 0, centre);
    } else {
      in.ReleaseFinger(f, 0, centre);
    }
  } else if (c == "look") {
    if (!Numbers(w, 1, 2, v)) return malformed();
    if (ctx_.game.player)
      ctx_.game.player->SetView(v[0], v[1]);
    else
      ctx_.game.camera->transform().SetRotation(Engine::Math::Euler(v[1], v[0], 0));
  } else if (c == "teleport") {
    if (!Numbers(w, 1, 3, v)) return malformed();
    // The eye goes to the point; the body stands where that eye needs it.
    const vec3 eye(v[0], v[1], v[2]);
    auto& view = ctx_.game.camera->transform();
    if (ctx_.game.player)
      ctx_.game.player->transform().SetPosition(
          eye - (view.position() - ctx_.game.player->transform().position()));
    else
      view.SetPosition(eye);
  } else if (c == "place" || c == "select") {
    const std::size_t numbers = c == "place" ? 3 : 0;
    if (w.size() != 2 + numbers || (numbers && !Numbers(w, 2, 3, v))) return malformed();
    auto kind = ctx_.game.Kind(w[1]);
    if (!kind) {
      error = "unknown block kind '" + w[1] + "'";
      return false;
    }
    auto& manager = *ctx_.game.manager;
    if (c == "select") {
      manager.SetBlockPrefab(*kind);
    } else {
      // The player's own choice stays as it was.
      const auto chosen = manager.currentBlockPrefab();
      manager.SetBlockPrefab(*kind);
      manager.TryPlaceBlock(vec3(v[0], v[1], v[2]));
      manager.SetBlockPrefab({chosen, ""});
    }
  } else if (c == "screenshot") {
    if (w.size() != 2) return malformed();
    if (!ctx_.screenshot) {
      error = "screenshot needs the renderer, which this run does not have";
      return false;
    }
    if (!ctx_.screenshot(w[1])) {
      error = "could not write '" + w[1] + "'";
      return false;
    }
  } else if (c == "dump") {
    if (w.size() != 2) return malformed();
    return Dump(w[1], error);
  } else if (c == "focus") {
    if (w.size() != 2 || (w[1] != "true" && w[1] != "false")) return malformed();
    in.SetFocus(f, w[1] == "true");
  } else if (c == "network") {
    if (w.size() != 2 || (w[1] != "online" && w[1] != "offline")) return malformed();
    Engine::Reachability::SetOverride(w[1] == "online"
                                          ? Engine::NetworkReachability::ReachableViaLocalAreaNetwork
                                          : Engine::NetworkReachability::NotReachable);
  } else {
    error = "unknown command '" + c + "'";
    return false;
  }
  return true;
}

bool ScenarioRunner::Dump(const std::string& path, std::string& error) const {
  using nlohmann::json;
  const auto& time = ctx_.scene.time();
  json blocks = json::array();
  for (const auto& b : ctx_.scene.FindObjectsOfType<BuildSystem::Block>()) {
    blocks.push_back({{"name", b->gameObject().name()},
                      {"kind", b->gameObject().name()},
                      {"position", Json(b->transform().position())},
                      {"state", b->isBroken() ? "loose" : "standing"}});
  }
  const auto& view = ctx_.game.camera->transform();
  const vec3 e = view.eulerAngles();
  json doc = {{"frame", time.frameCount},
              {"time", time.time},
              {"timeScale", time.timeScale},
              {"blocks", blocks},
              {"placedBlocks", ctx_.game.manager->PlacedBlocks().size()},
              {"camera", {{"position", Json(view.position())},
                          {"yaw", e.y},
                          {"pitch", SignedDegrees(e.x)}}}};
  const auto& prefab = ctx_.game.manager->currentBlockPrefab();
  doc["blockToPlace"] = prefab ? json(prefab->name) : json(nullptr);
  doc["bullets"] = ctx_.scene.FindObjectsOfType<WeaponSystem::Bullet>().size();
  int bursts = 0;  // particle effects that remove themselves
  for (const auto& fx : ctx_.scene.FindObjectsOfType<Engine::ParticleSystem>())
    bursts += static_cast<bool>(fx->GetComponent<DestroyAfterTime>());
  doc["particleBursts"] = bursts;
  if (ctx_.game.inventory) doc["selectedSlot"] = ctx_.game.inventory->GetSelectedSlotIndex();
  if (const auto& p = ctx_.game.player) {
    doc["player"] = {{"position", Json(p->transform().position())},
                     {"yaw", p->transform().eulerAngles().y},
                     {"pitch", p->pitch()},
                     {"flyMode", p->isFlying()},
                     {"grounded", p->grounded()},
                     {"verticalVelocity", p->currentVerticalVelocity()}};
  }
  std::ofstream out(path);
  if (!out) {
    error = "cannot write '" + path + "'";
    return false;
  }
  out << doc.dump(2) << "\n";
  return true;
}

}  // namespace Quarrystead::App
