// The bot plays through scenario lines, so every command it uses is the one a
// scenario file would run, and a command added to the table is reached by the
// catch-all action without changes here.
#include "App/Bot.h"

#include "App/WorldChecks.h"
#include "Engine/Core/Time.h"
#include "Engine/Physics/PhysicsWorld.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>

namespace Quarrystead::App {

namespace {

constexpr std::size_t kMostStanding = 1500;  // past this the bot breaks and shoots instead of building
constexpr float kGroundHalf = 95.0f;         // stay this far inside the ground's edge when placing

// Resident memory of this process in megabytes, for the progress lines.
long ResidentMb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6)) / 1024;
  return -1;
}

class Bot {
 public:
  Bot(ScenarioRunner& runner, std::uint32_t seed, int width, int height)
      : runner_(runner), ctx_(runner.context()), random_(seed), seed_(seed), width_(width), height_(height) {
    for (const auto& k : ctx_.game.kinds) kinds_.push_back(k.name);
    // Commands this bot plays on purpose; any other row of the table goes to the catch-all.
    known_ = {"frames", "wait", "tap", "hold", "drag", "touch", "key", "keydown", "keyup",
              "mouse down", "mouse up", "mouse move", "click", "press", "release", "look",
              "teleport", "place", "select", "focus", "network",
              // writing files or drawing pictures is not play
              "screenshot", "dump", "render"};
    ctx_.afterFrame = [this](std::string& error) {
      error = CheckWorld(ctx_.scene, ctx_.game);
      if (!error.empty() && broke_.empty()) broke_ = error;
      return error.empty();
    };
  }
  ~Bot() { ctx_.afterFrame = nullptr; }

