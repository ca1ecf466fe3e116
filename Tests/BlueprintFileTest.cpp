// Blueprint files: what the reader accepts, the one message a bad file gets,
// the shipped blueprints, and saving that neither overwrites nor leaves half a file.
#include "Scenes/BlockKinds.h"
#include "Scenes/Blueprints.h"
#include "Scenes/GameScene.h"
#include "Scripts/BuildSystem/BlueprintFile.h"
#include "Tests/Support/ScopedEnv.h"

#include "Engine/Core/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include <unistd.h>

using namespace Quarrystead::BuildSystem;
namespace fs = std::filesystem;

namespace {

// A small fixed list of kinds, so that the parser tests do not depend on what the shipped
// blocks.json holds.
bool Known(const std::string& kind) { return kind == "Stone" || kind == "Glass"; }

// A folder of its own for each test: the process id keeps parallel runs apart, and the name keeps
// two folders of one test apart. The constructor only clears leftovers and does not create the
// folder; Write does that on first use.
struct TempFolder {
  fs::path path;
  explicit TempFolder(const std::string& name)
      : path(fs::temp_directory_path() / ("quarry_bp_" + std::to_string(::getpid()) + "_" + name)) {
    fs::remove_all(path);
  }
  ~TempFolder() {
    // Errors go into ec because the throwing forms would end the program if they failed inside a
    // destructor. The owner's rights are given back to the top folder only, so a test that locks a
    // folder further down must unlock it itself.
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
  }
  void Write(const std::string& name, const std::string& text) const {
    fs::create_directories(path);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // test reads it.
    std::ofstream(path / name) << text;
  }
};

}  // namespace

TEST(BlueprintFile, AGoodFileReadsBackAsWritten) {
  const std::string text = R"({
  "name": "Hut",
  "blocks": [
    { "kind": "Stone", "at": [0, 1, 0] },
    { "kind": "Glass", "at": [-3, 2, 7.0] }
  ]
})";
  auto r = ParseBlueprint(text, "hut.json", Known);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.blueprint.name, "Hut");
  ASSERT_EQ(r.blueprint.blocks.size(), 2u);
  EXPECT_EQ(r.blueprint.blocks[1].kind, "Glass");
  // The file says 7.0, which counts as the whole number 7; a value with a real fraction, such as
  // 0.5, is refused in the next test.
  EXPECT_EQ(r.blueprint.blocks[1].cell, glm::ivec3(-3, 2, 7));
  // Writes the parsed blueprint out and reads it again, so BlueprintText has to produce what
  // ParseBlueprint accepts. The layout of the text may differ; the name and cells may not.
  auto again = ParseBlueprint(BlueprintText(r.blueprint), "again.json", Known);
  ASSERT_EQ(again.error, "");
  EXPECT_EQ(again.blueprint.name, "Hut");
  EXPECT_EQ(again.blueprint.blocks[1].cell, glm::ivec3(-3, 2, 7));
}

