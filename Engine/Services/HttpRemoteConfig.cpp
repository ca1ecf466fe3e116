// Fetching, activating and reading remote values; the address and Retry-After
// readers the fetcher uses.
#include "Engine/Services/HttpRemoteConfig.h"

#include <httplib.h>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <sstream>

namespace Engine {

// Fetches configuration values from HTTP or a file on worker threads and serves them by key. The
// constructor parses the address once; FetchAsync answers from cache, refuses while throttled, or
// starts RunFetch, which stores the result in fetched_. Readers see only active_, so new values
// stay hidden until ActivateAsync copies them over. One mutex guards the fetch state, the values,
// the worker list and the client pointer, and it is not held while a source is being read. The
// destructor stops the request in flight and joins the workers.
const char* Name(DependencyStatus s) {
  switch (s) {
    case DependencyStatus::Available: return "Available";
    case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
    case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
  }
  return "UnavailableOther";
}

const char* Name(LastFetchStatus s) {
  switch (s) {
    case LastFetchStatus::Success: return "Success";
    case LastFetchStatus::Failure: return "Failure";
    case LastFetchStatus::Pending: return "Pending";
  }
  return "?";
}

const char* Name(FetchFailureReason r) {
  switch (r) {
    case FetchFailureReason::None: return "None";
    case FetchFailureReason::Invalid: return "Invalid";
    case FetchFailureReason::Throttled: return "Throttled";
    case FetchFailureReason::Error: return "Error";
  }
  return "?";
}

// ---------------------------------------------------------------- addresses

namespace {

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

RemoteAddressParse Invalid(std::string reason) {
  RemoteAddressParse p;
  p.status = DependencyStatus::UnavailableInvalid;
  p.reason = std::move(reason);
  return p;
}

bool HostChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

// "host", "host:port", "[v6]" or "[v6]:port"; an empty string when it is good.
std::string AuthorityProblem(std::string_view a) {
  if (a.empty()) return "it names no host";
  if (a.find('@') != std::string_view::npos) return "it carries a user name";
  std::string_view host = a, port;
  if (a.front() == '[') {
    const auto close = a.find(']');
    // A `close` of 1 is "[]", brackets with no host between them.
    if (close == std::string_view::npos || close == 1) return "its IPv6 host is not closed";
    host = a.substr(1, close - 1);
    const auto rest = a.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return "text follows its IPv6 host";
      port = rest.substr(1);
      if (port.empty()) return "its port is empty";
    }
    for (char c : host)
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return "its IPv6 host is malformed";
  } else {
    // The first colon splits host from port, so an IPv6 host without brackets fails: "fe80::1"
    // gives the port ":1", which is no number.
    const auto colon = a.find(':');
    if (colon != std::string_view::npos) {
      host = a.substr(0, colon);
      port = a.substr(colon + 1);
      if (port.empty()) return "its port is empty";
    }
    if (host.empty()) return "it names no host";
    if (!std::all_of(host.begin(), host.end(), HostChar)) return "its host name holds other characters";
  }
  if (!port.empty()) {
    int n = 0;
    auto [p, ec] = std::from_chars(port.data(), port.data() + port.size(), n);
    // from_chars stops at the first character it cannot use, so the end pointer is compared too;
    // otherwise "80x" would pass as 80.
    if (ec != std::errc() || p != port.data() + port.size() || n < 1 || n > 65535)
      return "its port is not a number from 1 to 65535";
  }
  return {};
}

}  // namespace

RemoteAddressParse ParseRemoteAddress(std::string_view text) {
  RemoteAddressParse p;
  // The default status, UnavailableMissing, stays here: having no address is kept apart from
  // having a bad one.
  if (text.empty()) {
    p.reason = "no address is configured";
    return p;
  }
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return Invalid("the address holds control characters");
  const bool https = StartsWithNoCase(text, "https://");
  if (https || StartsWithNoCase(text, "http://")) {
    const std::string_view rest = text.substr(https ? 8 : 7);
    // The authority ends at the first of these characters, or at the end of the text when none is
    // there.
    const auto end = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, end);
    if (auto problem = AuthorityProblem(authority); !problem.empty())
      return Invalid("the address is malformed: " + problem);
    p.address.kind = RemoteAddress::Kind::Http;
    p.address.origin = std::string(https ? "https://" : "http://") + std::string(authority);
    p.address.path = end == std::string_view::npos ? "/" : std::string(rest.substr(end));
    if (p.address.path.front() != '/') p.address.path.insert(0, "/");
  } else if (StartsWithNoCase(text, "file://")) {
    p.address.path = std::string(text.substr(7));
    if (p.address.path.empty()) return Invalid("the file address names no file");
  } else if (const auto scheme = text.find("://"); scheme != std::string_view::npos) {
    return Invalid("the address scheme '" + std::string(text.substr(0, scheme)) + "' is not http, https or file");
  } else {
    p.address.path = std::string(text);
  }
  p.status = DependencyStatus::Available;
  return p;
}

