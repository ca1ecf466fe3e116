// Panel: one of the game's named screens, as the panel manager knows it: the
// name it is opened by, its object, its key, whether it pauses the game, and
// what runs each time it opens.
#pragma once

#include "Engine/Core/Event.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Input/KeyCode.h"

#include <optional>
#include <string>

struct Panel {
  std::string panelName;
  Engine::Ref<Engine::GameObject> panelObject;
  Engine::KeyCode toggleKey = Engine::KeyCode::None;
  bool pauseGame = false;
  // May be absent.
  std::optional<Engine::Event<>> openEvents;
};
