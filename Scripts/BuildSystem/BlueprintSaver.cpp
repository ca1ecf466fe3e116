// The player's own blueprints: the aimed structure, the typed name, the file.
#include "Scripts/BuildSystem/BlueprintSaver.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/Core/Time.h"
#include "Engine/Input/Input.h"
#include "Engine/Physics/Collider.h"
#include "Engine/Physics/PhysicsWorld.h"
#include "Engine/Render/Camera.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <tuple>

namespace Quarrystead::BuildSystem {

namespace {

// One test decides whether a block counts as part of a building. OpenSavePanel uses it on the
// aimed block and FromBlocks on each member, so both agree on what can be saved.
bool Standing(const Block& b) { return b.enabled() && b.canBuild && !b.isBroken(); }

}  // namespace

bool BlueprintSaver::FromBlocks(const std::vector<BlockRef>& blocks, Blueprint& out) {
  std::vector<BlueprintBlock> cells;
  std::set<std::tuple<int, int, int>> taken;
  for (const BlockRef& b : blocks) {
    if (!b || !Standing(*b)) continue;
    const Engine::vec3 p = Engine::Math::SnapToGrid(b->transform().position());
    // This check must come before the conversion to whole numbers, because turning an infinite or
    // NaN float into an int is undefined behaviour in C++.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
    const glm::ivec3 cell(p);
    // When two blocks round to the same cell, the first in the list keeps it and the later one is
    // dropped, so no cell appears twice in the blueprint.
    if (!taken.insert({cell.x, cell.y, cell.z}).second) continue;
    cells.push_back({b->gameObject().name(), cell});
  }
  if (cells.empty()) return false;
  const auto lowest = std::min_element(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
    return std::tie(a.cell.y, a.cell.x, a.cell.z) < std::tie(b.cell.y, b.cell.x, b.cell.z);
  });
  // The origin lies one unit under the lowest cell, which puts that cell at (0, 1, 0). With the
  // lowest at (4, 2, -3) the origin is (4, 1, -3), and a block at (5, 3, -3) becomes (1, 2, 0).
  const glm::ivec3 origin = lowest->cell - glm::ivec3(0, 1, 0);
  for (auto& c : cells) c.cell -= origin;
  // `out` is written once the cells are complete. After the false return above it still holds its
  // earlier blocks, and its name is left to the caller in either case.
  out.blocks = std::move(cells);
  return true;
}

void BlueprintSaver::OpenSavePanel() {
  auto camera = Engine::Camera::Main(scene());
  Engine::RaycastHit hit;
  BlockRef aimed;
  if (camera) {
    const Engine::Transform& eye = camera->transform();
    if (scene().physics().Raycast(eye.position(), eye.forward(), &hit, aimDistance))
      aimed = hit.collider->gameObject().GetComponent<Block>();
  }
  if (!aimed || !Standing(*aimed)) {
    Show("Aim at a block of a building to save it as a blueprint.", false);
    return;
  }
  std::vector<BlockRef> members = aimed->allBlocksInStructure.ToVector();
  // A block with no recorded structure is saved as a building of one block.
  if (members.empty()) members.push_back(aimed);
  if (!FromBlocks(members, pending)) {
    Show("Aim at a block of a building to save it as a blueprint.", false);
    return;
  }
  typed.clear();
  askedToReplace = false;
  if (nameField) nameField->text = "";
  if (promptText)
    promptText->text = fmt::format("Save {} blocks as (empty: {}):", pending.blocks.size(), DefaultName());
  if (savePanel) savePanel->SetActive(true);
  if (gameControls) gameControls->SetActive(false);
  // Typing pauses the game, so the letters do not walk the player.
  scene().time().timeScale = 0.0f;
}