WallClock::time_point RetryAfterEnd(std::string_view header, WallClock::time_point now,
                                    std::chrono::seconds fallback) {
  // At most a day: a server's typo must not silence the game for ever.
  constexpr long long kLongest = 24 * 3600;
  long long seconds = 0;
  auto [p, ec] = std::from_chars(header.data(), header.data() + header.size(), seconds);
  // The whole header must be a number. "120" waits two minutes, "-5" ends the wait now and
  // "100000" is cut to 86400 seconds. Digits too large for a long long fall through to the date
  // reader and end at the fallback.
  if (!header.empty() && ec == std::errc() && p == header.data() + header.size())
    return now + std::chrono::seconds(std::clamp(seconds, 0LL, kLongest));
  std::tm tm{};
  std::istringstream in{std::string(header)};
  // Day and month names are matched in the classic locale, whatever the program's global locale
  // is.
  in.imbue(std::locale::classic());
  in >> std::get_time(&tm, "%a, %d %b %Y %H:%M:%S GMT");
  if (!header.empty() && !in.fail()) {
    // timegm takes the fields as UTC; mktime would shift the wait by the local time zone. A date
    // already past is clamped to `now`.
    const auto at = WallClock::from_time_t(timegm(&tm));
    return std::clamp(at, now, now + std::chrono::seconds(kLongest));
  }
  return now + fallback;
}

// ---------------------------------------------------------------- service

HttpRemoteConfig::HttpRemoteConfig(RemoteConfigSettings settings, MainThreadPost post)
    : settings_(std::move(settings)), post_(std::move(post)), address_(ParseRemoteAddress(settings_.address)) {}

HttpRemoteConfig::~HttpRemoteConfig() {
  // Set before the request is stopped, so that a fetch ended by the stop finds the flag in
  // RunFetch and completes as Cancelled, not as a failure.
  stopping_ = true;
  {
    std::lock_guard lock(mutex_);
    if (client_ != nullptr) client_->stop();
  }
  // A worker may start another while we wait (the check's continuation fetches).
  for (;;) {
    std::thread t;
    {
      std::lock_guard lock(mutex_);
      if (workers_.empty()) break;
      // The thread is moved out under the lock but joined outside it: a worker needs the same
      // mutex to finish, so joining while holding it would deadlock. The list is looked at again
      // after each join.
      t = std::move(workers_.back());
      workers_.pop_back();
    }
    if (t.joinable()) t.join();
  }
}

void HttpRemoteConfig::StartWorker(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  workers_.emplace_back(std::move(work));
}

void HttpRemoteConfig::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation) {
  if (stopping_) return;
  // Copied into the worker, so the lambda does not touch the service. The continuation runs on
  // that worker thread, not on the main thread.
  const DependencyStatus status = address_.status;
  StartWorker([continuation = std::move(continuation), status] {
    if (continuation) continuation(status);
  });
}

std::shared_ptr<RemoteApp> HttpRemoteConfig::DefaultApp() const {
  return std::make_shared<RemoteApp>(RemoteApp{settings_.address});
}

