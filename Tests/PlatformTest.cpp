// The application window: refusing to start without a display (with a line on
// how to run headless), F11 and quit through SDL's queue, the frame-rate cap,
// and screenshots written as PNG.
#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/Input/Input.h"
#include "Engine/Platform/Application.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/GlRenderer.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/World/StandardServices.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

using namespace Engine;

namespace {

// Sets (or clears, with nullopt) an environment variable for one scope.
class EnvVar {
 public:
  EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~EnvVar() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};


Application::Settings Offscreen() {
  Application::Settings s;
  s.offscreen = true;
  s.audio = false;
  s.vsync = false;
  s.width = 96;
  s.height = 64;
  return s;
}

}  // namespace

TEST(PlatformApplication, WithoutADisplayItSaysSoInOneLineAndHowToRunHeadless) {
  struct Case {
    const char* what;
    std::optional<std::string> driver;
  };
  // No display server to reach, and a driver with no GL at all.
  const Case cases[] = {{"no display", std::nullopt}, {"dummy driver", "dummy"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnvVar display("DISPLAY", std::nullopt), wayland("WAYLAND_DISPLAY", std::nullopt);
    EnvVar driver("SDL_VIDEODRIVER", c.driver);
    LogCapture log;
    Application::Settings s;
    s.audio = false;
    EXPECT_EQ(Application::Create(s), nullptr);
    const auto errors = log.Texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("[app] ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("--headless"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("SDL_VIDEODRIVER=offscreen"), std::string::npos) << errors[0];
    EXPECT_EQ(Application::Current(), nullptr);
  }
}

class PlatformWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    app = Application::Create(Offscreen());
    if (!app) GTEST_SKIP() << "no GL context off screen; needs libegl1 libegl-mesa0 libgl1-mesa-dri";
    app->Attach(scene);
    auto cam = scene.CreateGameObject("Camera")->AddComponent<Camera>();
    cam->isMain = true;
  }
  static void Push(Uint32 type, SDL_Keycode key = SDLK_UNKNOWN) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
  }
  Scene scene{StandardServices};
  Input& input = scene.input();
  std::unique_ptr<Application> app;
};

TEST_F(PlatformWindow, OnlyOneOpensAndItIsTheCurrentOne) {
  EXPECT_EQ(Application::Current(), app.get());
  LogCapture log;
  EXPECT_EQ(Application::Create(Offscreen()), nullptr);
  EXPECT_EQ(log.Texts(LogLevel::Error).size(), 1u);
  EXPECT_EQ(Application::Current(), app.get());
  EXPECT_EQ(app->videoDriver(), "offscreen");
  EXPECT_EQ(app->screen().width, 96);
  EXPECT_EQ(input.screen().width, 96);  // known before the first frame
}

TEST_F(PlatformWindow, F11TogglesFullscreenAndQuitEndsTheLoop) {
  ASSERT_FALSE(app->fullscreen());
  Push(SDL_KEYDOWN, SDLK_F11);
  // A slow frame between the press and the change it makes (the first frame,
  // which sets up GL, can take that long on a busy machine).
  SDL_Delay(350);
  ASSERT_TRUE(app->RunFrame());
  EXPECT_TRUE(app->fullscreen());
  EXPECT_TRUE(input.GetKeyDown(KeyCode::F11));  // the game sees the key as well
  // The press the focus change reports again right after: the same press.
  Push(SDL_KEYUP, SDLK_F11);
  Push(SDL_KEYDOWN, SDLK_F11);
  app->RunFrame();
  EXPECT_TRUE(app->fullscreen());
  // A second press, a moment later, goes back to the window.
  SDL_Delay(350);
  Push(SDL_KEYUP, SDLK_F11);
  Push(SDL_KEYDOWN, SDLK_F11);
  app->RunFrame();
  EXPECT_FALSE(app->fullscreen());
  SDL_Delay(350);
  Push(SDL_KEYDOWN, SDLK_F11);
  app->RunFrame();
  EXPECT_TRUE(app->fullscreen()) << "and again";

  Push(SDL_QUIT);
  EXPECT_EQ(app->Run(50), 1);  // the frame that read the quit
  EXPECT_TRUE(app->quitRequested());
  EXPECT_FALSE(app->RunFrame());
  EXPECT_EQ(scene.time().frameCount, 5);
}

