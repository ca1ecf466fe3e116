// Reachability from Linux's routing tables (/proc/net/route, /proc/net/ipv6_route)
// and interface states (/sys/class/net/<name>/operstate, uevent), with the
// override and a short-lived memory of the last report.
#include "Engine/Services/Reachability.h"

#include "Engine/Core/Log.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

namespace Engine::Reachability {

namespace {

// Works out whether a default route leads outside, and over what kind of interface. Current
// answers from the override, then the environment variable, then a remembered report that Read
// renews once it is too old. Read gathers interface names from both route tables into one set,
// drops loopback and downed interfaces, and sorts the rest into mobile data or local network. The
// shared state sits behind one mutex, which Current and the setters hold while they use it.
constexpr unsigned long kRouteUp = 0x0001;      // RTF_UP
constexpr unsigned long kRouteReject = 0x0200;  // RTF_REJECT

using Clock = std::chrono::steady_clock;

struct State {
  std::mutex mutex;
  std::optional<NetworkReachability> override;
  ReachabilitySources sources;
  double refreshSeconds = 1.0;
  std::optional<NetworkReachability> remembered;
  // Has meaning only while remembered is set. The clock is steady, so a change of the wall clock
  // can't stretch or cut the refresh interval.
  Clock::time_point readAt{};
  std::string badEnvironment;  // the unusable QUARRY_NETWORK value in force, reported once
  bool reportedUnreadable = false;
};

State& Get() {
  static State s;
  return s;
}

// An existing but empty file gives true with empty text, which lets Read tell a table without
// routes from a missing one.
bool ReadText(const std::string& path, std::string& out) {
  std::ifstream f(path);
  if (!f) return false;
  std::ostringstream ss;
  ss << f.rdbuf();
  out = ss.str();
  return true;
}

// A missing file gives an empty line, so a comparison with an expected value simply fails.
std::string FirstLine(const std::string& path) {
  std::ifstream f(path);
  std::string line;
  if (f) std::getline(f, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

// An empty field is not taken for zero: "00000000" passes, "" and "0000A8C0" don't.
bool AllZero(std::string_view hex) { return !hex.empty() && hex.find_first_not_of('0') == std::string_view::npos; }

// Text without hex digits gives 0, which lacks the up bit, so such a route is left out.
unsigned long Hex(const std::string& s) { return std::strtoul(s.c_str(), nullptr, 16); }

// Interfaces with a usable default route, from the IPv4 table:
// Iface Destination Gateway Flags RefCnt Use Metric Mask ...
void DefaultRoutesV4(const std::string& text, std::set<std::string>& out) {
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string iface, dest, gateway, flags, refcnt, use, metric, mask;
    if (!(f >> iface >> dest >> gateway >> flags >> refcnt >> use >> metric >> mask)) continue;
    if (AllZero(dest) && AllZero(mask) && (Hex(flags) & kRouteUp) != 0 &&
        (Hex(flags) & kRouteReject) == 0)
      out.insert(iface);
  }
}

// The same from the IPv6 table (no header):
// dest dest_len src src_len next_hop metric refcnt use flags iface
void DefaultRoutesV6(const std::string& text, std::set<std::string>& out) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string dest, destLen, src, srcLen, hop, metric, refcnt, use, flags, iface;
    if (!(f >> dest >> destLen >> src >> srcLen >> hop >> metric >> refcnt >> use >> flags >> iface))
      continue;
    // The prefix length does the mask's work here: "00" is a default route, "80" a single host.
    if (AllZero(dest) && AllZero(destLen) && (Hex(flags) & kRouteUp) != 0 &&
        (Hex(flags) & kRouteReject) == 0)
      out.insert(iface);
  }
}

// substr clamps its length, so a text shorter than the prefix compares unequal instead of reading
// past its end.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool IsLoopback(const ReachabilitySources& src, const std::string& iface) {
  // ARPHRD_LOOPBACK is 772.
  return iface == "lo" || FirstLine(src.interfaces + "/" + iface + "/type") == "772";
}

// Up, or "unknown" (point-to-point links report that); no state file at all
// leaves the route to speak for itself.
bool IsUp(const ReachabilitySources& src, const std::string& iface) {
  std::string text;
  if (!ReadText(src.interfaces + "/" + iface + "/operstate", text)) return true;
  // Cuts the line end off before comparing: "up\n" becomes "up". An empty file gives an empty
  // state, which counts as down, unlike a missing file.
  const std::string state = text.substr(0, text.find_first_of("\r\n "));
  return state == "up" || state == "unknown";
}

bool IsMobileData(const ReachabilitySources& src, const std::string& iface) {
  // The name is tried first, so uevent is read only for interfaces that no prefix matches.
  for (std::string_view p : {"wwan", "ppp", "rmnet", "ccmni"})
    if (StartsWith(iface, p)) return true;
  std::string uevent;
  return ReadText(src.interfaces + "/" + iface + "/uevent", uevent) &&
         uevent.find("DEVTYPE=wwan") != std::string::npos;
}

