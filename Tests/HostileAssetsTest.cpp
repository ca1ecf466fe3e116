// The game run on damaged copies of its data folder. A fault in blocks.json stops
// start-up with one line and exit code 3; a bad texture or sound costs only
// that texture or sound: one line, and the game plays on. Never a crash.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs the built game as a child process once for each entry in a table of damages, then checks
// its exit code and error output. An entry pairs a function that spoils a copy of the assets with
// the exit code and the text expected. The fixture lays out a fresh copy under the temp folder;
// the test applies the damage, runs the game headless for three frames with stderr sent to a file,
// and searches that file. The helpers only build damage functions, so the disk is untouched until
// the test calls apply.
constexpr int kPlays = 0;
constexpr int kBadData = 3;

struct Damage {
  // Also used as the test's name and in its temp folder's name, so it must be unique in the table
  // and hold only letters, digits or underscores.
  const char* name;
  std::function<void(const fs::path& assets)> apply;
  int exitCode;
  const char* line;  // the error line: the file and the fault
};

void Write(const fs::path& p, const std::string& bytes) {
  // Clears whatever is at the path first, a folder included, because an ofstream cannot open a
  // directory.
  fs::remove_all(p);
  std::ofstream(p, std::ios::binary) << bytes;
}
// Reads raw bytes, with no skipping of white space or change of line ends. A file that cannot be
// opened reads as an empty string.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
std::string RandomBytes(std::size_t n) {
  // The fixed seed gives the same bytes on every run, so the exact messages expected for the
  // random files stay stable.
  std::mt19937 g(7);
  std::string s(n, '\0');
  for (char& c : s) c = char(g());
  return s;
}
// The old bytes are read and changed before Write removes the file. The path is captured as a bare
// pointer, so pass a literal or another string that lives as long as the table.
std::function<void(const fs::path&)> Replace(const char* file, std::function<std::string(std::string)> f) {
  return [file, f](const fs::path& a) { Write(a / file, f(Read(a / file))); };
}
// Puts a folder, itself not empty, where the game expects a file.
std::function<void(const fs::path&)> Folder(const char* file) {
  return [file](const fs::path& a) {
    fs::remove_all(a / file);
    fs::create_directories(a / file / "inside");
  };
}
std::function<void(const fs::path&)> Remove(const char* file) {
  return [file](const fs::path& a) { fs::remove_all(a / file); };
}
// Keeps the front of the file, so a texture or sound still has its opening bytes and the fault
// lies further in.
std::string Half(std::string s) { return s.substr(0, s.size() / 2); }
std::string Blocks(const std::string& entries) { return "{\"blocks\": [" + entries + "]}"; }

const char* kStone = "Textures/stone.png";
const char* kBuild = "Sounds/build_0.wav";

