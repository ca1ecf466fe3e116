// The tests' main: every test process gets a home of its own, a fresh folder
// removed at the end, so that no test reads the player's settings, blueprints
// or logs, none writes into the player's folders, and the temporary files of
// tests running side by side never meet.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace {

std::filesystem::path FreshHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quarry-tests-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  const std::filesystem::path home = pattern;
  setenv("HOME", home.c_str(), 1);
  for (const auto& [variable, folder] : {std::pair{"XDG_CONFIG_HOME", ".config"}, std::pair{"XDG_DATA_HOME", ".local/share"},
                                         std::pair{"XDG_STATE_HOME", ".local/state"}, std::pair{"XDG_CACHE_HOME", ".cache"},
                                         std::pair{"XDG_PICTURES_DIR", "Pictures"}})
    setenv(variable, (home / folder).c_str(), 1);
  // Temporary files too: tests name theirs after themselves, and the same
  // tests of two checkouts run at once must not share them.
  std::error_code failed;
  std::filesystem::create_directory(home / "tmp", failed);
  if (failed) return {};
  setenv("TMPDIR", (home / "tmp").c_str(), 1);
  return home;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path home = FreshHome();
  if (home.empty()) {
    std::fprintf(stderr, "no temporary home folder for the tests\n");
    return 1;
  }
  testing::InitGoogleMock(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return result;
}
