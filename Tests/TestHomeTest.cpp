// The tests' own home (Support/TestMain.cpp): scratch files of one run of the
// suite never meet another run's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

TEST(TestHome, TheTemporaryFolderIsTheProcesssOwnAndInsideItsFreshHome) {
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  const fs::path tmp = fs::temp_directory_path();
  // The home is made with mkdtemp, so a folder inside it belongs to this process.
  const fs::path relative = fs::weakly_canonical(tmp).lexically_relative(fs::weakly_canonical(home));
  EXPECT_FALSE(relative.empty() || *relative.begin() == "..") << tmp << " is not inside " << home;
  EXPECT_TRUE(fs::is_directory(tmp));
}
