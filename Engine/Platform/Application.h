// Application: the SDL2 window (resizable, F11 for fullscreen) with its GL context
// and renderer, the frame loop (target rate or vertical sync), platform kind and
// screen size. An attached scene gets its input, audio and drawing from it.
#pragma once

#include "Engine/Core/SceneServices.h"
#include "Engine/Core/ScreenSize.h"
#include "Engine/Render/Pixels.h"

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace Engine {

class GlRenderer;
class RenderTexture;
class Scene;
class SdlAudioDevice;
class SdlInputSource;

enum class PlatformKind { Desktop, Phone };

class Application : public SceneRenderer {
 public:
  struct Settings {
    std::string title = "Quarrystead";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    // Frames a second when vertical sync is off (or unavailable); -1: unlimited.
    int targetFrameRate = -1;
    // Phone runs the touch control scheme; phone systems always report Phone.
    PlatformKind platform = PlatformKind::Desktop;
    // No visible window: SDL's offscreen driver gives a GL context on Mesa with
    // no display (needs libegl1, libegl-mesa0, libgl1-mesa-dri).
    bool offscreen = false;
    // Open the sound card for the attached scene's mixer.
    bool audio = true;
  };

  // Opens the window and a GL 3.3 (or later) core context. With no display, or
  // no usable GL, logs one line saying why and how to run headless, and returns null.
  static std::unique_ptr<Application> Create(const Settings& settings);
  static std::unique_ptr<Application> Create() { return Create(Settings{}); }
  ~Application() override;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The application that is open, or null.
  static Application* Current();

  // Makes this window the scene's: the scene's input reads this window's
  // events and learns the screen size now, the scene's draw step renders
  // through this application's renderer, and the scene's mixer plays on the
  // sound card. The scene must outlive the attachment (until Detach, another
  // Attach, or the application's end).
  void Attach(Scene& scene);
  void Detach();
  Scene* scene() const { return scene_; }

  // One frame of the attached scene with the real time since the last one, then
  // the buffer swap and the wait that holds the target rate. False once quitting.
  bool RunFrame();
  // Frames until the window closes, Quit is called, or `maxFrames` ran (-1: no
  // limit). Returns the number of frames run.
  int Run(int maxFrames = -1);
  void Quit() { quit_ = true; }
  bool quitRequested() const;

  // Draws the attached scene at the screen size (or the size given) into an
  // off-screen target and returns its pixels (top row first); empty on failure.
  Pixels Capture(int width = 0, int height = 0);
  // The same draw without reading it back, waiting until the GPU is done (so
  // the time it takes is the frame's drawing). False when nothing was drawn.
  bool DrawOffscreen(int width = 0, int height = 0);
  // The same, written as a PNG. False (logged) when nothing could be written.
  bool Screenshot(const std::string& path, int width = 0, int height = 0);

  GlRenderer& renderer() { return *renderer_; }
  SDL_Window* window() const { return window_; }
  const std::shared_ptr<SdlInputSource>& inputSource() const { return input_; }
  // The drawable size in pixels.
  ScreenSize screen() const;
  PlatformKind platform() const { return platform_; }
  bool isMobilePlatform() const { return platform_ == PlatformKind::Phone; }
  // The SDL video driver in use ("x11", "wayland", "offscreen", ...).
  const std::string& videoDriver() const { return driver_; }

  // Vertical sync; false when asked for but the driver refused (then the target
  // frame rate holds the pace, 60 a second when none is set).
  bool vsync() const { return vsync_; }
  bool SetVsync(bool on);
  int targetFrameRate() const { return targetFrameRate_; }
  void SetTargetFrameRate(int framesPerSecond);
  bool fullscreen() const { return fullscreen_; }
  void SetFullscreen(bool on);
  // Holds and hides the cursor (SDL's relative mouse mode): the mouse only
  // moves the view, and its clicks land at the window's centre. False when
  // the system refuses.
  bool SetMouseCaptured(bool on);
  bool mouseCaptured() const { return mouseCaptured_; }
  // Real seconds the last frame took, waiting included.
  float lastFrameSeconds() const { return lastFrameSeconds_; }

 private:
  Application() = default;
  static int EventWatch(void* self, SDL_Event* e);
  // The scene's draw step.
  void DrawScene(Scene& scene) override;
  bool RenderCapture(int width, int height);

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  std::unique_ptr<GlRenderer> renderer_;
  std::unique_ptr<RenderTexture> capture_;
  std::shared_ptr<SdlInputSource> input_;
  std::unique_ptr<SdlAudioDevice> audio_;
  Scene* scene_ = nullptr;
  std::string driver_;
  PlatformKind platform_ = PlatformKind::Desktop;
  bool audioWanted_ = true;
  bool vsync_ = false;
  bool vsyncWanted_ = false;
  int targetFrameRate_ = -1;
  bool fullscreen_ = false;
  bool toggleFullscreen_ = false;
  // An F11 press this soon after the change it made counts as the same press (see EventWatch).
  static constexpr unsigned kFullscreenSettleMs = 300;
  unsigned lastFullscreenChange_ = 0;
  bool quit_ = false;
  bool mouseCaptured_ = false;
  std::uint64_t lastCounter_ = 0;
  float lastFrameSeconds_ = 0.0f;
};

}  // namespace Engine