TEST(BlueprintFile, ABadFileGetsOneMessageNamingTheFileTheLineAndTheFault) {
  auto file = [](const std::string& blocks) {
    return "{\n  \"name\": \"B\",\n  \"blocks\": [\n" + blocks + "\n  ]\n}\n";
  };
  // A good first block at (0, 1, 0), ending in a comma so that a faulty second one can follow it.
  // The second case built on it repeats the same cell to get the message about two blocks in one
  // place.
  const std::string ok = "    { \"kind\": \"Stone\", \"at\": [0, 1, 0] },\n";
  struct Case {
    std::string text;
    std::string error;
  };
  // Unlike the block kinds file, messages here count blocks from 0, as blocks[1] for the second.
  // 1e400 does not fit a double and fails as a number, while 1e9 is readable and fails only the
  // limit of 1000. The last case concerns the blueprint as a whole, so its message has no line.
  const Case cases[] = {
      {"{ \"name\": \"B\",\n \"blocks\": [ }", "b.json: line 2: not valid JSON"},
      {"{ \"name\": \"B\",\n \"blocks\": [{\"kind\": \"Stone\", \"at\": [1e400, 1, 0]}]}",
       "b.json: line 2: number out of range"},
      {"[1, 2]", "b.json: line 1: expected an object with \"name\" and \"blocks\""},
      {"{\"blocks\": []}", "b.json: line 1: \"name\" must be a non-empty string"},
      {"{\"name\": \"B\", \"blocks\": []}", "b.json: line 1: \"blocks\" must be a non-empty list"},
      {file(ok + "    { \"kind\": \"Gold\", \"at\": [1, 1, 0] }"),
       "b.json: line 5: blocks[1]: unknown block kind 'Gold'"},
      {file(ok + "    { \"kind\": \"Stone\", \"at\": [0, 1, 0] }"),
       "b.json: line 5: blocks[0] and blocks[1] are both at (0, 1, 0)"},
      {file(ok + "    { \"kind\": \"Stone\", \"at\": [0.5, 1, 0] }"),
       "b.json: line 5: blocks[1] \"at\" must be three whole numbers within 1000 of the root"},
      {file(ok + "    { \"kind\": \"Stone\", \"at\": [1e9, 1, 0] }"),
       "b.json: line 5: blocks[1] \"at\" must be three whole numbers within 1000 of the root"},
      {file(ok + "    { \"kind\": \"Stone\", \"at\": [1, 1] }"),
       "b.json: line 5: blocks[1] \"at\" must be three whole numbers within 1000 of the root"},
      {file(ok + "    { \"at\": [1, 1, 0] }"), "b.json: line 5: blocks[1] has no \"kind\""},
      {file(ok + "    7"), "b.json: line 5: blocks[1] is not an object"},
      {file("    { \"kind\": \"Stone\", \"at\": [0, 2, 0] }"),
       "b.json: the lowest blocks are at y = 2; they must stand on the ground at y = 1"},
  };
  for (const Case& c : cases) {
    auto r = ParseBlueprint(c.text, "b.json", Known);
    EXPECT_EQ(r.error, c.error) << c.text;
    // Nothing of a bad file is handed on, not even the good first block that many of these cases
    // contain.
    EXPECT_TRUE(r.blueprint.blocks.empty());
  }
}

TEST(BlueprintFile, TheShippedBlueprintsAllReadAndDifferAndOneIsLarge) {
  // The kinds are loaded first because each blueprint is checked against the shipped list of them.
  Quarrystead::Scenes::BlockKindsResult kinds =
      Quarrystead::Scenes::LoadBlockKinds(Quarrystead::Scenes::AssetsFolder() + "/blocks.json");
  ASSERT_EQ(kinds.error, "");
  auto known = [&](const std::string& k) { return Quarrystead::Scenes::FindKind(kinds.kinds, k) != nullptr; };
  Engine::LogCapture log;
  // The empty second folder means no blueprints of the user's own, so only the shipped files are
  // in the result. The capture above must already exist at this call to see its warnings.
  auto all = Quarrystead::Scenes::LoadBlueprints(Quarrystead::Scenes::AssetsFolder() + "/Blueprints", "", known);
  EXPECT_TRUE(log.Texts(Engine::LogLevel::Warning).empty());
  std::set<std::string> names;
  std::size_t largest = 0;
  bool glass = false;
  for (const auto& e : all) {
    names.insert(e.blueprint.name);
    largest = std::max(largest, e.blueprint.blocks.size());
    for (const auto& b : e.blueprint.blocks) glass |= b.kind == "Glass";
  }
  EXPECT_EQ(names, (std::set<std::string>{"Bridge", "Castle", "Gate Wall", "Glass House", "Small Hut", "Watchtower"}));
  EXPECT_GE(largest, 1500u);
  EXPECT_TRUE(glass);
}

