// Small builders for the game's on-screen parts: a rectangle pinned at an anchor,
// a flat picture on it, a centred caption, a button made of the three, and a
// desktop key that presses a control.
#pragma once

#include "Engine/Core/Scene.h"
#include "Engine/Input/KeyCode.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"

#include <string>

namespace Quarrystead::Scenes {

// The colour of the game's panels and buttons.
inline constexpr Engine::vec4 kHudPanel{0.08f, 0.1f, 0.14f, 0.58f};

// The screen the game's on-screen parts are laid out for; every window scales
// them by its shorter side against this one's (720).
inline constexpr Engine::vec2 kHudReference{1280.0f, 720.0f};

// A canvas over the screen for the game's on-screen parts, laid out at kHudReference.
Engine::Ref<Engine::Canvas> HudCanvas(Engine::Scene& scene, const std::string& name, int sortingOrder = 0);

// A rectangle whose anchor and pivot are both `anchor` of its parent, `position` away.
Engine::Ref<Engine::RectTransform> HudRect(Engine::Scene& scene, const std::string& name,
                                           Engine::RectTransform* parent, Engine::vec2 anchor,
                                           Engine::vec2 size, Engine::vec2 position);
// A plain picture filling the rectangle; `hits` makes it take pointer hits.
Engine::Ref<Engine::Image> HudPicture(Engine::RectTransform& rect, Engine::vec4 color, bool hits = true);
// White text centred over the whole of `parent`.
Engine::Ref<Engine::Text> HudCaption(Engine::Scene& scene, Engine::RectTransform* parent, const std::string& text, int size);
// A button at a HudRect: a picture of `color` it tints, a press scale and a caption.
Engine::Ref<Engine::Button> HudButton(Engine::Scene& scene, const std::string& name, Engine::RectTransform* parent,
                                      Engine::vec2 anchor, Engine::vec2 size, Engine::vec2 position,
                                      const std::string& caption, int fontSize, Engine::vec4 color = kHudPanel);
// A desktop shortcut that presses `control` as a finger would (with Ctrl held
// when `withControl`).
void HudKey(Engine::GameObject& control, Engine::KeyCode key, bool withControl = false);

}  // namespace Quarrystead::Scenes
