// The scenario's side of the ads and panels: commands that drive the local ad
// mediation (`ad close`, `ad fill on|off`, `ad fail-show on|off`) and what the
// dump reports of them (audioPaused, panel, ads), and waiting for the remote values.
#pragma once

#include "App/Scenario.h"

#include <nlohmann/json.hpp>

namespace Quarrystead::App {

bool AdClose(ScenarioRunner& runner, const ScenarioArgs& args, std::string& error);
bool AdFill(ScenarioRunner& runner, const ScenarioArgs& args, std::string& error);
bool AdFailShow(ScenarioRunner& runner, const ScenarioArgs& args, std::string& error);
// Waits (real time, no frames run) until the remote values' fetch has come back
// or there is none, for at most T seconds: frames after it see the same result
// however fast the worker thread was.
bool RemoteWait(ScenarioRunner& runner, const ScenarioArgs& args, std::string& error);

// Adds audioPaused, panel and ads to a dump.
void DumpAds(const ScenarioContext& ctx, nlohmann::json& doc);

}  // namespace Quarrystead::App
