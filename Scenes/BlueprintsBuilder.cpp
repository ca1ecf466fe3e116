// The build menu, building mode's camera and controls, and the game-mode root.
#include "Scenes/BlueprintsBuilder.h"

#include "Engine/Audio/AudioListener.h"
#include "Engine/Core/Log.h"
#include "Engine/Physics/Layers.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/GridLayoutGroup.h"
#include "Engine/UI/Joystick.h"
#include "Engine/UI/Text.h"
#include "Engine/Render/RenderWorld.h"
#include "Scenes/HudParts.h"
#include "Scenes/IconScene.h"
#include "Scripts/BuildSystem/BlueprintSaver.h"
#include "Scripts/UI/ButtonScale.h"

#include <filesystem>
#include <map>

namespace Quarrystead::Scenes {

using Engine::Ref;
using Engine::RectTransform;
using Engine::vec2;
using Engine::vec3;
using Engine::vec4;

namespace {

Ref<Engine::Button> MakeButton(Engine::Scene& scene, const std::string& name, RectTransform* parent,
                               vec2 anchor, vec2 size, vec2 position, const std::string& caption,
                               vec4 color = kHudPanel) {
  return HudButton(scene, name, parent, anchor, size, position, caption, 20, color);
}

// Makes a text that takes no raycasts, so a tap on it reaches the button or panel behind. The text
// starts unset, and callers fill it through the returned handle.
Ref<Engine::Text> Label(Engine::Scene& scene, const std::string& name, RectTransform* parent, vec2 anchor,
                        vec2 size, vec2 position, int fontSize, Engine::TextAnchor alignment) {
  auto rt = HudRect(scene, name, parent, anchor, size, position);
  auto t = rt->gameObject().AddComponent<Engine::Text>();
  t->fontSize = fontSize;
  t->alignment = alignment;
  t->color = {1, 1, 1, 0.95f};
  t->raycastTarget = false;
  return t;
}

// The object name of a menu entry: "Build_" and the name, spaces as '_'.
std::string EntryName(const std::string& name) {
  // "Old Mill" becomes "Build_Old_Mill". Two blueprints of the same name get the same object name,
  // so use the file to tell entries apart.
  std::string out = "Build_";
  for (char c : name) out += c == ' ' ? '_' : c;
  return out;
}

// The picture of an entry until drawn icons exist: the texture of the kind the
// blueprint uses most.
std::string PictureOf(const BuildSystem::Blueprint& b, const std::vector<BlockKindData>& kinds) {
  std::map<std::string, int> uses;
  for (const auto& block : b.blocks) ++uses[block.kind];
  std::string most;
  int count = 0;
  // The comparison is strict and the map is sorted, so on a tie the name that sorts first wins:
  // with 4 Brick and 4 Stone, Brick is used.
  for (const auto& [kind, n] : uses)
    if (n > count) most = kind, count = n;
  // A blueprint without blocks, or a kind that isn't in the list, gives an empty name.
  const BlockKindData* k = FindKind(kinds, most);
  return k ? k->texture : std::string();
}

// The picture of an entry: its icon file (drawn by the icon tool, or at save
// time for the player's own), else the texture of the kind it uses most.
namespace fs = std::filesystem;

// Loads the icon file as a sprite and returns the sprite's name. Calling it again for the same
// entry is also how a redrawn icon gets loaded, so the call matters even when the result is
// dropped.
std::string EntryPicture(Engine::Scene& scene, const BlueprintEntry& entry, const std::string& iconFolder,
                         const std::vector<BlockKindData>& kinds) {
  const std::string name = BlueprintIconName(entry.blueprint);
  // The player's icons lie beside their blueprint: "saves/Hut.json" leads to "saves/Hut_Icon.png".
  // Shipped ones come from the shared icon folder, by the blueprint's icon name.
  const std::string path = entry.own ? fs::path(entry.file).replace_extension().string() + "_Icon.png"
                                     : iconFolder + "/" + name + "_Icon.png";
  // The prefix keeps a player's blueprint from taking over the sprite of a shipped one with the
  // same icon name.
  const std::string sprite = (entry.own ? "own_icon_" : "icon_") + name;
  if (LoadIconSprite(scene.textures(), path, sprite)) return sprite;
  return PictureOf(entry.blueprint, kinds);
}

// The building controls: the joystick on the left, place, turn and cancel on the right.
Ref<Engine::GameObject> BuildControls(Engine::Scene& scene, BuildSystem::BuildingConstruction& construction) {
  // Builds the canvas, hands the joystick to `construction` and ties each button to one of its
  // methods. The caller must still store the returned canvas as buildCanvas.
  auto canvas = HudCanvas(scene, "BuildCanvas", 15);
  auto root = canvas->rectTransform();
  auto pad = HudRect(scene, "BuildJoystick", root.Get(), vec2(0, 0), vec2(200, 200), vec2(40, 40));
  HudPicture(*pad, kHudPanel);
  auto stick = pad->gameObject().AddComponent<Engine::Joystick>();
  stick->followsKeys = true;  // W/A/S/D and the arrows on desktop
  auto knob = HudRect(scene, "BuildJoystickHandle", pad.Get(), vec2(0.5f), vec2(80, 80), vec2(0));
  HudPicture(*knob, {0.9f, 0.92f, 0.95f, 0.6f}, false);
  stick->handle = knob;
  construction.fixedJoystick = stick;

  // The listeners capture this handle and test it before each call, so a button that outlives the
  // component does nothing.
  auto c = construction.Self<BuildSystem::BuildingConstruction>();
  auto place = MakeButton(scene, "PlaceButton", root.Get(), vec2(1, 0), vec2(150, 70), vec2(-40, 40), "Place",
                          {0.15f, 0.45f, 0.2f, 0.75f});
  // The three buttons stack upward from the lower right corner. Each is 70 high and starts 90
  // above the last, at 40, 130 and 220, which leaves gaps of 20.
  place->onClick.AddListener([c] {
    if (c) c->Build();
  });
  HudKey(place->gameObject(), Engine::KeyCode::Return);
  auto turn = MakeButton(scene, "RotateButton", root.Get(), vec2(1, 0), vec2(150, 70), vec2(-40, 130), "Turn");
  turn->onClick.AddListener([c] {
    if (c) c->RotateBuilding();
  });
  HudKey(turn->gameObject(), Engine::KeyCode::R);
  auto cancel = MakeButton(scene, "CancelButton", root.Get(), vec2(1, 0), vec2(150, 70), vec2(-40, 220), "Cancel",
                           {0.5f, 0.16f, 0.14f, 0.75f});
  cancel->onClick.AddListener([c] {
    if (c) c->CancelBuild();
  });
  HudKey(cancel->gameObject(), Engine::KeyCode::Escape);
  Label(scene, "BuildHint", root.Get(), vec2(0.5f, 1), vec2(700, 30), vec2(0, -20), 18,
        Engine::TextAnchor::MiddleCenter)
      ->text = "W/A/S/D move   R turn   drag on the right orbits   Enter place   Esc cancel";
  // Hidden from the start, as the game opens outside building mode.
  canvas->gameObject().SetActive(false);
  return canvas->gameObject().Self();
}

// The build camera, of its own, inactive in game mode.
Ref<Engine::Camera> BuildCamera(Engine::Scene& scene) {
  auto o = scene.CreateGameObject("BuildCamera");
  auto camera = o->AddComponent<Engine::Camera>();
  camera->isMain = true;
  camera->fieldOfView = 60.0f;
  o->AddComponent<Engine::AudioListener>();
  // Switched off once it is set up, so that this main camera and its listener don't run beside
  // those of the game mode.
  o->SetActive(false);
  return camera;
}

// Saving the aimed structure: the button beside the build menu's (Ctrl+S), the
// panel that takes the name, and the line that tells how it went.
void BuildSaving(Engine::Scene& scene, BlueprintParts& parts, RectTransform& menuRoot, const std::string& folder,
                 const std::string& assets, const std::vector<BlockKindData>& kinds) {
  // Needs parts.gameMode and parts.addToMenu to be set already, since both are copied into the
  // saver below. The button sits under the Build button: 20 from the top plus 56 of height plus a
  // gap of 10 makes 86.
  auto save = MakeButton(scene, "SaveBlueprintButton", &menuRoot, vec2(1, 1), vec2(130, 56), vec2(-20, -86), "Save");
  HudKey(save->gameObject(), Engine::KeyCode::S, true);
  // This canvas is not put under GameMode, so the panel and the message can show while that root
  // is hidden. Its order of 30 draws it above the build menu's 20 and the building controls' 15.
  auto canvas = HudCanvas(scene, "SaveBlueprintCanvas", 30);
  auto root = canvas->rectTransform();
  auto panel = HudRect(scene, "SaveBlueprintPanel", root.Get(), vec2(0.5f), vec2(560, 210), vec2(0, 40));
  HudPicture(*panel, {0.05f, 0.06f, 0.09f, 0.92f});
  auto saver = scene.CreateGameObject("BlueprintSaver")->AddComponent<BuildSystem::BlueprintSaver>();
  saver->folder = folder;
  saver->savePanel = panel->gameObject().Self();
  // The saver gets the whole GameMode root, which holds the player's controls, the block manager
  // and the build menu.
  saver->gameControls = parts.gameMode;
  saver->promptText = Label(scene, "SaveBlueprintPrompt", panel.Get(), vec2(0, 1), vec2(520, 36), vec2(20, -14), 19,
                            Engine::TextAnchor::MiddleLeft);
  auto field = HudRect(scene, "BlueprintNameBox", panel.Get(), vec2(0, 1), vec2(520, 44), vec2(20, -62));
  HudPicture(*field, {0.0f, 0.0f, 0.0f, 0.6f}, false);
  saver->nameField = Label(scene, "BlueprintNameField", field.Get(), vec2(0, 0.5f), vec2(500, 36), vec2(10, -18), 22,
                           Engine::TextAnchor::MiddleLeft);
  auto confirm = MakeButton(scene, "SaveConfirmButton", panel.Get(), vec2(1, 0), vec2(150, 56), vec2(-20, 20), "Save",
                            {0.15f, 0.45f, 0.2f, 0.75f});
  HudKey(confirm->gameObject(), Engine::KeyCode::Return);
  auto cancel = MakeButton(scene, "SaveCancelButton", panel.Get(), vec2(1, 0), vec2(150, 56), vec2(-190, 20), "Cancel",
                           {0.5f, 0.16f, 0.14f, 0.75f});
  panel->gameObject().SetActive(false);
  auto message = Label(scene, "SaveBlueprintMessage", root.Get(), vec2(0.5f, 0), vec2(900, 36), vec2(0, 100), 20,
                       Engine::TextAnchor::MiddleCenter);
  // The message hangs on the canvas root, not on the panel, so it can still be shown once the
  // panel has closed.
  message->gameObject().SetActive(false);
  saver->messageText = message;
  Ref<BuildSystem::BlueprintSaver> s = saver;
  save->onClick.AddListener([s] {
    if (s) s->OpenSavePanel();
  });
  confirm->onClick.AddListener([s] {
    if (s) s->ConfirmSave();
  });
  cancel->onClick.AddListener([s] {
    if (s) s->CancelSave();
  });
  // A copy of the function, so the saver can go on adding entries after `parts` is gone.
  auto add = parts.addToMenu;
  // Its picture is drawn beside the file before the menu shows it.
  saver->onSaved = [add, &scene, assets, kinds](const BuildSystem::Blueprint& b, const std::string& path) {
    CaptureIconBeside(scene.render().offscreen, assets, kinds, b, path);
    // The true marks the entry as the player's own, so its icon is looked for beside `path`. A
    // path already in the menu updates that entry instead of adding a second.
    add({b, path, true});
  };
  parts.saver = saver;
}

}  // namespace

// The order matters: the GameMode root comes first because later parts hang under it, then the
// building component, then the menu and its addToMenu. Loading and saving come last, as both use
// addToMenu.
BlueprintParts BuildBlueprints(Engine::Scene& scene, const BlueprintHolder& holder, const BlueprintOptions& options) {
  BlueprintParts parts;
  // The root that building mode hides, so a tap there places and breaks nothing.
  auto gameMode = scene.CreateGameObject("GameMode");
  parts.gameMode = gameMode;
  // Empty handles are skipped, so a holder may leave out controls it doesn't have.
  for (const auto& o : holder.gameControls)
    if (o) o->transform().SetParent(&gameMode->transform(), true);
  if (holder.manager) {
    holder.manager->transform().SetParent(&gameMode->transform(), true);
    // Its aim sees ghost blocks, so that it refuses them instead of placing a
    // block behind the one tapped.
    holder.manager->placementLayer |= Engine::LayerMask::GetMask({"Build"});
  }

  auto construction =
      scene.CreateGameObject("BuildingConstruction")->AddComponent<BuildSystem::BuildingConstruction>();
  parts.construction = construction;
  construction->touchLayer = Engine::LayerMask::GetMask({"Default", "Block", "Build"});
  construction->player = holder.player;
  // `gameCanvas` receives the GameMode root, so switching that one object covers the controls, the
  // manager and the menu together.
  construction->gameCanvas = gameMode;
  parts.buildCamera = BuildCamera(scene);
  construction->mainCamera = parts.buildCamera;
  parts.buildCanvas = BuildControls(scene, *construction);
  construction->buildCanvas = parts.buildCanvas;

  // The build menu: its button in game mode, the panel with one entry per blueprint.
  auto canvas = HudCanvas(scene, "BuildMenuCanvas", 20);
  // Under GameMode the menu and its buttons are hidden along with the rest during building mode.
  canvas->transform().SetParent(&gameMode->transform(), true);
  auto root = canvas->rectTransform();
  auto open = MakeButton(scene, "BuildMenuButton", root.Get(), vec2(1, 1), vec2(130, 56), vec2(-20, -20), "Build");
  HudKey(open->gameObject(), Engine::KeyCode::B);
  auto panel = HudRect(scene, "BuildMenuPanel", root.Get(), vec2(0.5f), vec2(640, 470), vec2(0));
  HudPicture(*panel, {0.05f, 0.06f, 0.09f, 0.9f});
  Label(scene, "BuildMenuTitle", panel.Get(), vec2(0, 1), vec2(400, 40), vec2(24, -12), 26,
        Engine::TextAnchor::MiddleLeft)
      ->text = "Blueprints";
  auto content = HudRect(scene, "BuildMenuContent", panel.Get(), vec2(0, 1), vec2(600, 390), vec2(20, -64));
  auto grid = content->gameObject().AddComponent<Engine::GridLayoutGroup>();
  // Three columns fill the 600 of the content exactly: 3 * 188 + 2 * 18 = 600. Three rows take 3 *
  // 118 + 2 * 12 = 378 of its 390.
  grid->cellSize = vec2(188, 118);
  grid->spacing = vec2(18, 12);
  auto close = MakeButton(scene, "CloseBuildMenuButton", panel.Get(), vec2(1, 1), vec2(40, 40), vec2(-10, -10), "X",
                          {0.6f, 0.2f, 0.2f, 0.9f});
  Ref<Engine::GameObject> panelObject = panel->gameObject().Self();
  open->onClick.AddListener([panelObject] {
    if (panelObject) panelObject->SetActive(true);
  });
  close->onClick.AddListener([panelObject] {
    if (panelObject) panelObject->SetActive(false);
  });
  // Hidden after its parts are made; the Build button's listener shows it.
  panel->gameObject().SetActive(false);
  parts.menuButton = open;
  parts.menuPanel = panelObject;
  parts.menuContent = content;

  // The functions below are kept in `parts` and in the saver and run after this call, so they
  // share a copy of the holder instead of referring to the caller's.
  auto book = std::make_shared<BlueprintHolder>(holder);
  KindTemplates kinds = [book](const std::string& kind) -> Engine::TemplateRef {
    const BlockKindData* k = FindKind(book->kinds, kind);
    // The distance from the start of `kinds` is the kind's index, so blockDatas must be in the
    // same order and at least as long: the third kind uses blockDatas[2]. An unknown kind gives
    // null, and its block is left out of the template.
    return k ? book->blockDatas[std::size_t(k - book->kinds.data())]->blockPrefab : nullptr;
  };
  Ref<BuildSystem::BuildingConstruction> c = construction;
  Ref<RectTransform> contentRef = content;
  // The menu's entries by file, so a blueprint saved again replaces its entry.
  struct Shown {
    std::string file;
    // The place in the construction's `builds`. It stays right as long as entries there are not
    // removed or reordered.
    std::size_t index;
    Ref<Engine::Text> count;
  };
  // Shared because addToMenu is copied into the saver. With a list of its own, each copy would
  // miss the entries the other added, and a blueprint saved again would show up twice.
  auto shown = std::make_shared<std::vector<Shown>>();
  const std::string iconFolder = options.assets + "/Icons";
  parts.addToMenu = [&scene, c, contentRef, panelObject, kinds, book, shown, iconFolder](const BlueprintEntry& entry) {
    // With the construction or the menu's content gone there is nowhere to add, so the call does
    // nothing.
    if (!c || !contentRef) return;
    auto blueprint = MakeBlueprintTemplate(entry.blueprint, kinds);
    const std::string count = std::to_string(entry.blueprint.blocks.size()) + " blocks";
    for (const Shown& s : *shown)
      if (!entry.file.empty() && s.file == entry.file) {
        // The new template takes the old one's slot, so the button made earlier, which knows just
        // the index, starts the new version. The label with the name is left as it was.
        c->builds[s.index].buildPrefab = blueprint;
        EntryPicture(scene, entry, iconFolder, book->kinds);  // the new picture under the same sprite
        if (s.count) s.count->text = count;
        return;
      }
    // Taken before the push, so it is the slot the new template lands in: with 5 builds present
    // the new one gets 5.
    const int index = static_cast<int>(c->builds.size());
    c->builds.push_back({blueprint});
    auto rt = RectTransform::Create(scene, EntryName(entry.blueprint.name), contentRef.Get());
    auto button = rt->gameObject().AddComponent<Engine::Button>();
    button->targetGraphic = HudPicture(*rt, kHudPanel);
    rt->gameObject().AddComponent<UI::ButtonScale>();
    // The picture spans 10 to 94 across the cell. The texts start at 98 and are 90 wide, so they
    // end at 188, the width of a cell.
    auto picture = HudRect(scene, "Picture", rt.Get(), vec2(0, 0.5f), vec2(84, 84), vec2(10, 0));
    HudPicture(*picture, vec4(1), false)->sprite = EntryPicture(scene, entry, iconFolder, book->kinds);
    // A star after the name marks the player's own blueprints.
    Label(scene, "Name", rt.Get(), vec2(0, 1), vec2(90, 50), vec2(98, -8), 17, Engine::TextAnchor::UpperLeft)
        ->text = entry.blueprint.name + (entry.own ? " *" : "");
    auto countLabel =
        Label(scene, "Count", rt.Get(), vec2(0, 0), vec2(90, 30), vec2(98, 8), 15, Engine::TextAnchor::LowerLeft);
    countLabel->text = count;
    shown->push_back({entry.file, std::size_t(index), countLabel});
    // The listener keeps the index, not the template, so a later replacement in `builds` takes
    // effect without touching the button. The panel closes before building starts, so it isn't
    // open when the game mode comes back.
    button->onClick.AddListener([c, panelObject, index] {
      if (panelObject) panelObject->SetActive(false);
      if (c) c->StartBuilding(index);
    });
  };
  // The check uses the same FindKind and list as `kinds` above, so a kind accepted while loading
  // also resolves when the template is made.
  const auto entries = LoadBlueprints(options.shippedFolder, options.userFolder,
                                      [book](const std::string& kind) { return FindKind(book->kinds, kind) != nullptr; });
  // Files found at the start go through the same function as later saves, so they are in `shown`
  // and can be replaced too.
  for (const BlueprintEntry& e : entries) parts.addToMenu(e);
  BuildSaving(scene, parts, *root, options.userFolder, options.assets, book->kinds);
  return parts;
}

}  // namespace Quarrystead::Scenes
