// The world's invariants that random play checks every frame: a sound world
// passes, and each kind of break is named.
#include "App/WorldChecks.h"
#include "Engine/Input/Input.h"
#include "Engine/Input/ScriptedInputSource.h"
#include "Engine/Physics/Rigidbody.h"
#include "Engine/World/StandardServices.h"
#include "Scripts/BuildSystem/Block.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace Quarrystead;

namespace {

// Each Game is a complete scene with three stone blocks stacked at (4, 1..3, 4), stepped two
// frames before a test touches it. The scene is declared ahead of the GameScene, so it is built
// first and destroyed last.
struct Game {
  Game() {
    scene.input().SetSource(std::make_shared<Engine::ScriptedInputSource>());
    game = Scenes::BuildGameScene(scene, {Scenes::AssetsFolder(), false});
    for (int y = 1; y <= 3; ++y) {
      game.building.manager->SetBlockPrefab(*game.Kind("Stone"));
      game.building.manager->TryPlaceBlock({4, float(y), 4});
    }
    scene.Step(2);
  }
  // Heights are 1, 2 and 3, so the 2.5 threshold picks the uppermost block alone; an empty Ref
  // comes back if none stands that high.
  Engine::Ref<BuildSystem::Block> Top() {
    for (const auto& b : scene.FindObjectsOfType<BuildSystem::Block>())
      if (b->transform().position().y > 2.5f) return b;
    return {};
  }
  Engine::Scene scene{Engine::StandardServices};
  Scenes::GameScene game;
};

}  // namespace

TEST(WorldChecks, ASoundWorldPassesAndEachBreakIsNamed) {
  {
    Game g;
    // Guards against a hollow pass: without it, a world where no block was placed could satisfy
    // the check too.
    ASSERT_EQ(g.game.building.manager->PlacedBlocks().size(), 3u);
    EXPECT_EQ(App::CheckWorld(g.scene, g.game), "");
  }
  struct Case {
    const char* name;
    std::function<void(Game&)> breakIt;
    const char* says;
  };
  const Case cases[] = {
      {"a standing block made loose",
       [](Game& g) { g.Top()->gameObject().GetComponent<Engine::Rigidbody>()->SetKinematic(false); },
       "both standing and loose"},
      {"a standing block left out of the list",
       [](Game& g) {
         auto top = g.Top();
         g.game.building.manager->DestroyBlock(top->gameObject().Self(), true);  // listed no more, still standing
       },
       "is not in the placed list"},
      {"a block listed twice",
       [](Game& g) { g.game.building.manager->AddPlacedBlock(g.Top()->gameObject().Self()); },
       "the placed list holds 4 blocks but 3 stand"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh world per case keeps one break from showing up in the next. No frame is stepped
    // between the break and the check, so CheckWorld sees the damage exactly as it was left.
    Game g;
    c.breakIt(g);
    const std::string broke = App::CheckWorld(g.scene, g.game);
    EXPECT_NE(broke.find(c.says), std::string::npos) << broke;
  }
}

TEST(WorldChecks, ShortRandomPlayOnTwoSeedsHoldsTogether) {
  for (int seed : {1, 2}) {
    // The variables prefixed to the command apply to this one process, and the quotes keep a path
    // with spaces in one piece. A nonzero exit status fails the seed.
    const std::string command = std::string("QUARRY_LOG_QUIET=1 SDL_AUDIODRIVER=dummy '") + QUARRY_EXE +
                                "' --bot 20 --seed " + std::to_string(seed) + " --log-level off";
    EXPECT_EQ(std::system(command.c_str()), 0) << "seed " << seed;
  }
}