// Expects the caller to hold the state's mutex, since it changes badEnvironment. An unset, empty
// or unusable variable gives nothing, and Current goes on to the system's report.
std::optional<NetworkReachability> FromEnvironment(State& s) {
  const char* v = std::getenv("QUARRY_NETWORK");
  const std::string_view value = v == nullptr ? "" : v;
  std::optional<NetworkReachability> named;
  if (value == "none") named = NetworkReachability::NotReachable;
  if (value == "lan") named = NetworkReachability::ReachableViaLocalAreaNetwork;
  if (value == "carrier") named = NetworkReachability::ReachableViaCarrierDataNetwork;
  if (value.empty() || named) {
    s.badEnvironment.clear();  // a later unusable value is news again
    return named;
  }
  // Current may run every frame, so the same bad value is logged only when it first appears.
  if (s.badEnvironment != value) {
    s.badEnvironment = v;
    Log::Warning("[net] QUARRY_NETWORK='{}' is not none, lan or carrier; the system's report is used", v);
  }
  return std::nullopt;
}

}  // namespace

NetworkReachability Read(const ReachabilitySources& sources) {
  std::string v4, v6;
  const bool haveV4 = ReadText(sources.ipv4Routes, v4);
  const bool haveV6 = ReadText(sources.ipv6Routes, v6);
  if (!haveV4 && !haveV6) {
    State& s = Get();
    // Keeps repeated reads from filling the log. The flag stays set, even after a later good read,
    // until SetSources clears it.
    if (!s.reportedUnreadable)
      Log::Warning("[net] no routing table at '{}' or '{}'; reporting no network", sources.ipv4Routes,
                   sources.ipv6Routes);
    s.reportedUnreadable = true;
    return NetworkReachability::NotReachable;
  }
  std::set<std::string> routed;
  if (haveV4) DefaultRoutesV4(v4, routed);
  if (haveV6) DefaultRoutesV6(v6, routed);
  bool carrier = false;
  for (const std::string& iface : routed) {
    if (IsLoopback(sources, iface) || !IsUp(sources, iface)) continue;
    if (!IsMobileData(sources, iface)) return NetworkReachability::ReachableViaLocalAreaNetwork;
    // Noted rather than returned, because a later interface may be a local one. With ppp0 and
    // wlan0 both up, ppp0 sets this and wlan0 then returns the local-area result.
    carrier = true;
  }
  return carrier ? NetworkReachability::ReachableViaCarrierDataNetwork
                 : NetworkReachability::NotReachable;
}

NetworkReachability Current() {
  State& s = Get();
  std::lock_guard lock(s.mutex);
  if (s.override) return *s.override;
  if (auto env = FromEnvironment(s)) return *env;
  const Clock::time_point now = Clock::now();
  // With a refresh of 1.0, a report read at 10.0 s is reused at 10.4 s and renewed at 11.0 s.
  const bool stale = !s.remembered || s.refreshSeconds <= 0.0 ||
                     std::chrono::duration<double>(now - s.readAt).count() >= s.refreshSeconds;
  if (stale) {
    s.remembered = Read(s.sources);
    s.readAt = now;
  }
  return *s.remembered;
}

void SetOverride(NetworkReachability value) {
  State& s = Get();
  std::lock_guard lock(s.mutex);
  s.override = value;
}

void ClearOverride() {
  State& s = Get();
  std::lock_guard lock(s.mutex);
  s.override.reset();
}

std::optional<NetworkReachability> Override() {
  State& s = Get();
  std::lock_guard lock(s.mutex);
  return s.override;
}

void SetSources(ReachabilitySources sources) {
  State& s = Get();
  std::lock_guard lock(s.mutex);
  s.sources = std::move(sources);
  // Without this, Current could go on answering from the old sources until the interval ran out.
  s.remembered.reset();
  s.reportedUnreadable = false;
}

void SetRefreshSeconds(double seconds) {
  State& s = Get();
  std::lock_guard lock(s.mutex);
  // Negative values and NaN fail the comparison and become 0, which Current treats as always
  // stale.
  s.refreshSeconds = seconds > 0.0 ? seconds : 0.0;
}

std::optional<NetworkReachability> Parse(std::string_view name) {
  if (name == "none") return NetworkReachability::NotReachable;
  if (name == "lan") return NetworkReachability::ReachableViaLocalAreaNetwork;
  if (name == "carrier") return NetworkReachability::ReachableViaCarrierDataNetwork;
  Log::Warning("[net] unknown network state '{}' (none, lan or carrier)", name);
  return std::nullopt;
}

// Gives the same words Parse accepts, so a name can be turned back into its value.
const char* Name(NetworkReachability value) {
  switch (value) {
    case NetworkReachability::NotReachable: return "none";
    case NetworkReachability::ReachableViaLocalAreaNetwork: return "lan";
    case NetworkReachability::ReachableViaCarrierDataNetwork: return "carrier";
  }
  return "none";
}

}  // namespace Engine::Reachability
