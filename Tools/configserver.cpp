// configserver: serves a remote configuration file over HTTP on 127.0.0.1, or
// fails on purpose, for trying the game's remote values by hand:
//   configserver --file config.json [--mode serve|429|500|slow|broken] [--port N]
// Prints the address to give the game's --remote-config, then serves until stopped.
#include "Tools/ConfigServer.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <thread>

namespace {
volatile std::sig_atomic_t stop = 0;
}

int main(int argc, char** argv) {
  CLI::App app{"Serves a remote configuration JSON file on 127.0.0.1"};
  Quarrystead::Tools::ConfigServerOptions options;
  std::string mode = "serve";
  int port = 0;
  app.add_option("--file", options.file, "the JSON file to serve")->required();
  app.add_option("--mode", mode, "serve, 429, 500, slow or broken");
  app.add_option("--port", port, "the port (0: a free one)")->check(CLI::Range(0, 65535));
  app.add_option("--retry-after", options.retryAfterSeconds, "seconds in the Retry-After of a 429");
  app.add_option("--slow-seconds", options.slowSeconds, "how long a slow answer waits");
  CLI11_PARSE(app, argc, argv);
  const auto m = Quarrystead::Tools::ParseConfigServerMode(mode);
  if (!m) {
    std::fprintf(stderr, "unknown mode '%s' (serve, 429, 500, slow or broken)\n", mode.c_str());
    return 2;
  }
  options.mode = *m;
  Quarrystead::Tools::ConfigServer server(options);
  if (server.Start(port) < 0) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  std::printf("%s\n", server.Url().c_str());
  std::fflush(stdout);
  std::signal(SIGINT, [](int) { stop = 1; });
  std::signal(SIGTERM, [](int) { stop = 1; });
  while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return 0;
}