// The expected text is matched as a substring, so a row can leave out what depends on the shipped
// file, such as the line where half of blocks.json ends. The two huge-size rows overwrite header
// fields in place, keeping the file's length; their strings are built with an explicit length,
// since a plain literal would stop at its first zero byte.
const Damage kDamages[] = {
    // Faults that stop start-up.
    {"NoDataFolder", [](const fs::path& a) { fs::remove_all(a); }, kBadData, "blocks.json: no such file"},
    {"NoBlocksFile", Remove("blocks.json"), kBadData, "blocks.json: no such file"},
    {"EmptyBlocksFile", Replace("blocks.json", [](auto) { return ""; }), kBadData,
     "blocks.json: line 1: not valid JSON"},
    {"TruncatedBlocksFile", Replace("blocks.json", Half), kBadData, "not valid JSON"},
    {"RandomBlocksFile", Replace("blocks.json", [](auto) { return RandomBytes(3000); }), kBadData,
     "blocks.json: line 1: not valid JSON"},
    {"BlocksFileIsAFolder", Folder("blocks.json"), kBadData, "blocks.json: is a folder, not a file"},
    {"NameOfTheWrongType", Replace("blocks.json", [](auto) { return Blocks(R"({"name": 5, "texture": "stone"})"); }),
     kBadData, "blocks.json: block 1 \"name\" must be a non-empty string"},
    {"NumberBeyondDoubleRange",
     Replace("blocks.json", [](auto) { return Blocks("\n{\"name\": \"A\", \"texture\": \"stone\", \"yaw\": 1e400}"); }),
     kBadData, "blocks.json: line 2: number out of range"},
    {"HugeYaw", Replace("blocks.json", [](auto) { return Blocks(R"({"name": "A", "texture": "stone", "yaw": 1e38})"); }),
     kBadData, "blocks.json: block 1 (\"A\") \"yaw\" must be a number of degrees"},
    {"DuplicateKinds",
     Replace("blocks.json", [](auto) { return Blocks(R"({"name": "A", "texture": "stone"}, {"name": "a", "texture": "sand"})"); }),
     kBadData, "blocks.json: block 2 (\"a\") repeats the name"},
    // Faults that lose one texture or one sound.
    {"NoTexture", Remove(kStone), kPlays, "stone.png' could not be read: no such file"},
    {"EmptyTexture", Replace(kStone, [](auto) { return ""; }), kPlays, "stone.png' could not be read: not a PNG file"},
    {"TruncatedTexture", Replace(kStone, Half), kPlays, "stone.png' could not be read: "},
    {"RandomTexture", Replace(kStone, [](auto) { return RandomBytes(4000); }), kPlays,
     "stone.png' could not be read: not a PNG file"},
    {"TextureIsAFolder", Folder(kStone), kPlays, "stone.png' could not be read: is a folder, not a file"},
    {"TextureOfHugeSize",
     Replace(kStone, [](std::string s) { s.replace(16, 8, std::string("\x00\x01\x00\x00\x00\x01\x00\x00", 8)); return s; }),
     kPlays, "stone.png' could not be read: its image of 65536 x 65536 pixels is larger than we draw"},
    {"NoSound", Remove(kBuild), kPlays, "build_0.wav': no such file"},
    {"EmptySound", Replace(kBuild, [](auto) { return ""; }), kPlays, "build_0.wav': not a RIFF/WAVE file"},
    {"TruncatedSound", Replace(kBuild, Half), kPlays, "build_0.wav': 'data' chunk is truncated"},
    {"RandomSound", Replace(kBuild, [](auto) { return RandomBytes(4000); }), kPlays, "build_0.wav': not a RIFF/WAVE file"},
    {"SoundIsAFolder", Folder(kBuild), kPlays, "build_0.wav': is a folder, not a file"},
    {"SoundOfHugeRate",
     Replace(kBuild, [](std::string s) { s.replace(24, 4, std::string("\xff\xff\xff\x7f", 4)); return s; }), kPlays,
     "build_0.wav': unsupported sample rate (2147483647 Hz)"},
};

// GoogleTest finds this by argument type and prints the name for a failed case instead of a dump
// of the struct's bytes.
void PrintTo(const Damage& d, std::ostream* out) { *out << d.name; }

class HostileAssets : public ::testing::TestWithParam<Damage> {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("quarry-hostile-" + std::string(GetParam().name));
    // Removes what an interrupted earlier run may have left, so damage from that run cannot mix
    // with this one.
    fs::remove_all(root);
    fs::create_directories(root);
    assets = root / "Assets";
    const fs::path shipped = fs::path(QUARRY_SOURCE_DIR) / "Assets";
    fs::create_directories(assets);
    // Only these three parts are copied; the shipped folder itself is never the one that gets
    // damaged.
    for (const char* part : {"blocks.json", "Textures", "Sounds"})
      fs::copy(shipped / part, assets / part, fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root, assets;
};

TEST_P(HostileAssets, OneLineNamesTheFileAndTheFaultAndNothingCrashes) {
  const Damage& d = GetParam();
  d.apply(assets);
  // Kept beside the assets folder, not in it: NoDataFolder deletes that whole folder, and the
  // shell must still be able to create this file.
  const fs::path err = root / "stderr.txt";
  const std::string command = std::string("QUARRY_LOG_QUIET=0 SDL_AUDIODRIVER=dummy '") + QUARRY_EXE +
                              "' --headless --frames 3 --assets '" + assets.string() + "' 2> '" +
                              err.string() + "'";
  const int status = std::system(command.c_str());
  // The exit code has a meaning only if the process ended normally, so this check comes first. A
  // shell may also report a signal as a code above 128, which the comparison with 0 or 3 catches.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  const std::string log = Read(err);
  EXPECT_EQ(WEXITSTATUS(status), d.exitCode) << log;
  // Exactly one error line, with the fault in it.
  std::vector<std::string> errors;
  std::istringstream lines(log);
  // A plain start has no remote settings: the ad service's own error line is not the fault.
  for (std::string line; std::getline(lines, line);)
    if ((line.find("[error]") != std::string::npos || line.find("blocks.json") != std::string::npos) &&
        line.find("Could not resolve all remote service dependencies") == std::string::npos)
      errors.push_back(line);
  // Must stop the test here on a mismatch, as the next lines read errors[0].
  ASSERT_EQ(errors.size(), 1u) << log;
  EXPECT_NE(errors[0].find(d.line), std::string::npos) << errors[0];
  // The full path of the copy shows that the game read the damaged folder and not some other one.
  EXPECT_NE(errors[0].find(assets.string()), std::string::npos) << errors[0];
}

INSTANTIATE_TEST_SUITE_P(Damages, HostileAssets, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
