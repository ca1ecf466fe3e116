// Network reachability from fake routing tables and interface trees, and the
// overrides (code, environment) that tests and scenarios use.
#include "Engine/Core/Log.h"
#include "Engine/Services/Reachability.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Engine;
namespace fs = std::filesystem;

namespace {

constexpr auto kNone = NetworkReachability::NotReachable;
constexpr auto kLan = NetworkReachability::ReachableViaLocalAreaNetwork;
constexpr auto kCarrier = NetworkReachability::ReachableViaCarrierDataNetwork;

// Routes puts this line ahead of the IPv4 entries; the IPv6 table gets no header.
const char* kV4Header =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

// An IPv4 table line: default (destination and mask 0) or a local subnet.
std::string V4(const std::string& iface, bool isDefault, const char* flags = "0003") {
  // Addresses and masks are hex with the bytes in reverse order, so the mask 00FFFFFF covers the
  // first three bytes of an address. The lowest flag bit marks a route as up: the default 0003 has
  // it and the 0002 of one case does not.
  return iface + (isDefault ? "\t00000000\t0102A8C0\t" : "\t0002A8C0\t00000000\t") + flags +
         "\t0\t0\t100\t" + (isDefault ? "00000000" : "00FFFFFF") + "\t0\t0\t0\n";
}
// An IPv6 table line for the default route.
std::string V6Default(const std::string& iface, const char* flags) {
  // Here the interface name comes last with the flags just before it, whereas an IPv4 line begins
  // with the name.
  return "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
         "fe800000000000000000000000000001 00000400 00000001 00000000 " +
         std::string(flags) + " " + iface + "\n";
}

struct Interface {
  std::string name;
  const char* operstate;  // null: no such file
  // Null leaves the file out, so nothing but the name and the state describes the interface.
  const char* uevent = nullptr;
};

// A private folder laid out as the two routing tables and the interface tree. It is deleted with
// the object, so the paths from sources() lead nowhere once the tree has gone.
class FakeTree {
 public:
  // The process id keeps test programs running at the same time out of each other's folders.
  explicit FakeTree(const std::string& name)
      : root_(fs::temp_directory_path() / ("quarry-net-" + name + "-" + std::to_string(::getpid()))) {
    // Clears what an interrupted run may have left, since an old route file would change the
    // result.
    fs::remove_all(root_);
    fs::create_directories(root_ / "sys");
  }
  ~FakeTree() { fs::remove_all(root_); }

  // Empty text writes no file at all rather than an empty one, so a tree without a call to Routes
  // has both tables missing.
  void Routes(const std::string& v4, const std::string& v6) {
    if (!v4.empty()) Write(root_ / "route", std::string(kV4Header) + v4);
    if (!v6.empty()) Write(root_ / "ipv6_route", v6);
  }
  // Adding a name a second time overwrites its state file, which is how a test takes a link down
  // midway. A uevent file written earlier stays if the second call gives none.
  void Add(const Interface& i) {
    const fs::path dir = root_ / "sys" / i.name;
    fs::create_directories(dir);
    if (i.operstate != nullptr) Write(dir / "operstate", std::string(i.operstate) + "\n");
    if (i.uevent != nullptr) Write(dir / "uevent", i.uevent);
    // Only loopback gets a type file, holding the device type Linux uses for it.
    if (i.name == "lo") Write(dir / "type", "772\n");
  }
  ReachabilitySources sources() const {
    return {(root_ / "route").string(), (root_ / "ipv6_route").string(), (root_ / "sys").string()};
  }

 private:
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // anything reads it.
  static void Write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
  fs::path root_;
};

// Reachability keeps its override, sources and interval in static state shared by the whole
// process, so each test starts from a known setting and puts things back.
struct ReachabilityTest : ::testing::Test {
  void SetUp() override {
    ::unsetenv("QUARRY_NETWORK");
    Reachability::ClearOverride();
    // With an interval of zero a change to the tree or the environment shows at the next call to
    // Current.
    Reachability::SetRefreshSeconds(0);
  }
  void TearDown() override {
    ::unsetenv("QUARRY_NETWORK");
    Reachability::ClearOverride();
    // The test's own tree is destroyed before TearDown runs, so its paths must not stay behind as
    // the sources.
    Reachability::SetSources({});
    Reachability::SetRefreshSeconds(1);
  }
};

}  // namespace

