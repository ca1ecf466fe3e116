// Saving what the player built as a blueprint of their own: the standing blocks
// of the aimed block's recorded structure, on whole units relative to its lowest
// cell, under a name the player types (or "Blueprint N"). A name already saved
// is replaced only when the player saves again; a write that fails says why on
// screen and in the log, and the game goes on.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/UI/Text.h"
#include "Scripts/BuildSystem/Block.h"
#include "Scripts/BuildSystem/BlueprintFile.h"

#include <functional>
#include <string>
#include <vector>

namespace Quarrystead::BuildSystem {

class BlueprintSaver : public Engine::Component {
 public:
  float aimDistance = 12.0f;  // how far the aimed block may be from the main camera
  Engine::Ref<Engine::GameObject> savePanel;
  // Hidden while the panel is open, so typed letters press none of the game's shortcuts.
  Engine::Ref<Engine::GameObject> gameControls;
  Engine::Ref<Engine::Text> nameField;    // the name as typed
  Engine::Ref<Engine::Text> promptText;   // what the panel asks
  Engine::Ref<Engine::Text> messageText;  // the outcome, shown for a while
  float messageSeconds = 4.0f;
  std::string folder = UserBlueprintFolder();
  static constexpr std::size_t kMaxNameLength = 32;
  // Told of every blueprint written, with its file.
  std::function<void(const Blueprint&, const std::string& path)> onSaved;

  // The save button: takes the aimed structure and opens the panel (or says
  // that nothing is aimed at).
  void OpenSavePanel();
  // The panel's save button: writes the file; a name already saved asks first.
  void ConfirmSave();
  void CancelSave();

  // The standing blocks as a blueprint's cells: each position rounded to whole
  // units, relative to the lowest cell (lowest y, then x, then z) standing at
  // y = 1. False when no block stands.
  static bool FromBlocks(const std::vector<BlockRef>& blocks, Blueprint& out);

  bool isOpen() const { return savePanel && savePanel->activeSelf(); }
  const std::string& typedName() const { return typed; }

 protected:
  void Update() override;

 private:
  void Show(const std::string& message, bool error);
  void ClosePanel();
  void Type();
  std::string DefaultName() const;

  Blueprint pending;
  std::string typed;
  bool askedToReplace = false;
  float messageLeft = 0.0f;
};

}  // namespace Quarrystead::BuildSystem
