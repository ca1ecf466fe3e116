// Window and context creation, the frame loop with its rate cap, screenshots,
// and the wiring of a scene's input, audio and drawing to this window.
#include "Engine/Platform/Application.h"

#include "Engine/Audio/SdlAudioDevice.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/Input/Input.h"
#include "Engine/Input/SdlInputSource.h"
#include "Engine/Render/GlRenderer.h"
#include "Engine/Render/RenderWorld.h"
#include "Engine/Render/RenderTexture.h"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace Engine {

namespace {
Application* gCurrent = nullptr;

constexpr const char* kHowToRunHeadless =
    "run with --headless, or draw off screen with SDL_VIDEODRIVER=offscreen or under xvfb-run -a";

// Context versions to ask for, best first; the last takes whatever the driver gives.
struct ContextRequest {
  int major, minor, profile;
};
constexpr ContextRequest kRequests[] = {
    {3, 3, SDL_GL_CONTEXT_PROFILE_CORE},
    {3, 2, SDL_GL_CONTEXT_PROFILE_CORE},
    {0, 0, 0},
};
// The GL driver stays loaded once a context has been made. Mesa's drivers keep
// a little memory for the life of their library; unloaded with the last window
// (as SDL does), that memory is lost, and LeakSanitizer reports it from a
// module it can no longer name, so no suppression can match it. Kept loaded,
// the memory stays reachable through the driver until the process ends, and
// a second window skips loading the driver again.
int PinIfGlDriver(dl_phdr_info* info, std::size_t, void*) {
  const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
  for (const char* part : {"_dri", "EGL", "libGL", "gbm", "LLVM", "glapi"})
    if (name.find(part) != std::string::npos) {
      dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
      break;
    }
  return 0;
}
}  // namespace

Application* Application::Current() { return gCurrent; }

std::unique_ptr<Application> Application::Create(const Settings& s) {
  if (gCurrent != nullptr) {
    Log::Error("[app] an application is already open");
    return nullptr;
  }
  const char* envDriver = std::getenv("SDL_VIDEODRIVER");
  // Off screen is asked for in code (tests, captures): it wins over the environment.
  // With no Wayland session to reach (no WAYLAND_DISPLAY, no runtime folder),
  // probing for one only has libwayland complain about XDG_RUNTIME_DIR: go
  // straight to X11, which fails quietly when there is no display either.
  const bool waylandReachable = std::getenv("WAYLAND_DISPLAY") != nullptr || std::getenv("XDG_RUNTIME_DIR") != nullptr;
  const bool pickDriver = s.offscreen || (envDriver == nullptr && !waylandReachable);
  if (pickDriver)
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, s.offscreen ? "offscreen" : "x11", SDL_HINT_OVERRIDE);
  const int initialised = SDL_InitSubSystem(SDL_INIT_VIDEO);
  // The hint is for this start only; a later application may want a real display.
  if (pickDriver) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (initialised != 0) {
    Log::Error("[app] no display available ({}): {}", SDL_GetError(), kHowToRunHeadless);
    return nullptr;
  }
  std::unique_ptr<Application> app(new Application());
  app->driver_ = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  // SDL falls back to its display-less drivers on its own; unless one was asked
  // for, that means there is no display to show a window on.
  const bool displayless = app->driver_ == "offscreen" || app->driver_ == "dummy";
  if (displayless && !s.offscreen && envDriver == nullptr) {
    Log::Error("[app] no display available: {}", kHowToRunHeadless);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }

  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
  flags |= s.offscreen ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  if (s.fullscreen && !s.offscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  const int w = s.width > 0 ? s.width : 1280, h = s.height > 0 ? s.height : 720;
  app->window_ = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  w, h, flags);
  if (app->window_ == nullptr) {
    Log::Error("[app] the window could not be opened ({}): {}", SDL_GetError(), kHowToRunHeadless);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  for (const ContextRequest& r : kRequests) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    if (r.major != 0) {
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, r.major);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, r.minor);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, r.profile);
    }
    app->context_ = SDL_GL_CreateContext(app->window_);
    if (app->context_ != nullptr) break;
  }
  if (app->context_ == nullptr) {
    Log::Error("[app] no OpenGL context ({}): {}", SDL_GetError(), kHowToRunHeadless);
    SDL_DestroyWindow(app->window_);
    app->window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_GL_MakeCurrent(app->window_, app->context_);
  dl_iterate_phdr(&PinIfGlDriver, nullptr);
  app->renderer_ = GlRenderer::Create();
  if (!app->renderer_) {
    Log::Error("[app] the GL renderer could not start: {}", kHowToRunHeadless);
    return nullptr;  // the destructor closes the context and the window
  }
  const std::string platform = SDL_GetPlatform();
  app->platform_ = (platform == "Android" || platform == "iOS") ? PlatformKind::Phone : s.platform;
  app->audioWanted_ = s.audio;
  app->fullscreen_ = s.fullscreen && !s.offscreen;
  app->targetFrameRate_ = s.targetFrameRate;
  app->SetVsync(s.vsync);
  app->input_ = std::make_shared<SdlInputSource>(app->window_);
  SDL_AddEventWatch(&Application::EventWatch, app.get());
  gCurrent = app.get();
  Log::Info("[app] {}x{} window on '{}', {}", w, h, app->driver_, app->renderer_->description());
  return app;
}

