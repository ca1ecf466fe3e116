// The placed-block list against the plain reading of it: a list in placing
// order, searched from the front. Blocks placed, listed twice, removed,
// destroyed without being handed back and compacted away must give the same
// first block near every point.
#include "Engine/Core/Scene.h"
#include "Scripts/BuildSystem/PlacedBlockList.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using Engine::vec3;
using Quarrystead::BuildSystem::PlacedBlockList;

namespace {

struct Reference {
  std::vector<Engine::Ref<Engine::GameObject>> order;
  Engine::Ref<Engine::GameObject> FirstWithin(vec3 p, float radius) const {
    for (const auto& b : order)
      if (b && glm::distance(b->transform().position(), p) < radius) return b;
    return nullptr;
  }
  bool Remove(const Engine::Ref<Engine::GameObject>& b) {
    for (auto it = order.begin(); it != order.end(); ++it)
      if (*it == b) {
        order.erase(it);
        return true;
      }
    return false;
  }
};

TEST(PlacedBlockList, AnswersAsTheListInPlacingOrderThroughRemovalsAndCompaction) {
  Engine::Scene scene;
  std::mt19937 random(3);
  PlacedBlockList list;
  Reference reference;
  std::vector<Engine::Ref<Engine::GameObject>> made;
  auto cell = [&] { return vec3(int(random() % 7) - 3, int(random() % 3), int(random() % 7) - 3); };
  for (int step = 0; step < 3000; ++step) {
    const auto roll = random() % 11;
    if (roll < 4 || made.empty()) {
      // On a grid point, half a unit off it (searched in the cells around), or
      // already listed (a block listed twice is found by its first listing).
      Engine::Ref<Engine::GameObject> b;
      if (roll == 0 && !made.empty()) b = made[random() % made.size()];
      if (!b) {
        b = scene.CreateGameObject("block");
        b->transform().SetPosition(cell() + (roll == 1 ? vec3(0.5f, 0, 0) : vec3(0.0f)));
        made.push_back(b);
      }
      list.Add(b);
      reference.order.push_back(b);
    } else if (roll < 7) {
      const auto& b = made[random() % made.size()];
      ASSERT_EQ(list.Remove(b), reference.Remove(b)) << "step " << step;
    } else if (roll == 10) {
      // Gone from the scene while still listed: no longer found, still counted.
      if (const auto& b = made[random() % made.size()]) scene.Destroy(*b);
      scene.Step(1);
    } else {
      const vec3 p = cell() + (roll == 9 ? vec3(0.25f, 0, -0.5f) : vec3(0.0f));
      const float radius = roll == 8 ? 0.5f : 0.3f;
      EXPECT_TRUE(list.FirstWithin(p, radius) == reference.FirstWithin(p, radius)) << "step " << step;
    }
    ASSERT_EQ(list.size(), reference.order.size()) << "step " << step;
    if (step % 500 == 0) {
      const auto& b = made[random() % made.size()];
      bool listed = false;
      for (const auto& r : reference.order) listed |= r == b;
      EXPECT_EQ(list.Contains(b), listed) << "step " << step;
    }
  }
  const auto all = list.ToVector();
  ASSERT_EQ(all.size(), reference.order.size());
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_TRUE(all[i] == reference.order[i]) << i;
}

}  // namespace