  BotReport Play(long frames) {
    const auto started = std::chrono::steady_clock::now();
    const long first = Frame();
    std::fprintf(stderr, "[bot] seed %u, %ld frames, %ld MB resident at the start\n", seed_, frames, ResidentMb());
    long nextReport = first + 36000;
    while (Frame() - first < frames && broke_.empty()) {
      Act();
      ctx_.frameMs.clear();  // the runner's frame times, kept only until a dump
      if (Frame() >= nextReport) {
        Report("frame");
        nextReport += 36000;
      }
    }
    BotReport r;
    r.frames = Frame() - first;
    if (!broke_.empty()) {
      r.failure = fmt::format("bot: seed {}, frame {}: {}", seed_, Frame(), broke_);
      return r;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    Report(fmt::format("done in {:.1f} s, frame", seconds));
    return r;
  }

 private:
  long Frame() const { return long(ctx_.scene.time().frameCount); }
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
  float Real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random_); }
  bool Chance(float p) { return Real(0, 1) < p; }
  const std::string& Kind() { return kinds_[std::size_t(Int(0, int(kinds_.size()) - 1))]; }
  std::size_t Standing() const { return ctx_.game.building.manager->PlacedBlocks().size(); }

  void Report(const std::string& what) {
    std::fprintf(stderr, "[bot] %s %ld, %zu standing blocks, %zu objects, %zu bodies, %ld MB resident\n",
                 what.c_str(), Frame(), Standing(), ctx_.scene.ObjectCount(),
                 ctx_.scene.physics().BodyCount(), ResidentMb());
  }

  // Runs one line. A line the game refuses (a busy cell, a hidden control) is
  // ordinary play; only a broken invariant ends the run.
  void Line(const std::string& line) {
    if (!broke_.empty()) return;
    if (trace_) std::fprintf(stderr, "[bot] frame %ld: %s\n", Frame(), line.c_str());
    std::string error;
    runner_.RunLine(line, error);
  }
  void Frames(int n) { Line(fmt::format("frames {}", n)); }

  void Act() {
    const int roll = Int(0, 99);
    const bool crowded = Standing() > kMostStanding;
    if (roll < 30 && !crowded) return Build();
    if (roll < 45) return AimAndTouch(crowded);
    if (roll < 55) return Walk();
    if (roll < 60) return Line("key Space"), Frames(Int(1, 40));
    if (roll < 65) return Fly();
    if (roll < 73) return Shoot();
    if (roll < 80) return Slots();
    if (roll < 83) return Flap();
    if (roll < 86) return Teleport();
    if (roll < 90) return AnyCommand();
    Frames(Int(1, 30));
  }

  // ---- building ----

  void Place(const std::string& kind, int x, int y, int z) {
    Line(fmt::format("place {} {} {} {}", kind, x, y, z));
    if (Chance(0.3f)) Frames(1);
  }

  void Build() {
    const int x = Int(-int(kGroundHalf), int(kGroundHalf) - 8), z = Int(-int(kGroundHalf), int(kGroundHalf) - 8);
    const std::string& kind = Kind();
    const int h = Int(1, 6);
    switch (Int(0, 3)) {
      case 0:  // a stack
        for (int y = 1; y <= h; ++y) Place(kind, x, y, z);
        break;
      case 1: {  // a bridge: two pillars and a deck between their tops
        const int span = Int(2, 7);
        for (int y = 1; y <= h; ++y) Place(kind, x, y, z), Place(kind, x + span, y, z);
        for (int i = 1; i < span; ++i) Place(Kind(), x + i, h, z);
        break;
      }
      case 2: {  // an overhang: a pillar with an arm out from its top
        for (int y = 1; y <= h; ++y) Place(kind, x, y, z);
        const int arm = Int(1, 5);
        for (int i = 1; i <= arm; ++i) Place(Kind(), x, h, z + i);
        break;
      }
      default: {  // a slab on the ground
        const int w = Int(2, 6), d = Int(2, 6);
        for (int i = 0; i < w; ++i)
          for (int j = 0; j < d; ++j) Place(kind, x + i, 1, z + j);
      }
    }
    Frames(Int(1, 20));
  }

  // Looks at a standing block from a few units away and taps (places on the
  // face) or holds (breaks) at the middle of the screen.
  void AimAndTouch(bool breakOnly) {
    const auto blocks = ctx_.game.building.manager->PlacedBlocks().ToVector();
    if (blocks.empty()) return Frames(1);
    const auto& block = blocks[std::size_t(Int(0, int(blocks.size()) - 1))];
    if (!block) return Frames(1);
    const Engine::vec3 target = block->transform().position();
    const float angle = Real(0, 6.2831853f), distance = Real(2.5f, 6.0f);
    const Engine::vec3 eye = target + Engine::vec3(std::sin(angle) * distance, Real(-0.5f, 3.0f),
                                                   std::cos(angle) * distance);
    const Engine::vec3 d = target - eye;
    const float yaw = std::atan2(d.x, d.z) * 57.29578f;
    const float pitch = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * 57.29578f;
    Line(fmt::format("teleport {} {} {}", eye.x, std::max(eye.y, 1.7f), eye.z));
    Line(fmt::format("look {} {}", yaw, pitch));
    Frames(1);
    const int cx = width_ / 2, cy = height_ / 2;
    if (!breakOnly && Chance(0.5f)) {
      Line(fmt::format("select {}", Kind()));
      Line(fmt::format("tap {} {}", cx, cy));
    } else {
      Line(fmt::format("hold {} {} {}", cx, cy, Chance(0.8f) ? Real(1.05f, 1.5f) : Real(0.05f, 0.9f)));
    }
  }

  // ---- moving ----

  void Walk() {
    static const char* keys[] = {"W", "A", "S", "D"};
    const char* key = keys[Int(0, 3)];
    Line(fmt::format("keydown {}", key));
    if (Chance(0.3f)) Line(fmt::format("mouse move {} {}", Int(-200, 200), Int(-60, 60)));
    Frames(Int(5, 90));
    Line(fmt::format("keyup {}", key));
  }

  void Fly() {
    Line("key F");
    const char* key = Chance(0.5f) ? "E" : "Q";
    Line(fmt::format("keydown {}", key));
    Frames(Int(5, 60));
    Line(fmt::format("keyup {}", key));
    if (Chance(0.6f)) Line("key F");
  }

  void Teleport() {
    if (Chance(0.2f)) return Line(fmt::format("teleport {} 3 {}", Chance(0.5f) ? 130 : -130, Int(-50, 50))), Frames(Int(60, 300));
    Line(fmt::format("teleport {} {} {}", Real(-80, 80), Real(1.7f, 12), Real(-80, 80)));
    Line(fmt::format("look {} {}", Real(-180, 180), Real(-60, 80)));
    Frames(Int(1, 20));
  }

  // ---- the gun, slots and the grid ----

  void Shoot() {
    Line("key 1");
    Line(fmt::format("look {} {}", Real(-180, 180), Real(-10, 60)));
    if (Chance(0.5f)) {
      Line("mouse down 1");
      Frames(Int(5, 60));
      Line("mouse up 1");
    } else {
      Line("press ShootButton");
      Frames(Int(5, 60));
      Line("release ShootButton");
    }
  }

  void Slots() {
    switch (Int(0, 3)) {
      case 0: Line(fmt::format("key {}", Int(1, 6))); break;
      case 1: Line(fmt::format("click Slot{}", Int(0, 5))); break;
      case 2: Line(fmt::format("click Item_{}", Kind())); break;
      default: Line("click CloseInventoryButton");
    }
    Frames(Int(1, 10));
  }

  // ---- the platform ----

  void Flap() {
    const bool focus = Chance(0.5f);
    Line(focus ? "focus false" : "network offline");
    Frames(Int(1, 60));
    Line(focus ? "focus true" : "network online");
    Frames(Int(1, 10));
  }

  // ---- anything else the table offers ----

  std::string Argument(const ArgRule& a) {
    switch (a.kind) {
      case ArgKind::Pixel: return fmt::format("{}", Int(0, std::max(width_, height_)));
      case ArgKind::World: return fmt::format("{}", Real(-30, 30));
      case ArgKind::Degrees: return fmt::format("{}", Real(-180, 180));
      case ArgKind::Seconds: return fmt::format("{}", Real(0, 1.5f));
      case ArgKind::Frames: return fmt::format("{}", Int(1, 30));
      case ArgKind::Finger: return fmt::format("{}", Int(0, 3));
      case ArgKind::Button: return fmt::format("{}", Int(0, 2));
      case ArgKind::Key: {
        static const char* keys[] = {"W", "A", "S", "D", "Space", "F", "E", "Q", "1", "2", "3", "Escape", "Tab", "I", "B"};
        return keys[Int(0, int(std::size(keys)) - 1)];
      }
      case ArgKind::Choice: {
        std::vector<std::string> words;
        std::string w;
        for (char c : std::string(a.choices) + " ")
          if (c == ' ') {
            if (!w.empty()) words.push_back(w);
            w.clear();
          } else {
            w += c;
          }
        return words.empty() ? "" : words[std::size_t(Int(0, int(words.size()) - 1))];
      }
      case ArgKind::Word: return Chance(0.5f) ? Kind() : "Slot" + std::to_string(Int(0, 5));
    }
    return "";
  }

  void AnyCommand() {
    std::vector<const ScenarioCommand*> others;
    for (const ScenarioCommand& c : ScenarioCommands())
      if (!known_.count(std::string(c.name))) others.push_back(&c);
    if (others.empty()) return Frames(Int(1, 10));
    const ScenarioCommand& c = *others[std::size_t(Int(0, int(others.size()) - 1))];
    std::string line(c.name);
    for (const ArgRule& a : c.args)
      if (!a.optional || Chance(0.5f)) line += " " + Argument(a);
    Line(line);
    Frames(Int(1, 10));
  }

  ScenarioRunner& runner_;
  ScenarioContext& ctx_;
  std::mt19937 random_;
  std::uint32_t seed_;
  int width_, height_;
  std::vector<std::string> kinds_;
  std::set<std::string> known_;
  std::string broke_;
  // QUARRY_BOT_TRACE=1 prints every line played: a failing seed's last steps.
  const bool trace_ = std::getenv("QUARRY_BOT_TRACE") != nullptr;
};

}  // namespace

BotReport RunBot(ScenarioRunner& runner, long frames, std::uint32_t seed, int width, int height) {
  Bot bot(runner, seed, width, height);
  return bot.Play(frames);
}

}  // namespace Quarrystead::App
