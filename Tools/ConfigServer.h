// A tiny HTTP server for trying the game's remote configuration: it serves one
// JSON file at every path, or answers the ways a real service fails (429 with
// Retry-After, 500, slowly, or with a body cut short). Tests start it in-process
// on 127.0.0.1 on a free port; the configserver tool runs it from a shell.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace httplib {
class Server;
}

namespace Quarrystead::Tools {

enum class ConfigServerMode { Serve, Throttle, ServerError, Slow, Broken };
// "serve", "429", "500", "slow", "broken".
std::optional<ConfigServerMode> ParseConfigServerMode(std::string_view name);

struct ConfigServerOptions {
  std::string file;                 // read again for every request
  ConfigServerMode mode = ConfigServerMode::Serve;
  int retryAfterSeconds = 30;       // the Retry-After of a 429
  double slowSeconds = 10.0;        // how long a slow answer waits
};

class ConfigServer {
 public:
  explicit ConfigServer(ConfigServerOptions options);
  ~ConfigServer();
  ConfigServer(const ConfigServer&) = delete;
  ConfigServer& operator=(const ConfigServer&) = delete;

  // Listens on 127.0.0.1 (`port`, or a free one for 0) on a thread of its own.
  // Returns the port, or -1 when it cannot listen.
  int Start(int port = 0);
  void Stop();
  void SetMode(ConfigServerMode mode) { mode_ = mode; }
  // "http://127.0.0.1:PORT" + path.
  std::string Url(const std::string& path = "/config.json") const;
  int requests() const { return requests_; }

 private:
  ConfigServerOptions options_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::atomic<ConfigServerMode> mode_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> requests_{0};
  int port_ = -1;
};

}  // namespace Quarrystead::Tools