TEST_F(PlatformWindow, TheTargetFrameRateHoldsFramesWhenVsyncIsOff) {
  struct Case {
    int rate;
    float atLeast, below;
  };
  // Capped at 25 a second, frames last at least 40 ms; uncapped, a frame this
  // small takes a millisecond or so, well under that even on a busy machine.
  const Case cases[] = {{25, 0.039f, 10.0f}, {-1, 0.0f, 0.039f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    app->SetTargetFrameRate(c.rate);
    const std::uint64_t start = SDL_GetPerformanceCounter();
    app->Run(4);
    const double seconds =
        static_cast<double>(SDL_GetPerformanceCounter() - start) / SDL_GetPerformanceFrequency();
    EXPECT_GE(seconds / 4, c.atLeast);
    EXPECT_LT(app->lastFrameSeconds(), c.below);
    // The scene's clock runs on the real time between frames.
    EXPECT_GE(scene.time().unscaledDeltaTime, c.atLeast * 0.9f);
  }
  EXPECT_EQ(app->targetFrameRate(), -1);
}

TEST_F(PlatformWindow, ScreenshotsAreWrittenAtTheScreenSizeOrTheOneAskedFor) {
  const auto path = (std::filesystem::temp_directory_path() / "quarry_platform_shot.png").string();
  ASSERT_TRUE(app->Screenshot(path));
  Pixels p = ReadPng(path);
  EXPECT_EQ(p.width, 96);
  EXPECT_EQ(p.height, 64);
  EXPECT_EQ(p.At(0, 0).a, 255);
  ASSERT_TRUE(app->Screenshot(path, 200, 100));
  p = ReadPng(path);
  EXPECT_EQ(p.width, 200);
  EXPECT_EQ(p.height, 100);
  std::filesystem::remove(path);

  LogCapture log;
  EXPECT_FALSE(app->Screenshot("/nonexistent-dir/shot.png"));
  app->Detach();
  EXPECT_FALSE(app->Screenshot(path));
  EXPECT_FALSE(std::filesystem::exists(path));
  for (const auto& line : log.Texts(LogLevel::Error))
    EXPECT_TRUE(line.rfind("[app]", 0) == 0 || line.rfind("[render]", 0) == 0) << line;
}

// A resized window: the input learns the new size, the view is drawn at it,
// and a scaled canvas lays itself out over it again.
TEST_F(PlatformWindow, AResizedWindowKeepsTheViewAndTheCanvasesRight) {
  auto canvas = scene.CreateGameObject("Hud")->AddComponent<Canvas>();
  canvas->referenceResolution = vec2(96, 64);
  auto corner = RectTransform::Create(scene, "Corner", canvas->rectTransform().Get());
  corner->Set(vec2(1), vec2(1), vec2(1), vec2(20, 10));
  app->RunFrame();
  SDL_SetWindowSize(app->window(), 192, 96);
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  e.window.windowID = SDL_GetWindowID(app->window());
  e.window.data1 = 192;
  e.window.data2 = 96;
  SDL_PushEvent(&e);
  app->RunFrame();
  EXPECT_EQ(input.screen().width, 192);
  EXPECT_EQ(input.screen().height, 96);
  EXPECT_EQ(app->Capture().width, 192);
  // Scaled by the shorter side (96 / 64), still in the top right corner.
  const Rect r = corner->screenRect();
  EXPECT_FLOAT_EQ(r.x + r.width, 192.0f);
  EXPECT_FLOAT_EQ(r.y + r.height, 96.0f);
  EXPECT_FLOAT_EQ(r.width, 30.0f);
}