// The checks run in order: shutdown cancels, a fresh success completes from cache, a running
// throttle faults, and only then is the source asked. With an expiration of 3600, a success 10
// minutes old is reused; 0 skips the cache but not the throttle.
std::shared_ptr<ServiceTask> HttpRemoteConfig::FetchAsync(std::chrono::seconds cacheExpiration) {
  auto task = ServiceTask::Make();
  const auto now = WallClock::now();
  {
    std::lock_guard lock(mutex_);
    if (stopping_) {
      task->Complete(TaskOutcome::Cancelled);
      return task;
    }
    // A recent enough fetch answers from the cache (never with an expiration of 0).
    if (cacheExpiration.count() > 0 && fetched_ && info_.lastFetchStatus == LastFetchStatus::Success &&
        now - info_.fetchTime < cacheExpiration) {
      task->Complete(TaskOutcome::Completed);
      return task;
    }
    // While throttled, the source is not asked again.
    if (info_.lastFetchFailureReason == FetchFailureReason::Throttled && now < info_.throttledEndTime) {
      // The reason stays Throttled and the end time is untouched, so later calls are refused too
      // until that time has passed.
      info_.lastFetchStatus = LastFetchStatus::Failure;
      task->Complete(TaskOutcome::Faulted);
      return task;
    }
    // The state turns to Pending under the same lock that starts the worker, so the worker cannot
    // store its result first and have it overwritten here.
    info_.lastFetchStatus = LastFetchStatus::Pending;
    info_.lastFetchFailureReason = FetchFailureReason::None;
    info_.detail.clear();
    // Added directly because StartWorker locks mutex_, which is already held here and is not
    // recursive.
    workers_.emplace_back([this, task] { RunFetch(task); });
  }
  return task;
}

// Runs on a worker. The source is read without the lock, so Info and the getters do not wait for
// the network; the lock is taken only to store the outcome.
void HttpRemoteConfig::RunFetch(const std::shared_ptr<ServiceTask>& task) {
  Outcome out;
  if (address_.status != DependencyStatus::Available) {
    out.info.lastFetchStatus = LastFetchStatus::Failure;
    out.info.lastFetchFailureReason = FetchFailureReason::Error;
    out.info.detail = address_.reason;
  } else if (address_.address.kind == RemoteAddress::Kind::Http) {
    out = FetchHttp(address_.address);
  } else {
    out = FetchFile(address_.address);
  }
  if (stopping_) {
    task->Complete(TaskOutcome::Cancelled);  // the last fetch stays pending
    return;
  }
  const bool success = out.info.lastFetchStatus == LastFetchStatus::Success;
  {
    std::lock_guard lock(mutex_);
    // Assigning out.info replaces the whole record, so both times are saved first. A failed fetch
    // thus keeps the time of the last success, and only a new throttle answer moves the throttle's
    // end.
    const auto throttledEnd = info_.throttledEndTime;
    const auto lastSuccess = info_.fetchTime;
    info_ = out.info;
    if (out.info.lastFetchFailureReason != FetchFailureReason::Throttled) info_.throttledEndTime = throttledEnd;
    if (success) {
      info_.fetchTime = WallClock::now();
      // Replaced on success only; after a failure the values fetched earlier can still be
      // activated.
      fetched_ = std::move(out.values);
    } else {
      info_.fetchTime = lastSuccess;
    }
  }
  // Completed after the state is stored and the lock released, so whoever waits on the task finds
  // the matching Info and may call back into the service.
  task->Complete(success ? TaskOutcome::Completed : TaskOutcome::Faulted);
}


HttpRemoteConfig::Outcome HttpRemoteConfig::FromBody(std::string_view body) const {
  Outcome out;
  auto parsed = ParseRemoteConfig(body, settings_.schema);
  // A body that does not parse counts as Invalid, apart from Error, which marks a source that gave
  // no usable answer.
  if (!parsed.values) {
    out.info.lastFetchStatus = LastFetchStatus::Failure;
    out.info.lastFetchFailureReason = FetchFailureReason::Invalid;
    out.info.detail = parsed.reason;
    return out;
  }
  out.info.lastFetchStatus = LastFetchStatus::Success;
  out.values = std::move(parsed.values);
  return out;
}

