// Block kinds from data: the shipped file, and one clear message per bad file.
#include "Scenes/BlockKinds.h"
#include "Scenes/GameScene.h"

#include <gtest/gtest.h>

using namespace Quarrystead::Scenes;

TEST(BlockKinds, ShippedKindsLoadAndMatchWithoutRegardToCase) {
  auto r = LoadBlockKinds(AssetsFolder() + "/blocks.json");
  // Stops here with the loader's own message, since the lookups below mean nothing without the
  // kinds.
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
  // Block numbers in these messages count from 1. Faults in the JSON text itself give a line,
  // while faults in a readable file give the block, and its name once that is known. So 1e400, too
  // big for a double, is reported by line, but 1e300 fits a double and is refused later as a "yaw"
  // that a float cannot hold. "A" and "a" collide because names match without regard to case, and
  // the later one gets the blame.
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
      // Numbers past what a double or a float holds, and values of the wrong type.
      {"{\"blocks\": [\n {\"name\": \"A\", \"texture\": \"t\", \"yaw\": 1e400}]}",
       "k.json: line 2: number out of range"},
      {R"({"blocks": [{"name": "A", "texture": "t", "color": [1, -1e400, 0, 1]}]})",
       "k.json: line 1: number out of range"},
      {R"({"blocks": [{"name": "A", "texture": "t", "yaw": 1e300}]})",
       "k.json: block 1 (\"A\") \"yaw\" must be a number of degrees"},
      {R"({"blocks": [{"name": 7, "texture": "t"}]})",
       "k.json: block 1 \"name\" must be a non-empty string"},
      {R"({"blocks": [{"name": "A", "texture": "t", "color": "red"}]})",
       "k.json: block 1 (\"A\") \"color\" must be four numbers in 0..1"},
      {R"({"blocks": {"name": "A"}})", "k.json: expected an object with a non-empty \"blocks\" list"},
      {R"({"blocks": [null]})", "k.json: block 1 is not an object"},
      {"", "k.json: line 1: not valid JSON"},
  };
  for (const Case& c : cases) {
    // The second argument is only the label that opens each message; the text comes from the
    // table.
    auto r = ParseBlockKinds(c.text, "k.json");
    EXPECT_EQ(r.error, c.error);
    // One fault rejects the whole file: in the repeated-name case the first block is good, yet it
    // is not returned either.
    EXPECT_TRUE(r.kinds.empty());
  }
  // Loading from disk puts the full path in front, and tells a missing file from a folder.
  EXPECT_EQ(LoadBlockKinds("/nonexistent/blocks.json").error,
            "/nonexistent/blocks.json: no such file");
  EXPECT_EQ(LoadBlockKinds("/tmp").error, "/tmp: is a folder, not a file");
}
