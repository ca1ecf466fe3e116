// Driving the local ad mediation from a scenario, and reporting ads and panels.
#include "App/ScenarioAds.h"

#include "Engine/Audio/AudioMixer.h"
#include "Scripts/Ad/Ad.h"

#include <chrono>
#include <thread>

namespace Quarrystead::App {

namespace {
// The pointer is borrowed from the game's ads, which keep ownership. On null the error is already
// set, so callers only have to return false.
Engine::LocalAdMediation* Mediation(ScenarioRunner& r, std::string& error) {
  Engine::LocalAdMediation* m = r.context().game.ads.mediation.get();
  if (m == nullptr) error = "this run has no local ad service";
  return m;
}
}  // namespace

bool AdClose(ScenarioRunner& r, const ScenarioArgs&, std::string& error) {
  auto* m = Mediation(r, error);
  if (m == nullptr) return false;
  if (!m->Close()) {
    error = "no ad is open";
    return false;
  }
  return true;
}

bool AdFill(ScenarioRunner& r, const ScenarioArgs& a, std::string& error) {
  auto* m = Mediation(r, error);
  // Any word other than "on" switches filling off.
  if (m != nullptr) m->SetFill(a[0].word == "on");
  return m != nullptr;
}

bool AdFailShow(ScenarioRunner& r, const ScenarioArgs& a, std::string& error) {
  auto* m = Mediation(r, error);
  if (m != nullptr) m->SetFailShow(a[0].word == "on");
  return m != nullptr;
}

bool RemoteWait(ScenarioRunner&, const ScenarioArgs& a, std::string& error) {
  // The deadline uses the steady clock, so changes to the system time cannot stretch or cut the
  // wait.
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(a[0].number);
  // Settled is tested before the deadline, so even a wait of 0 seconds succeeds when the values
  // are already in.
  while (!Ad::Ad::remoteSettled()) {
    if (std::chrono::steady_clock::now() >= until) {
      error = "the remote settings did not come back in time";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void DumpAds(const ScenarioContext& ctx, nlohmann::json& doc) {
  using nlohmann::json;
  const auto& g = ctx.game;
  doc["audioPaused"] = ctx.scene.audio().paused();
  const Panel* open = g.panels.manager ? g.panels.manager->activePanel() : nullptr;
  // Both branches are wrapped in json because the conditional needs one common type; no manager
  // and no active panel both give null.
  doc["panel"] = open ? json(open->panelName) : json(nullptr);
  const auto& s = g.ads.scheduler;
  // The countdown text is reported only while its panel is active; otherwise the dump holds null
  // rather than leftover text.
  const bool counting = g.ads.countdownPanel && g.ads.countdownPanel->activeSelf() && g.ads.countdownText;
  // Each inner pair starts with a string, which makes nlohmann build an object; one entry of
  // another shape would turn the whole list into an array. An adShowCount of 0 can also mean there
  // is no scheduler.
  doc["ads"] = {{"interstitialTime", Ad::Ad::interstitialTime},
                {"countInterstitialOnFocus", Ad::Ad::countInterstitialOnFocus},
                {"enableBanner", Ad::Ad::enableBanner},
                {"configApplied", Ad::Ad::configAlredyInitialized},
                {"interstitialOpen", Ad::Ad::interstitialOpen()},
                {"rewardedOpen", Ad::Ad::rewardedOpen()},
                {"bannerVisible", Ad::Ad::bannerVisible()},
                {"adShowCount", s ? s->adShowCount : 0},
                {"countdown", counting ? json(g.ads.countdownText->text) : json(nullptr)}};
}

}  // namespace Quarrystead::App
