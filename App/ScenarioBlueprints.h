// Scenario pieces of the blueprints: the `tapworld` command and the dump's
// build menu, mode and blueprint fields.
#pragma once

#include "App/Scenario.h"

#include <nlohmann/json_fwd.hpp>

namespace Quarrystead::App {

// A tap where a world point appears through the current main camera; a point
// behind the camera or off the screen is refused.
bool TapWorld(ScenarioRunner& runner, const ScenarioArgs& args, std::string& error);

// Types a word a key a frame: letters (capitals with Shift), digits, and '_'
// for a space; other characters are refused.
bool TypeText(ScenarioRunner& runner, const ScenarioArgs& args, std::string& error);

// Adds "blueprints", "mode" and "blueprint" to a dump.
void DumpBlueprints(const Engine::Scene& scene, nlohmann::json& doc);

}  // namespace Quarrystead::App
