// The mark of a ghost block: a block of an unfinished blueprint that a tap may
// build. It carries no state; the construction mode looks for it on what a tap hits.
#pragma once

#include "Engine/Core/Component.h"

namespace Quarrystead::BuildSystem {

class BuildAlpha : public Engine::Component {};

}  // namespace Quarrystead::BuildSystem