Application::~Application() {
  Detach();
  if (gCurrent == this) {
    SDL_DelEventWatch(&Application::EventWatch, this);
    gCurrent = nullptr;
  }
  capture_.reset();
  renderer_.reset();  // while its context is current
  if (context_ != nullptr) SDL_GL_DeleteContext(context_);
  if (window_ != nullptr) {
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}

int Application::EventWatch(void* self, SDL_Event* e) {
  // Runs as SDL queues events; the window is changed later, in RunFrame.
  if (e->type != SDL_KEYDOWN || e->key.keysym.sym != SDLK_F11 || e->key.repeat != 0) return 0;
  auto* app = static_cast<Application*>(self);
  // Going full screen takes the keyboard focus away and back; on its return
  // X11 reports the still-held F11 as pressed again, which would at once undo
  // the change (the first press seemed to do nothing). One toggle per press:
  // a press while a change waits, or soon after one was made, is that press.
  // Timed from the change, not the press: a slow frame between the two must
  // not let the repeat through.
  const Uint32 now = e->key.timestamp != 0 ? e->key.timestamp : SDL_GetTicks();
  if (app->toggleFullscreen_) return 0;
  if (app->lastFullscreenChange_ != 0 && now - app->lastFullscreenChange_ < kFullscreenSettleMs) return 0;
  app->toggleFullscreen_ = true;
  return 0;
}

void Application::Attach(Scene& scene) {
  Detach();
  scene_ = &scene;
  Input& input = scene.input();
  input.SetSource(input_);
  const ScreenSize size = screen();
  input.SetScreenSize(size.width, size.height);
  if (audioWanted_) audio_ = std::make_unique<SdlAudioDevice>(scene.audio());
  scene.SetRenderer(this);
  scene.render().offscreen = renderer_.get();
}

void Application::Detach() {
  audio_.reset();
  if (scene_ != nullptr) {
    if (scene_->input().source() == input_.get()) scene_->input().SetSource(nullptr);
    if (scene_->renderer() == this) scene_->SetRenderer(nullptr);
    if (scene_->render().offscreen == renderer_.get()) scene_->render().offscreen = nullptr;
  }
  scene_ = nullptr;
}

ScreenSize Application::screen() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {w, h};
}

void Application::DrawScene(Scene& scene) {
  const ScreenSize size = screen();
  renderer_->SetScreenSize(size.width, size.height);
  renderer_->Render(scene);
}

bool Application::quitRequested() const { return quit_ || (input_ && input_->quitRequested()); }