void BlueprintSaver::ConfirmSave() {
  if (!isOpen() || pending.blocks.empty()) return;
  pending.name = typed.empty() ? DefaultName() : typed;
  std::string path, error;
  // The first attempt passes false for overwriting. A second press after the question below passes
  // true, since askedToReplace is set by then.
  if (SaveBlueprint(pending, folder, askedToReplace, path, error)) {
    Engine::Log::Info("Blueprint '{}' saved to {}", pending.name, path);
    Show(fmt::format("Saved '{}' ({} blocks)", pending.name, pending.blocks.size()), false);
    ClosePanel();
    if (onSaved) onSaved(pending, path);
    return;
  }
  // A failure while the file exists is taken as a name already in use, so the panel stays open and
  // asks. If replacing was already agreed to, the failure is reported as an error instead.
  if (!askedToReplace && std::filesystem::exists(path)) {
    askedToReplace = true;
    if (promptText) promptText->text = fmt::format("'{}' is saved already. Save again to replace it.", pending.name);
    return;
  }
  Engine::Log::Error("Blueprint '{}' could not be saved: {}", pending.name, error);
  Show("Could not save the blueprint: " + error, true);
  ClosePanel();
}

void BlueprintSaver::CancelSave() { ClosePanel(); }

void BlueprintSaver::ClosePanel() {
  // Closing without an open panel must not touch the controls or the time scale. Past this check
  // savePanel is known to be set, so it needs no test of its own.
  if (!isOpen()) return;
  savePanel->SetActive(false);
  if (gameControls) gameControls->SetActive(true);
  scene().time().timeScale = 1.0f;
}

void BlueprintSaver::Show(const std::string& message, bool error) {
  if (!messageText) return;
  messageText->text = message;
  messageText->color = error ? Engine::vec4(1.0f, 0.55f, 0.5f, 1.0f) : Engine::vec4(1.0f);
  messageText->gameObject().SetActive(true);
  messageLeft = messageSeconds;
}

std::string BlueprintSaver::DefaultName() const {
  // Counts up to the first number whose file is absent: with Blueprint_1.json in the folder, the
  // result is "Blueprint 2". With no folder known there is nothing to compare against, and the
  // first number is returned.
  for (int n = 1;; ++n) {
    const std::string name = fmt::format("Blueprint {}", n);
    if (folder.empty() || !std::filesystem::exists(folder + "/" + BlueprintFileName(name) + ".json")) return name;
  }
}

void BlueprintSaver::Update() {
  // The message counts real time: the game may be paused under it.
  if (messageLeft > 0.0f) {
    messageLeft -= time().unscaledDeltaTime;
    if (messageLeft <= 0.0f && messageText) messageText->gameObject().SetActive(false);
  }
  if (isOpen()) Type();
}

void BlueprintSaver::Type() {
  const Engine::Input& in = scene().input();
  const std::string before = typed;
  if (in.GetKeyDown(Engine::KeyCode::Backspace) && !typed.empty()) typed.pop_back();
  const bool shift = in.GetKey(Engine::KeyCode::LeftShift) || in.GetKey(Engine::KeyCode::RightShift);
  auto add = [&](char c) {
    if (typed.size() < kMaxNameLength) typed += c;
  };
  for (int i = 0; i < 26; ++i)
    if (in.GetKeyDown(static_cast<Engine::KeyCode>(static_cast<int>(Engine::KeyCode::A) + i)))
      add(static_cast<char>((shift ? 'A' : 'a') + i));
  for (int i = 0; i < 10; ++i)
    if (in.GetKeyDown(static_cast<Engine::KeyCode>(static_cast<int>(Engine::KeyCode::Alpha0) + i)))
      add(static_cast<char>('0' + i));
  // A space is refused as the first character, so a typed name cannot consist of spaces alone.
  if (in.GetKeyDown(Engine::KeyCode::Space) && !typed.empty()) add(' ');
  if (typed != before) {
    // Consent to replace belongs to the name that was asked about; any edit withdraws it, and the
    // next save asks again if needed.
    askedToReplace = false;
    if (nameField) nameField->text = typed;
  }
}

}  // namespace Quarrystead::BuildSystem
