// Frame clocks: scaled game time (stands still at time scale 0) and real time.
#pragma once

namespace Engine {

struct Time {
  // Global time scale; every writer overwrites it (the last writer wins).
  float timeScale = 1.0f;
  // Scaled and unscaled duration of the current frame, in seconds.
  float deltaTime = 0.0f;
  float unscaledDeltaTime = 0.0f;
  // Scaled seconds since the game started, and since the current scene was loaded.
  double time = 0.0;
  double timeSinceLevelLoad = 0.0;
  // Unscaled seconds since the game started.
  double realtimeSinceStartup = 0.0;
  // Fixed physics step and the longest frame the game clock accepts.
  float fixedDeltaTime = 0.02f;
  float maximumDeltaTime = 1.0f / 3.0f;
  int frameCount = 0;
};

}  // namespace Engine
