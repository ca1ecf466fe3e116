// Opening and closing panels by name and key, with the pause they ask for.
#include "Scripts/UI/PanelManager.h"

#include "Engine/Audio/AudioMixer.h"
#include "Engine/Core/Scene.h"
#include "Engine/Input/Input.h"
#include "Scripts/Ad/Ad.h"

namespace Quarrystead::UI {

// A linear search in list order, so when two panels share a name the first one is always the one
// found.
std::optional<std::size_t> PanelManager::Find(const std::string& name) const {
  for (std::size_t i = 0; i < panels.size(); ++i)
    if (panels[i].panelName == name) return i;
  return std::nullopt;
}

void PanelManager::SetPaused(bool paused) {
  // Global and not remembered: the last writer wins.
  scene().time().timeScale = paused ? 0.0f : 1.0f;
  scene().audio().SetPaused(paused);
}

void PanelManager::ClosePanel(const std::string& name) {
  const auto i = Find(name);
  if (!i) return;
  Panel& p = panels[*i];
  if (p.panelObject) p.panelObject->SetActive(false);
  // Clears the tracking only when the closed panel is the tracked one; closing another panel by
  // name leaves the tracked index as it was.
  if (active_ && panels[*active_].panelName == name) active_.reset();
  if (p.pauseGame) SetPaused(false);
}

void PanelManager::OpenPanel(const std::string& name) {
  const auto i = Find(name);
  if (!i) return;
  // The old panel has to close before the new one pauses: closing a pausing panel sets the time
  // scale back to 1, which would undo a pause set earlier. An unknown name has already returned
  // above, so it leaves the open panel alone.
  if (active_) ClosePanel(panels[*active_].panelName);
  Panel& p = panels[*i];
  if (p.panelObject) p.panelObject->SetActive(true);
  if (p.openEvents) p.openEvents->Invoke();
  active_ = *i;
  if (p.pauseGame) SetPaused(true);
}

void PanelManager::CloseAllPanels() {
  if (active_) ClosePanel(panels[*active_].panelName);
}

void PanelManager::SetEventBuildMenu() { Ad::Ad::SetEvent("open_build_menu"); }

void PanelManager::Update() {
  const Engine::Input& input = scene().input();
  for (std::size_t i = 0; i < panels.size(); ++i) {
    const Panel& p = panels[i];
    if (p.toggleKey == Engine::KeyCode::None || !input.GetKeyDown(p.toggleKey)) continue;
    // Asked only for a key that went down this frame, and before anything is closed, so a refused
    // key leaves the open panel as it is.
    if (keyAllowed && !keyAllowed(p)) continue;
    if (active_ && panels[*active_].panelObject && panels[*active_].panelObject->activeSelf())
      ClosePanel(panels[*active_].panelName);
    if (p.panelObject && !p.panelObject->activeSelf()) OpenPanel(p.panelName);
  }
}

}  // namespace Quarrystead::UI
