// The configuration server's answers.
#include "Tools/ConfigServer.h"

#include <httplib.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace Quarrystead::Tools {

std::optional<ConfigServerMode> ParseConfigServerMode(std::string_view name) {
  if (name == "serve") return ConfigServerMode::Serve;
  if (name == "429") return ConfigServerMode::Throttle;
  if (name == "500") return ConfigServerMode::ServerError;
  if (name == "slow") return ConfigServerMode::Slow;
  if (name == "broken") return ConfigServerMode::Broken;
  return std::nullopt;
}

// The member options_ is declared before mode_, so the mode is read from the options already moved
// in. The handler captures this and runs on the server's threads, which is why the mode, the stop
// flag and the counter are atomic.
ConfigServer::ConfigServer(ConfigServerOptions options)
    : options_(std::move(options)), server_(std::make_unique<httplib::Server>()), mode_(options_.mode) {
  server_->Get(".*", [this](const httplib::Request&, httplib::Response& res) {
    // Counted before the mode is looked at, so failing answers count as well.
    ++requests_;
    std::ifstream in(options_.file, std::ios::binary);
    std::ostringstream body;
    body << in.rdbuf();
    switch (mode_.load()) {
      case ConfigServerMode::Throttle:
        res.status = 429;
        res.set_header("Retry-After", std::to_string(options_.retryAfterSeconds));
        res.set_content("slow down", "text/plain");
        return;
      case ConfigServerMode::ServerError:
        res.status = 500;
        res.set_content("internal error", "text/plain");
        return;
      case ConfigServerMode::Slow: {
        // Sleeps in short steps so that stopping the server is quick.
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::duration<double>(options_.slowSeconds);
        // The file was read before this wait, so a slow answer carries the content from when the
        // request arrived.
        while (!stopping_ && std::chrono::steady_clock::now() < until)
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        break;
      }
      case ConfigServerMode::Broken: {
        // A body of 101 bytes is cut to its first 50; the HTTP answer itself is well formed, only
        // its JSON ends early.
        const std::string all = body.str();
        res.set_content(all.substr(0, all.size() / 2), "application/json");
        return;
      }
      case ConfigServerMode::Serve: break;
    }
    // Reading through rdbuf leaves the state of the stream alone, so this catches a file that did
    // not open, while an empty one is served as an empty body.
    if (!in) {
      res.status = 404;
      res.set_content(options_.file + " cannot be read", "text/plain");
      return;
    }
    res.set_content(body.str(), "application/json");
  });
}

ConfigServer::~ConfigServer() { Stop(); }

int ConfigServer::Start(int port) {
  // While running, a second call ignores its argument and returns the port in use.
  if (thread_.joinable()) return port_;
  if (port == 0)
    port_ = server_->bind_to_any_port("127.0.0.1");
  else
    port_ = server_->bind_to_port("127.0.0.1", port) ? port : -1;
  // No thread exists after a failed bind, so Stop has nothing to join.
  if (port_ < 0) return -1;
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // Stopping works only once it listens.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return port_;
}

void ConfigServer::Stop() {
  // Set before the join, since a slow handler would otherwise hold it up for the rest of its wait.
  // Calling Stop again, as the destructor may, finds no thread to join.
  stopping_ = true;
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

// Meaningful only after a successful Start, as port_ is -1 until then; the path is appended as
// given and needs its leading slash.
std::string ConfigServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace Quarrystead::Tools
