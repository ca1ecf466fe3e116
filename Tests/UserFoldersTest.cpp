/*
 * Checks how the per-user folders are chosen from environment variables, with fallbacks under
 * HOME. Each test changes the environment through ScopedEnv, then calls the folder functions again
 * after each change, so the answers must follow the current values. The pictures folder has one
 * more source, a user-dirs.dirs file in the configuration folder.
 */
#include "Engine/Platform/UserFolders.h"
#include "Tests/Support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;
using Engine::UserFolders::Config;
using Engine::UserFolders::Data;
using Engine::UserFolders::Pictures;
using Engine::UserFolders::State;

TEST(UserFolders, AnAbsoluteVariableWinsARelativeOneFallsBackToHomeAndNothingKnownIsEmpty) {
  struct Case {
    const char* name;
    std::function<fs::path()> folder;
    const char* variable;
    const char* underHome;
  };
  const Case cases[] = {{"config", Config, "XDG_CONFIG_HOME", "/home/p/.config"},
                        {"data", Data, "XDG_DATA_HOME", "/home/p/.local/share"},
                        {"state", State, "XDG_STATE_HOME", "/home/p/.local/state"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so one case's variables are restored before the next begins.
    Testing::ScopedEnv env;
    env.Set("HOME", "/home/p").Set(c.variable, "/elsewhere");
    EXPECT_EQ(c.folder(), fs::path("/elsewhere"));
    env.Set(c.variable, "relative/folder");
    EXPECT_EQ(c.folder(), fs::path(c.underHome));
    env.Set(c.variable, nullptr);
    EXPECT_EQ(c.folder(), fs::path(c.underHome));
    // The folder's own variable is still unset here, so HOME alone decides.
    env.Set("HOME", "not/absolute");
    EXPECT_TRUE(c.folder().empty());
    env.Set("HOME", nullptr);
    EXPECT_TRUE(c.folder().empty());
  }
}

TEST(UserFolders, PicturesComeFromTheVariableThenUserDirsThenHome) {
  const fs::path dir = fs::path(testing::TempDir()) / "user-folders-pictures";
  fs::create_directories(dir);
  Testing::ScopedEnv env;
  env.Set("HOME", "/home/p").Set("XDG_CONFIG_HOME", dir.c_str()).Set("XDG_PICTURES_DIR", nullptr);
  // A file left by an interrupted run would hide the plain HOME fallback.
  fs::remove(dir / "user-dirs.dirs");
  EXPECT_EQ(Pictures(), fs::path("/home/p/Pictures"));
  // The temporary stream closes at the end of this statement, so the file is complete before
  // Pictures reads it.
  std::ofstream(dir / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                        << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                        << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  EXPECT_EQ(Pictures(), fs::path("/home/p/Bilder"));
  env.Set("XDG_PICTURES_DIR", "/shots");
  EXPECT_EQ(Pictures(), fs::path("/shots"));
  fs::remove_all(dir);
}
