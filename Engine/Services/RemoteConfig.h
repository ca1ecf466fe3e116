// Remote configuration: a few named values fetched once from outside the game
// (an HTTP address or a local file), activated on request and read by key.
// The interface is what the game's ad facade needs; HttpRemoteConfig is the
// working implementation, and tests may put a fake behind it.
#pragma once

#include "Engine/Services/ServiceTask.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Engine {

// Whether the service can work at all: an address is configured and well formed.
enum class DependencyStatus { Available, UnavailableMissing, UnavailableInvalid };
const char* Name(DependencyStatus status);

enum class LastFetchStatus { Success, Failure, Pending };
enum class FetchFailureReason { None, Invalid, Throttled, Error };
const char* Name(LastFetchStatus status);
const char* Name(FetchFailureReason reason);

using WallClock = std::chrono::system_clock;

struct FetchInfo {
  LastFetchStatus lastFetchStatus = LastFetchStatus::Pending;
  FetchFailureReason lastFetchFailureReason = FetchFailureReason::None;
  // Set with the Throttled reason: no fetch reaches the source before it.
  WallClock::time_point throttledEndTime{};
  // When the last successful fetch finished.
  WallClock::time_point fetchTime{};
  // A line saying what went wrong, for the log (empty on success).
  std::string detail;
};

// The default application of the remote services: what a successful dependency
// check hands out.
struct RemoteApp {
  std::string address;
};

class RemoteConfig {
 public:
  virtual ~RemoteConfig() = default;

  // Checks the configuration off the main thread; `continuation` runs on a
  // worker thread with the status.
  virtual void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation) = 0;
  virtual std::shared_ptr<RemoteApp> DefaultApp() const = 0;
  // Fetches the values (off the main thread). A cache expiration of 0 always
  // asks the source; a larger one reuses a successful fetch that young.
  virtual std::shared_ptr<ServiceTask> FetchAsync(std::chrono::seconds cacheExpiration) = 0;
  virtual FetchInfo Info() const = 0;
  // Makes the last fetched values the ones read by key.
  virtual std::shared_ptr<ServiceTask> ActivateAsync() = 0;
  // The active value of a key, or none when the active values lack it (or hold
  // another type).
  virtual std::optional<double> GetDouble(const std::string& key) const = 0;
  virtual std::optional<bool> GetBool(const std::string& key) const = 0;
  // Runs `then` on the main thread once `task` is done.
  virtual std::shared_ptr<ServiceTask> ContinueWithOnMainThread(
      const std::shared_ptr<ServiceTask>& task, std::function<void(TaskOutcome)> then) = 0;
};

}  // namespace Engine
