// The fall check runs after the player moved this frame (it is added after the
// controller), so the body is put back before anything draws it lost.
#include "Scripts/Controller/FallRescue.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Time.h"

namespace Quarrystead::Controller {

void FallRescue::Start() {
  if (player) start_ = player->transform().position();
}

void FallRescue::Update() {
  if (noticeLeft_ > 0.0f) {
    noticeLeft_ -= time().unscaledDeltaTime;
    if (noticeLeft_ <= 0.0f && notice) notice->SetActive(false);
  }
  if (!player || player->transform().position().y >= groundHeight - depth) return;
  player->PutAt(start_);
  ++rescues_;
  Engine::Log::Info("Fell off the world; back at the start");
  if (notice) notice->SetActive(true);
  noticeLeft_ = noticeSeconds;
}


}  // namespace Quarrystead::Controller
