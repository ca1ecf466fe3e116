// Block kinds from data: the shipped file, and one clear message per bad file.
#include "Scenes/BlockKinds.h"
#include "Scenes/GameScene.h"

#include <gtest/gtest.h>

using namespace Quarrystead::Scenes;

TEST(BlockKinds, ShippedKindsLoadAndMatchWithoutRegardToCase) {
  auto r = LoadBlockKinds(AssetsFolder() + "/blocks.json");
  ASSERT_EQ(r.error, "");
  for (const char* name : {"stone", "BRICK", "Planks", "grass", "Sand", "glass"})
    EXPECT_NE(FindKind(r.kinds, name), nullptr) << name;
  EXPECT_TRUE(FindKind(r.kinds, "Glass")->transparent);
  EXPECT_FALSE(FindKind(r.kinds, "Stone")->transparent);
}

TEST(BlockKinds, BadFilesNameTheFileAndTheFault) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"{\n \"blocks\": [\n  { \"name\": \"A\", }\n ]\n}", "k.json: line 3: not valid JSON"},
      {"[]", "k.json: expected an object with a non-empty \"blocks\" list"},
      {R"({"blocks": [{"texture": "t"}]})", "k.json: block 1 has no \"name\""},
      {R"({"blocks": [{"name": "A", "texture": "t", "transparent": "yes"}]})",
       "k.json: block 1 (\"A\") \"transparent\" must be true or false"},
      {R"({"blocks": [{"name": "A", "texture": "t", "color": [1, 2, 0, 1]}]})",
       "k.json: block 1 (\"A\") \"color\" must be four numbers in 0..1"},
      {R"({"blocks": [{"name": "A", "texture": "t"}, {"name": "a", "texture": "u"}]})",
       "k.json: block 2 (\"a\") repeats the name"},
  };
  for (const Case& c : cases) {
    auto r = ParseBlockKinds(c.text, "k.json");
    EXPECT_EQ(r.error, c.error);
    EXPECT_TRUE(r.kinds.empty());
  }
  EXPECT_EQ(LoadBlockKinds("/nonexistent/blocks.json").error,
            "/nonexistent/blocks.json: cannot be read");
}
