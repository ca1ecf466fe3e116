// PanelManager: shows and hides the named panels. At most one is tracked as
// open; opening a panel first closes the tracked one; a pausing panel sets the
// time scale to 0 and pauses all audio while it is open. Each panel's key calls
// it up. It also reports the opening of the build menu.
#pragma once

#include "Engine/Core/Component.h"
#include "Scripts/UI/Panel.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Quarrystead::UI {

class PanelManager : public Engine::Component {
 public:
  // In order: the order of the key checks and of the name search.
  std::vector<Panel> panels;
  // When set, a panel's key is let through only while this says yes (building
  // mode keeps Escape for cancelling its blueprint).
  std::function<bool(const Panel&)> keyAllowed;

  void OpenPanel(const std::string& name);
  void ClosePanel(const std::string& name);
  void CloseAllPanels();
  void SetEventBuildMenu();

  // The tracked panel, or null.
  const Panel* activePanel() const { return active_ ? &panels[*active_] : nullptr; }

 protected:
  void Start() override { CloseAllPanels(); }
  void Update() override;

 private:
  std::optional<std::size_t> Find(const std::string& name) const;
  void SetPaused(bool paused);

  std::optional<std::size_t> active_;
};

}  // namespace Quarrystead::UI