bool Application::RunFrame() {
  if (quitRequested()) return false;
  const std::uint64_t start = SDL_GetPerformanceCounter();
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  float dt = lastCounter_ == 0 ? 1.0f / 60.0f
                               : static_cast<float>((start - lastCounter_) / frequency);
  lastCounter_ = start;
  if (scene_ != nullptr) {
    scene_->Frame(dt);
  } else {
    // Nothing attached: keep the window alive and answering.
    SDL_Event e;
    std::vector<InputEvent> ignored;
    while (SDL_PollEvent(&e) != 0) input_->Translate(e, ignored);
  }
  SDL_GL_SwapWindow(window_);
  if (toggleFullscreen_) {
    toggleFullscreen_ = false;
    // From what the window is now: the window manager may have changed it, or
    // not carried out the last change.
    fullscreen_ = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    SetFullscreen(!fullscreen_);
    const Uint32 now = SDL_GetTicks();
    lastFullscreenChange_ = now == 0 ? 1 : now;
  }
  // Without the vertical sync that was asked for, hold 60 rather than spin.
  const int rate = targetFrameRate_ > 0 ? targetFrameRate_ : (vsyncWanted_ && !vsync_ ? 60 : -1);
  if (!vsync_ && rate > 0) {
    const double budget = 1.0 / rate;
    for (;;) {
      const double spent = (SDL_GetPerformanceCounter() - start) / frequency;
      if (spent >= budget) break;
      const double left = budget - spent;
      // Sleep most of the rest; the last millisecond in small steps.
      SDL_Delay(left > 0.002 ? static_cast<Uint32>((left - 0.001) * 1000.0) : 0);
    }
  }
  lastFrameSeconds_ = static_cast<float>((SDL_GetPerformanceCounter() - start) / frequency);
  return !quitRequested();
}

int Application::Run(int maxFrames) {
  int frames = 0;
  while ((maxFrames < 0 || frames < maxFrames) && !quitRequested()) {
    RunFrame();
    ++frames;
  }
  return frames;
}

bool Application::SetVsync(bool on) {
  vsync_ = false;
  vsyncWanted_ = on;
  if (SDL_GL_SetSwapInterval(on ? 1 : 0) != 0) {
    if (on) Log::Warning("[app] vertical sync unavailable ({}); pacing by the target frame rate (60 when unset)",
                             SDL_GetError());
    return false;
  }
  vsync_ = on;
  return true;
}

void Application::SetTargetFrameRate(int framesPerSecond) {
  targetFrameRate_ = framesPerSecond > 0 ? framesPerSecond : -1;
}

void Application::SetFullscreen(bool on) {
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Log::Warning("[app] fullscreen {} refused: {}", on ? "on" : "off", SDL_GetError());
    return;
  }
  fullscreen_ = on;
}

bool Application::RenderCapture(int width, int height) {
  if (scene_ == nullptr) {
    Log::Error("[app] nothing to capture: no scene is attached");
    return false;
  }
  const ScreenSize size = screen();
  const int w = width > 0 ? width : size.width, h = height > 0 ? height : size.height;
  // One target, reused: captures every frame (icon sheets) allocate nothing new.
  if (!capture_)
    capture_ = std::make_unique<RenderTexture>(w, h);
  else
    capture_->Resize(w, h);
  return renderer_->Render(*scene_, capture_.get());
}

bool Application::SetMouseCaptured(bool on) {
  if (SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) != 0) {
    Log::Warning("[app] the mouse cannot be held: {}", SDL_GetError());
    on = false;
  }
  mouseCaptured_ = on;
  if (input_) input_->settings.pointerAtCentre = on;
  return on;
}

Pixels Application::Capture(int width, int height) {
  if (!RenderCapture(width, height)) return {};
  return renderer_->ReadPixels(capture_.get());
}

bool Application::DrawOffscreen(int width, int height) {
  if (!RenderCapture(width, height)) return false;
  renderer_->Finish();
  return true;
}

bool Application::Screenshot(const std::string& path, int width, int height) {
  Pixels p = Capture(width, height);
  if (p.empty()) {
    Log::Error("[app] screenshot '{}' not written: nothing was drawn", path);
    return false;
  }
  if (!WritePng(path, p)) return false;
  Log::Info("[app] screenshot written to {}", path);
  return true;
}

}  // namespace Engine
