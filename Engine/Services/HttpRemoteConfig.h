// Remote configuration from an HTTP(S) address or a local file (a path or a
// file:// address). Fetches run on a worker thread with connect and read
// time-outs, so a slow or dead source never holds up a frame; their results
// come back to the main thread through the poster the service is given.
#pragma once

#include "Engine/Services/RemoteConfig.h"
#include "Engine/Services/RemoteConfigBody.h"

#include <atomic>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace httplib {
class Client;
}

namespace Engine {

struct RemoteAddress {
  enum class Kind { Http, File };
  Kind kind = Kind::File;
  std::string origin;  // scheme, host and port of an HTTP address
  std::string path;    // the request path, or the file's path
};

struct RemoteAddressParse {
  DependencyStatus status = DependencyStatus::UnavailableMissing;
  RemoteAddress address;  // meaningful when Available
  std::string reason;     // why it is not available
};

// "http://host[:port][/path]", "https://...", "file:///path" or a plain path.
// Empty: UnavailableMissing; another scheme, no host or a bad port: UnavailableInvalid.
RemoteAddressParse ParseRemoteAddress(std::string_view text);

// A Retry-After header (seconds, or an HTTP date) as the end of the wait;
// `fallback` seconds from `now` when it is missing or unreadable.
WallClock::time_point RetryAfterEnd(std::string_view header, WallClock::time_point now,
                                    std::chrono::seconds fallback = std::chrono::seconds(60));

struct RemoteConfigSettings {
  std::string address;  // empty: no remote configuration
  std::chrono::milliseconds connectTimeout{3000};
  std::chrono::milliseconds readTimeout{3000};
  RemoteConfigSchema schema;
};

class HttpRemoteConfig : public RemoteConfig {
 public:
  HttpRemoteConfig(RemoteConfigSettings settings, MainThreadPost post);
  // Cancels a fetch in flight and waits for the workers.
  ~HttpRemoteConfig() override;

  void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation) override;
  std::shared_ptr<RemoteApp> DefaultApp() const override;
  std::shared_ptr<ServiceTask> FetchAsync(std::chrono::seconds cacheExpiration) override;
  FetchInfo Info() const override;
  std::shared_ptr<ServiceTask> ActivateAsync() override;
  std::optional<double> GetDouble(const std::string& key) const override;
  std::optional<bool> GetBool(const std::string& key) const override;
  std::shared_ptr<ServiceTask> ContinueWithOnMainThread(const std::shared_ptr<ServiceTask>& task,
                                                        std::function<void(TaskOutcome)> then) override;

 private:
  struct Outcome {
    FetchInfo info;
    std::optional<RemoteValues> values;
  };
  void StartWorker(std::function<void()> work);
  void RunFetch(const std::shared_ptr<ServiceTask>& task);
  Outcome FetchHttp(const RemoteAddress& a);
  Outcome FetchFile(const RemoteAddress& a) const;
  Outcome FromBody(std::string_view body) const;

  const RemoteConfigSettings settings_;
  const MainThreadPost post_;
  const RemoteAddressParse address_;

  mutable std::mutex mutex_;  // guards everything below
  FetchInfo info_;
  std::optional<RemoteValues> fetched_;
  RemoteValues active_;
  bool fetching_ = false;
  httplib::Client* client_ = nullptr;  // the request in flight, for cancelling
  std::vector<std::thread> workers_;
  std::atomic<bool> stopping_{false};
};

}  // namespace Engine
