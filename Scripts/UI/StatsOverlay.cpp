// Overlay figures, gathered while it is shown.
#include "Scripts/UI/StatsOverlay.h"

#include "Engine/Core/Scene.h"
#include "Engine/Physics/PhysicsWorld.h"
#include "Engine/Platform/Application.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/GlRenderer.h"
#include "Scripts/BuildSystem/Block.h"

#include <algorithm>
#include <fmt/format.h>
#include <numeric>

namespace Quarrystead::UI {

// Starts a fresh window, so frame times from before the overlay was hidden do not count in the new
// figures.
void StatsOverlay::OnEnable() {
  frames_.clear();
  sinceRefresh_ = refreshEvery;  // fill the text in the first frame shown
}

void StatsOverlay::Update() {
  const float dt = time().unscaledDeltaTime;
  frames_.push_back(dt);
  float total = std::accumulate(frames_.begin(), frames_.end(), 0.0f);
  // Drops the oldest frame only while the rest still cover a full second. With frames of 0.4 s,
  // three total 1.2 and stay, since two would cover just 0.8; a fourth makes 1.6 and the oldest
  // goes. One frame is kept however long it was.
  while (frames_.size() > 1 && total - frames_.front() >= 1.0f) {
    total -= frames_.front();
    frames_.pop_front();
  }
  sinceRefresh_ += dt;
  if (sinceRefresh_ < refreshEvery || !text) return;
  // Back to zero, not less one interval, so a long frame causes one refresh and no burst of
  // catching up.
  sinceRefresh_ = 0.0f;
  text->text = Compose();
}

std::string StatsOverlay::Compose() {
  const float total = std::accumulate(frames_.begin(), frames_.end(), 0.0f);
  const float worst = frames_.empty() ? 0.0f : *std::max_element(frames_.begin(), frames_.end());
  // The rate is the inverse of this mean: 50 frames in one second give 20 ms and 50 fps. An empty
  // window, as in a call before the first update, gives zeros instead of a division by zero.
  const float average = frames_.empty() ? 0.0f : total / static_cast<float>(frames_.size());
  std::string out = fmt::format("{:.0f} fps   frame {:.1f} ms average, {:.1f} ms worst\n",
                                average > 0.0f ? 1.0f / average : 0.0f, average * 1000.0f, worst * 1000.0f);

  if (auto eye = Engine::Camera::Main(scene())) {
    const Engine::vec3 p = eye->transform().position();
    const Engine::vec3 forward = eye->transform().forward();
    // Zero faces along +z and 90 along +x. atan2 gives -180 to 180, so facing -x comes out as -90
    // and is shown as 270.
    float yaw = glm::degrees(std::atan2(forward.x, forward.z));
    if (yaw < 0.0f) yaw += 360.0f;
    // Rounding can leave a unit vector's component slightly beyond 1, where asin would return NaN;
    // the clamp prevents that.
    float pitch = -glm::degrees(std::asin(std::clamp(forward.y, -1.0f, 1.0f)));  // positive looks down
    if (pitch == 0.0f) pitch = 0.0f;  // level shows as 0.0, not -0.0
    out += fmt::format("position {:.2f}, {:.2f}, {:.2f}   facing yaw {:.1f}, pitch {:.1f}\n", p.x, p.y, p.z, yaw,
                       pitch);
  }
  int standing = 0, loose = 0;
  for (const auto& b : scene().FindObjectsOfType<BuildSystem::Block>()) (b->isBroken() ? loose : standing)++;
  out += fmt::format("blocks {} standing, {} loose   bodies {}\n", standing, loose, scene().physics().BodyCount());
  if (Engine::Application* app = Engine::Application::Current()) {
    const Engine::RenderStats& r = app->renderer().stats();
    out += fmt::format("draw calls {}   triangles {}", r.drawCalls, r.triangles);
  } else {
    out += "draw calls -   triangles -";
  }
  return out;
}

}  // namespace Quarrystead::UI