// A default route counts only if it is marked up and its link is not down or dormant; among those
// that count, a local network beats mobile data. With routes on wwan0 and wlan0 the answer is
// local while wlan0 is up, and carrier once it is down.
TEST_F(ReachabilityTest, ReportFollowsDefaultRoutesAndInterfaceKinds) {
  struct Case {
    const char* name;
    std::string v4, v6;
    std::vector<Interface> interfaces;
    NetworkReachability expected;
  };
  // The state "unknown" does not mean down: ppp0 has it too and still counts as connected.
  const Interface lo{"lo", "unknown"};
  const Case cases[] = {
      {"loopback only", V4("lo", false), "", {lo}, kNone},
      {"wired default route", V4("eth0", true), "", {lo, {"eth0", "up"}}, kLan},
      {"wireless default route", V4("wlp2s0", true), "", {lo, {"wlp2s0", "up", "DEVTYPE=wlan\n"}},
       kLan},
      {"default route on a link that is down", V4("eth0", true), "", {lo, {"eth0", "down"}}, kNone},
      {"wireless still associating", V4("wlan0", true), "", {lo, {"wlan0", "dormant"}}, kNone},
      {"only a local subnet, no default", V4("eth0", false), "", {lo, {"eth0", "up"}}, kNone},
      {"default route not marked up", V4("eth0", true, "0002"), "", {lo, {"eth0", "up"}}, kNone},
      {"mobile modem", V4("wwan0", true), "", {lo, {"wwan0", "up"}}, kCarrier},
      {"point-to-point data link", V4("ppp0", true), "", {lo, {"ppp0", "unknown"}}, kCarrier},
      {"phone radio interface", V4("rmnet_data0", true), "", {{"rmnet_data0", "up"}}, kCarrier},
      {"modem known by its device type", V4("mbim0", true), "",
       {{"mbim0", "up", "DEVTYPE=wwan\nINTERFACE=mbim0\n"}}, kCarrier},
      {"local network wins over mobile data", V4("wwan0", true) + V4("wlan0", true), "",
       {{"wwan0", "up"}, {"wlan0", "up"}}, kLan},
      {"mobile data while the local link is down", V4("wwan0", true) + V4("wlan0", true), "",
       {{"wwan0", "up"}, {"wlan0", "down"}}, kCarrier},
      {"no state file: the route speaks for itself", V4("eth0", true), "", {}, kLan},
      {"IPv6 default route only", V4("eth0", false), V6Default("eth0", "00000003"),
       {lo, {"eth0", "up"}}, kLan},
      {"IPv6 reject route on loopback", "", V6Default("lo", "00200200"), {lo}, kNone},
  };
  for (const Case& c : cases) {
    // Each turn reuses the same folder name; the tree's destructor empties it before the next
    // case.
    FakeTree tree("table");
    tree.Routes(c.v4, c.v6);
    for (const Interface& i : c.interfaces) tree.Add(i);
    EXPECT_EQ(Reachability::Read(tree.sources()), c.expected) << c.name;
  }
}

TEST_F(ReachabilityTest, MissingRoutingTablesMeanNoNetworkWithOneLogLine) {
  FakeTree tree("missing");
  // The folder exists but holds no route file.
  Reachability::SetSources(tree.sources());
  LogCapture log;
  EXPECT_EQ(Reachability::Current(), kNone);
  // The interval is zero, yet the second call must add no line.
  EXPECT_EQ(Reachability::Current(), kNone);
  EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(ReachabilityTest, OverridesComeBeforeTheSystemAndTheCodeOneBeforeTheEnvironment) {
  FakeTree tree("override");
  tree.Routes(V4("eth0", true), "");
  tree.Add({"eth0", "up"});
  Reachability::SetSources(tree.sources());
  EXPECT_EQ(Reachability::Current(), kLan);

  ::setenv("QUARRY_NETWORK", "carrier", 1);
  EXPECT_EQ(Reachability::Current(), kCarrier);
  // Set while the environment still says carrier, so the answer shows which of the two wins.
  Reachability::SetOverride(kNone);
  EXPECT_EQ(Reachability::Current(), kNone);
  EXPECT_EQ(Reachability::Override(), kNone);
  Reachability::ClearOverride();
  EXPECT_EQ(Reachability::Current(), kCarrier);

  // An unusable value is reported once and the system's report holds.
  LogCapture log;
  ::setenv("QUARRY_NETWORK", "wifi", 1);
  EXPECT_EQ(Reachability::Current(), kLan);
  EXPECT_EQ(Reachability::Current(), kLan);
  EXPECT_EQ(log.Lines().size(), 1u);
  // Put right and then set wrong again, it is reported again.
  ::setenv("QUARRY_NETWORK", "lan", 1);
  EXPECT_EQ(Reachability::Current(), kLan);
  ::setenv("QUARRY_NETWORK", "wifi", 1);
  EXPECT_EQ(Reachability::Current(), kLan);
  // One line for each time the value turned bad; the good "lan" in between is what allows the
  // second.
  EXPECT_EQ(log.Lines().size(), 2u);

  for (auto v : {kNone, kLan, kCarrier}) EXPECT_EQ(Reachability::Parse(Reachability::Name(v)), v);
  EXPECT_EQ(Reachability::Parse("offline"), std::nullopt);
  // Two lines were there before, and the round trips through Name and Parse add none, so the third
  // comes from "offline".
  EXPECT_EQ(log.Lines().size(), 3u);
}

TEST_F(ReachabilityTest, TheReportIsReadAgainOncePerRefreshInterval) {
  FakeTree tree("refresh");
  tree.Routes(V4("eth0", true), "");
  tree.Add({"eth0", "up"});
  Reachability::SetSources(tree.sources());
  // An hour is far longer than the test runs, so the report cannot grow old by itself between the
  // two reads.
  Reachability::SetRefreshSeconds(3600);
  EXPECT_EQ(Reachability::Current(), kLan);
  tree.Add({"eth0", "down"});  // the cable comes out
  EXPECT_EQ(Reachability::Current(), kLan);  // remembered
  // Shortening the interval also ends the life of the report already remembered.
  Reachability::SetRefreshSeconds(0);
  EXPECT_EQ(Reachability::Current(), kNone);
}
