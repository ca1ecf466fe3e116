// A full-screen dark panel with a caption, on a canvas above every other.
#include "Scenes/ConnectivityBuilder.h"

#include "Engine/UI/Canvas.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Scenes/HudParts.h"

namespace Quarrystead::Scenes {

using Engine::vec2;

ConnectivityParts BuildConnectivity(Engine::Scene& scene) {
  ConnectivityParts parts;
  auto cover = HudCanvas(scene, "NoInternetCanvas");
  // Any canvas added later needs an order below 100 to stay under this cover.
  cover->sortingOrder = 100;
  auto panel = Engine::RectTransform::Create(scene, "NoInternetPanel", cover->rectTransform().Get());
  // The anchors run from corner to corner with no extra size, so the panel follows the canvas at
  // any resolution.
  panel->Set(vec2(0), vec2(1), vec2(0.5f), vec2(0));
  panel->gameObject().AddComponent<Engine::Image>()->color = {0.04f, 0.05f, 0.08f, 0.92f};
  HudCaption(scene, panel.Get(), "No internet connection", 34);
  // The panel starts hidden, and the checker is handed the same object, so it switches the caption
  // along with the background.
  panel->gameObject().SetActive(false);
  parts.panel = panel->gameObject().Self();
  parts.checker = scene.CreateGameObject("InternetChecker")->AddComponent<InternetChecker>();
  parts.checker->noInternetPanel = parts.panel;
  return parts;
}

}  // namespace Quarrystead::Scenes
