// Frame-rate setting of the open application (headless runs have none and keep their fixed step).
#include "Scripts/TargetFramerate.h"

#include "Engine/Platform/Application.h"

void TargetFramerate::Start() {
  Engine::Application* app = Engine::Application::Current();
  if (app == nullptr) return;
  app->SetTargetFrameRate(60);
  app->SetVsync(false);
}