HttpRemoteConfig::Outcome HttpRemoteConfig::FetchHttp(const RemoteAddress& a) {
  Outcome out;
  // Failure with Error is the starting point; the paths below change it only where they know more.
  out.info.lastFetchStatus = LastFetchStatus::Failure;
  out.info.lastFetchFailureReason = FetchFailureReason::Error;

  httplib::Client client(a.origin);
  const auto us = [](std::chrono::milliseconds ms) { return std::chrono::duration_cast<std::chrono::microseconds>(ms); };
  client.set_connection_timeout(us(settings_.connectTimeout));
  client.set_read_timeout(us(settings_.readTimeout));
  client.set_write_timeout(us(settings_.readTimeout));
  {
    std::lock_guard lock(mutex_);
    // Published so that the destructor can stop this request from another thread.
    client_ = &client;
  }
  std::string body;
  bool tooLarge = false;
  auto result = client.Get(a.path, [&](const char* data, std::size_t n) {
    // Checked before appending, so `body` never grows past the limit; a body of exactly the limit
    // is accepted.
    if (body.size() + n > kMaxRemoteConfigBody) {
      tooLarge = true;
      return false;
    }
    body.append(data, n);
    return true;
  });
  {
    std::lock_guard lock(mutex_);
    // Must be cleared before `client`, a local, goes out of scope, or the destructor could call
    // stop on a dead object.
    client_ = nullptr;
  }
  // Returning false from the receiver also makes the result an error, so this test comes first;
  // otherwise an oversized body would be reported as no answer.
  if (tooLarge) {
    out.info.lastFetchFailureReason = FetchFailureReason::Invalid;
    out.info.detail = fmt::format("{} sent more than {} bytes", a.origin, kMaxRemoteConfigBody);
    return out;
  }
  if (!result) {
    out.info.detail = fmt::format("no answer from {} ({})", a.origin, httplib::to_string(result.error()));
    return out;
  }
  const int status = result->status;
  // Only 200 carries values; another success code such as 204 ends as an Error.
  if (status == 200) return FromBody(body);
  if (status == 429) {
    out.info.lastFetchFailureReason = FetchFailureReason::Throttled;
    // A missing header reads as an empty string, which gives the default wait of 60 seconds.
    out.info.throttledEndTime = RetryAfterEnd(result->get_header_value("Retry-After"), WallClock::now());
    out.info.detail = fmt::format("{} asked to wait (HTTP 429)", a.origin);
    return out;
  }
  out.info.detail = fmt::format("{} answered HTTP {}", a.origin, status);
  return out;
}

HttpRemoteConfig::Outcome HttpRemoteConfig::FetchFile(const RemoteAddress& a) const {
  Outcome out;
  std::ifstream in(a.path, std::ios::binary);
  if (!in) {
    out.info.lastFetchStatus = LastFetchStatus::Failure;
    out.info.lastFetchFailureReason = FetchFailureReason::Error;
    out.info.detail = a.path + " cannot be read";
    return out;
  }
  // One byte more than the limit is asked for, so a file that is too large yields a body longer
  // than the limit instead of one cut off to fit it. gcount then trims the buffer to what was
  // read.
  std::string body(kMaxRemoteConfigBody + 1, '\0');
  in.read(body.data(), static_cast<std::streamsize>(body.size()));
  body.resize(static_cast<std::size_t>(in.gcount()));
  return FromBody(body);
}

FetchInfo HttpRemoteConfig::Info() const {
  std::lock_guard lock(mutex_);
  return info_;
}

std::shared_ptr<ServiceTask> HttpRemoteConfig::ActivateAsync() {
  std::lock_guard lock(mutex_);
  // A copy, so fetched_ stays in place for the cache check in FetchAsync. Before the first
  // successful fetch the active values stay as they are; the task completes either way.
  if (fetched_) active_ = *fetched_;
  return ServiceTask::Done(TaskOutcome::Completed);
}

std::optional<double> HttpRemoteConfig::GetDouble(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = active_.find(key);
  if (it == active_.end()) return std::nullopt;
  // The stored type must match: a bool asked for as a double gives nullopt, just like an unknown
  // key.
  if (const double* d = std::get_if<double>(&it->second)) return *d;
  return std::nullopt;
}

std::optional<bool> HttpRemoteConfig::GetBool(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = active_.find(key);
  if (it == active_.end()) return std::nullopt;
  if (const bool* b = std::get_if<bool>(&it->second)) return *b;
  return std::nullopt;
}

std::shared_ptr<ServiceTask> HttpRemoteConfig::ContinueWithOnMainThread(
    const std::shared_ptr<ServiceTask>& task, std::function<void(TaskOutcome)> then) {
  return task->ContinueWithOnMainThread(post_, std::move(then));
}

}  // namespace Engine
