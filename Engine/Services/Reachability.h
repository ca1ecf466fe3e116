// Network reachability: the operating system's report of an available route to
// the outside (no request is sent), with an override for tests and scenarios.
// On Linux it reads the routing tables and the interfaces' states.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Engine {

enum class NetworkReachability {
  NotReachable,
  ReachableViaCarrierDataNetwork,
  ReachableViaLocalAreaNetwork,
};

// Where the network state is read; tests point these into a fake tree.
struct ReachabilitySources {
  std::string ipv4Routes = "/proc/net/route";
  std::string ipv6Routes = "/proc/net/ipv6_route";
  std::string interfaces = "/sys/class/net";
};

namespace Reachability {

// The report read now from `sources`: a default route on an interface that is
// up, other than loopback. A mobile-data interface (wwan*, ppp*, rmnet*,
// ccmni*, or a wwan device type) makes a carrier route; any other interface a
// local-area one, which wins when both exist.
NetworkReachability Read(const ReachabilitySources& sources);

// What the game asks every frame: the override when one is set (SetOverride,
// else the QUARRY_NETWORK variable: none, lan or carrier), else the system's
// report, read again at most once per refresh interval of real time.
NetworkReachability Current();

void SetOverride(NetworkReachability value);
void ClearOverride();
// The override SetOverride holds (the environment variable aside).
std::optional<NetworkReachability> Override();

// The sources Current reads (the system's by default); setting them drops the
// remembered report.
void SetSources(ReachabilitySources sources);
// Seconds between two reads of the system's state (0: every call; default 1).
void SetRefreshSeconds(double seconds);

// "none", "lan", "carrier"; an unknown name logs one line and gives nothing.
std::optional<NetworkReachability> Parse(std::string_view name);
const char* Name(NetworkReachability value);

}  // namespace Reachability
}  // namespace Engine
