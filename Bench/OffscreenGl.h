// The off-screen GL window the drawing benchmarks draw into (1280 x 720, no
// vertical sync, no sound); null, with the benchmark skipped, where there is none.
#pragma once

#include "Engine/Platform/Application.h"

#include <benchmark/benchmark.h>

#include <memory>

inline std::unique_ptr<Engine::Application> OpenOffscreenGl(benchmark::State& state) {
  Engine::Application::Settings s;
  s.width = 1280;
  s.height = 720;
  s.offscreen = true;
  s.audio = false;
  s.vsync = false;
  auto app = Engine::Application::Create(s);
  if (!app) state.SkipWithError("no off-screen GL context");
  return app;
}