TEST(BlueprintFile, BadFilesAreLeftOutOfTheListWithOneWarningEach) {
  TempFolder shipped("shipped"), own("own");
  shipped.Write("a.json", R"({"name": "A", "blocks": [{"kind": "Stone", "at": [0, 1, 0]}]})");
  shipped.Write("b.json", R"({"name": "B", "blocks": [{"kind": "Lava", "at": [0, 1, 0]}]})");
  // Not a .json file, so it is passed over without a warning: only two are expected below.
  shipped.Write("notes.txt", "not a blueprint");
  own.Write("c.json", R"({"name": "C", "blocks": [{"kind": "Glass", "at": [0, 1, 0]}]})");
  own.Write("d.json", "{");
  Engine::LogCapture log;
  auto all = Quarrystead::Scenes::LoadBlueprints(shipped.path.string(), own.path.string(), Known);
  // One good file from each folder, the shipped one first; the flag own tells them apart.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].blueprint.name, "A");
  EXPECT_FALSE(all[0].own);
  EXPECT_EQ(all[1].blueprint.name, "C");
  EXPECT_TRUE(all[1].own);
  const auto warnings = log.Texts(Engine::LogLevel::Warning);
  ASSERT_EQ(warnings.size(), 2u);
  // Looks for a part of the warning only, because the temporary folder's path changes from run to
  // run.
  EXPECT_NE(warnings[0].find("b.json: line 1: blocks[0]: unknown block kind 'Lava'"), std::string::npos);
  EXPECT_NE(warnings[1].find("d.json: line 1: not valid JSON"), std::string::npos);
}

TEST(BlueprintFile, SavingNeverOverwritesUnaskedAndAnUnwritableFolderSaysWhy) {
  TempFolder folder("saved");
  // Neither of these two levels exists yet, so saving has to create them.
  const fs::path target = folder.path / "nested" / "blueprints";
  Blueprint b{"My Tower!", {{"Stone", {0, 1, 0}}, {"Stone", {0, 2, 0}}}};
  std::string path, error;
  ASSERT_TRUE(SaveBlueprint(b, target.string(), false, path, error)) << error;
  // The space and the exclamation mark each become an underscore in the file name. The name inside
  // the file stays as typed, which the reload below checks.
  EXPECT_EQ(path, (target / "My_Tower_.json").string());
  auto back = LoadBlueprint(path, Known);
  ASSERT_EQ(back.error, "");
  EXPECT_EQ(back.blueprint.name, "My Tower!");
  EXPECT_EQ(back.blueprint.blocks.size(), 2u);

  // With one block fewer the two versions can be told apart on disk: two blocks mean the old file
  // is still there, one means it was replaced.
  b.blocks.pop_back();
  EXPECT_FALSE(SaveBlueprint(b, target.string(), false, path, error));
  EXPECT_EQ(error, path + ": already exists");
  EXPECT_EQ(LoadBlueprint(path, Known).blueprint.blocks.size(), 2u);  // untouched
  ASSERT_TRUE(SaveBlueprint(b, target.string(), true, path, error)) << error;
  EXPECT_EQ(LoadBlueprint(path, Known).blueprint.blocks.size(), 1u);

  if (::geteuid() != 0) {  // permissions do not stop root
    // Without the write right no file can be created in the folder, but it can still be entered,
    // so the earlier file can be loaded to show that it survived.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(SaveBlueprint(b, target.string(), true, path, error));
    EXPECT_NE(error.find("cannot be written"), std::string::npos) << error;
    EXPECT_EQ(LoadBlueprint(path, Known).blueprint.blocks.size(), 1u);
    // TempFolder restores only its top folder, so without this line its clean-up could not delete
    // the file in here.
    fs::permissions(target, fs::perms::owner_all);
  }
  EXPECT_FALSE(fs::exists(path + ".part"));
  // An empty folder name is refused. It is also what UserBlueprintFolder returns when it finds no
  // place, so that answer can be passed straight on to saving.
  EXPECT_FALSE(SaveBlueprint(b, "", false, path, error));
}

TEST(BlueprintFile, TheUserFolderFollowsXdgDataHomeElseHome) {
  Testing::ScopedEnv env;
  env.Set("XDG_DATA_HOME", "/data/here");
  EXPECT_EQ(UserBlueprintFolder(), "/data/here/quarrystead/blueprints");
  env.Set("XDG_DATA_HOME", "relative").Set("HOME", "/home/someone");  // not absolute: ignored
  EXPECT_EQ(UserBlueprintFolder(), "/home/someone/.local/share/quarrystead/blueprints");
  // XDG_DATA_HOME is still the relative path, so with HOME gone as well there is nothing left to
  // build a folder from.
  env.Set("HOME", nullptr);
  EXPECT_EQ(UserBlueprintFolder(), "");
}
