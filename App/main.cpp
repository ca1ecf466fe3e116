// Quarrystead's executable: the game in a window, or headless runs of the game
// scene (scenario files, screenshots) at the fixed step.
#include "App/HeadlessRun.h"
#include "App/IconRun.h"
#include "App/WindowRun.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Random.h"
#include "Engine/Platform/UserFolders.h"
#include "Scenes/GameLayers.h"
#include "Scenes/GameScene.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>

using namespace Quarrystead;

// Parses the command line into one set of options, then picks one of three runs: icon writing, a
// headless run or the windowed game. The options are bound to local variables and to the window's
// fields, so the headless options are filled by copying once parsing is done. The assets folder,
// random seed and layer table are set before any run starts, since all of them share these. If the
// windowed run reports that it has no window, control falls through to a headless demo that writes
// a picture.
int main(int argc, char** argv) {
  CLI::App app{"Quarrystead: build, break and blow up block structures"};
  App::HeadlessOptions headless;
  App::WindowOptions window;
  // Stays -1 when --frames is absent: the range check applies only to a value that is given, so
  // any positive number means the user chose one.
  int frames = -1;
  int seed = 1;
  bool runHeadless = false;
  std::string screenshot;
  std::string assets;
  app.add_flag("--headless", runHeadless, "run without a window at the fixed 1/60 s step");
  app.add_option("--script", headless.script, "scenario file to run (headless)");
  app.add_option("--frames", frames, "frames to run")->check(CLI::Range(1, 100000000));
  app.add_option("--seed", seed, "seed of the random draws");
  app.add_option("--width", window.width, "screen width in pixels")->check(CLI::Range(64, 16384));
  app.add_option("--height", window.height, "screen height in pixels")->check(CLI::Range(64, 16384));
  app.add_flag("--mobile", window.mobile, "use the phone control scheme");
  app.add_option("--screenshot", screenshot, "write a PNG of the view at the end of the run");
  app.add_option("--assets", assets, "folder of the game's data (blocks.json, Textures, Sounds)");
  bool makeIcons = false;
  std::string iconFolder;
  app.add_flag("--icons", makeIcons, "write the icons of every block kind and blueprint, then exit");
  app.add_option("--output", iconFolder, "folder of the icons written by --icons (default: <assets>/Icons)");
  double botSeconds = 0;
  app.add_option("--bot", botSeconds,
                 "random play for SECONDS of game time (headless, seeded by --seed), the world's "
                 "invariants checked every frame")
      ->check(CLI::Range(0.0, 86400.0));
  std::string mouseLook;
  app.add_option("--mouse-look", mouseLook,
                 "drag: look while the left button is held (the default); captured: the cursor is held "
                 "and hidden, the mouse turns the view, clicks land at the crosshair. Wins over the "
                 "settings page's choice for this run")
      ->check(CLI::IsMember({"drag", "captured"}));
  std::string logLevel;
  app.add_option("--log-level", logLevel,
                 "lowest level written to the console: info, warning, error or off "
                 "(windowed game: warning, its full log goes to a file; headless runs: info)")
      ->check([](const std::string& name) {
        std::optional<Engine::LogLevel> ignored;
        return Engine::Log::ParseLevel(name, ignored) ? std::string() : "not info, warning, error or off";
      });
  Scenes::AdOptions ads;
  app.add_option("--remote-config", ads.remoteConfig,
                 "remote settings: an http(s):// address or a JSON file (else QUARRY_REMOTE_CONFIG)");
  app.add_option("--analytics", ads.analytics, "file the analytics events are appended to");
  app.add_flag("--no-ads", ads.noAds, "turn the ad service off (no ad is ever ready)");
  // Fills every bound variable, and returns from main on a bad option or --help, so nothing above
  // may rely on the options' values.
  CLI11_PARSE(app, argc, argv);
  headless.ads = window.ads = ads;

  std::optional<Engine::LogLevel> consoleLevel = Engine::LogLevel::Info;
  if (!logLevel.empty()) Engine::Log::ParseLevel(logLevel, consoleLevel);

  if (!assets.empty()) Scenes::SetAssetsFolder(assets);

  Engine::Random::Seed(static_cast<std::uint32_t>(seed));
  Scenes::UseGameLayers();
  // Tested before the other modes, so --icons wins over --headless, --script and --bot.
  if (makeIcons) {
    Engine::Log::SetConsoleLevel(consoleLevel);
    return App::RunIcons({Scenes::AssetsFolder(), iconFolder});
  }
  headless.width = window.width;
  headless.height = window.height;
  headless.screenshot = screenshot;
  headless.mobile = window.mobile;
  headless.seed = static_cast<std::uint32_t>(seed);
  // Seconds become whole 1/60 s frames, rounded to the nearest: 2.5 gives 150, while 0.005 gives
  // 0.3, hence 0 and no bot run.
  headless.botFrames = std::lround(botSeconds * 60.0);
  // Without --mouse-look both fields are left untouched; "drag" sets them to false explicitly.
  if (!mouseLook.empty()) window.panels.capturedMouse = headless.panels.capturedMouse = mouseLook == "captured";
  // A script or at least one bot frame selects the headless run even without --headless.
  if (runHeadless || !headless.script.empty() || headless.botFrames > 0) {
    // Scenario and headless runs are read from standard error.
    Engine::Log::SetConsoleLevel(consoleLevel);
    if (frames > 0) headless.frames = frames;
    return App::RunHeadless(headless);
  }

  // The windowed game keeps its whole log in the user's state folder and tells
  // the console only what went wrong (unless asked for more or less).
  Engine::Log::SetConsoleLevel(logLevel.empty() ? std::optional(Engine::LogLevel::Warning) : consoleLevel);
  // An empty state path skips the log file, and the game still starts.
  if (const auto state = Engine::UserFolders::State(); !state.empty())
    Engine::Log::AddFile((state / "quarrystead" / "quarrystead.log").string());

  window.frames = frames;
  window.screenshot = screenshot;
  const int code = App::RunWindow(window);
  // -1 is kept for "no window could be opened"; any other code is the game's own exit code.
  if (code != -1) return code;

  // No window here: show what the game looks like instead.
  const std::string picture =
      screenshot.empty() ? (std::filesystem::current_path() / "quarrystead-demo.png").string()
                         : screenshot;
  std::fprintf(stderr,
               "No display: the game needs a window. Running the headless demo instead "
               "(scenario runs: quarrystead --headless --script FILE).\n");
  // The script is still empty here, as a given one would have run above. Size, seed, control
  // scheme and ad options were copied earlier and carry over to the demo.
  headless.script = Scenes::AssetsFolder() + "/Scenarios/demo.txt";
  headless.screenshot = picture;
  return App::RunHeadless(headless);
}
