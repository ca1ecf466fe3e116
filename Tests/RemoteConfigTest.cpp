// Remote configuration: reading bodies and addresses, and every fetch status
// against the local config server (success, invalid, throttled, error,
// pending, cancelled), with results reaching the main thread.
#include "Engine/Services/HttpRemoteConfig.h"
#include "Support/MainThreadInbox.h"
#include "Tools/ConfigServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

using namespace Engine;
using namespace std::chrono_literals;
using Quarrystead::Tools::ConfigServer;
using Quarrystead::Tools::ConfigServerMode;

namespace {

// The values the game reads and the type each must have. A listed name with another type refuses
// the whole body; a name not listed is accepted and left out of the result.
const RemoteConfigSchema kSchema = {{"InterstitialTime", RemoteValueType::Number},
                                    {"CountInterstitialOnFocus", RemoteValueType::Number},
                                    {"EnableBanner", RemoteValueType::Boolean}};

// Each test gets its own folder with one config file, which a ConfigServer serves or the service
// reads directly. Continuations go to the inbox and run when the test drains it.
struct RemoteFetch : ::testing::Test {
  std::filesystem::path dir;
  std::string file;
  // As a fixture member it outlives the services made in the test bodies, which post to it.
  Testing::MainThreadInbox inbox;

  void SetUp() override {
    // The test's name in the path keeps tests that run side by side apart.
    dir = std::filesystem::temp_directory_path() /
          ("quarry-remote-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir);
    file = (dir / "config.json").string();
    // The numbers have fractions, so a value cut to a whole number on the way would show.
    Write(R"({"InterstitialTime": 45.9, "CountInterstitialOnFocus": 2.7, "EnableBanner": true})");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Replaces the whole file, and closes it before returning.
  void Write(const std::string& body) { std::ofstream(file) << body; }

  // Builds a service with one time limit used for both connecting and reading.
  std::unique_ptr<HttpRemoteConfig> Service(const std::string& address,
                                            std::chrono::milliseconds timeout = 3000ms) {
    RemoteConfigSettings s;
    s.address = address;
    s.connectTimeout = s.readTimeout = timeout;
    s.schema = kSchema;
    return std::make_unique<HttpRemoteConfig>(s, inbox.poster());
  }
  // Fetches and waits, as the main thread would, for the continuation.
  TaskOutcome Fetch(RemoteConfig& config) {
    TaskOutcome seen{};
    // Needed beside the outcome, because the starting value of seen could pass for a real one.
    bool ran = false;
    // The continuation runs on this thread inside DrainUntil, so the two locals need no lock.
    config.ContinueWithOnMainThread(config.FetchAsync(0s), [&](TaskOutcome o) {
      seen = o;
      ran = true;
    });
    EXPECT_TRUE(inbox.DrainUntil([&] { return ran; }));
    return seen;
  }
};

}  // namespace

TEST(RemoteConfigBody, AcceptsAnObjectOfTypedValuesAndRefusesTheRest) {
  struct Case {
    const char* body;
    bool accepted;
  };
  const Case cases[] = {
      {R"({"InterstitialTime": 60, "CountInterstitialOnFocus": 0, "EnableBanner": false})", true},
      {R"({"InterstitialTime": 1e300, "Other": [1, 2], "Name": "x"})", true},
      {R"({})", true},
      {R"({"InterstitialTime": "60"})", false},
      {R"({"EnableBanner": 1})", false},
      {R"({"CountInterstitialOnFocus": null})", false},
      {R"({"InterstitialTime": 1e400})", false},  // beyond a double: not JSON
      {R"([1, 2])", false},
      {R"({"InterstitialTime": 60)", false},
      {"", false},
      {"<html>oops</html>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const auto r = ParseRemoteConfig(c.body, kSchema);
    EXPECT_EQ(r.values.has_value(), c.accepted) << r.reason;
    // A result has either values or a reason: a refusal must explain itself and an accepted body
    // must have nothing to explain.
    EXPECT_EQ(r.reason.empty(), c.accepted);
  }
  const auto r = ParseRemoteConfig(R"({"InterstitialTime": 45.9, "EnableBanner": true, "Skip": {}})", kSchema);
  // Stops before the values are used if the body was refused.
  ASSERT_TRUE(r.values);
  EXPECT_EQ(std::get<double>(r.values->at("InterstitialTime")), 45.9);
  EXPECT_EQ(std::get<bool>(r.values->at("EnableBanner")), true);
  EXPECT_FALSE(r.values->contains("Skip"));
  EXPECT_FALSE(ParseRemoteConfig(std::string(kMaxRemoteConfigBody + 1, ' ')).values);
}

// An empty address counts as missing; one that is given but unusable counts as invalid. Text
// without a scheme is taken as a file path. A port above 65535, a user name, a space or a line
// break makes a web address invalid.
TEST(RemoteConfigAddress, TellsMissingAndMalformedAddressesFromUsableOnes) {
  struct Case {
    const char* text;
    DependencyStatus status;
    RemoteAddress::Kind kind;
    const char* origin;
    const char* path;
  };
  using K = RemoteAddress::Kind;
  const auto ok = DependencyStatus::Available, bad = DependencyStatus::UnavailableInvalid;
  const Case cases[] = {
      {"", DependencyStatus::UnavailableMissing, K::File, "", ""},
      {"http://127.0.0.1:8080/config.json", ok, K::Http, "http://127.0.0.1:8080", "/config.json"},
      {"HTTPS://example.com", ok, K::Http, "https://example.com", "/"},
      {"http://[::1]:9000/a?b=1", ok, K::Http, "http://[::1]:9000", "/a?b=1"},
      {"file:///tmp/config.json", ok, K::File, "", "/tmp/config.json"},
      {"settings/remote.json", ok, K::File, "", "settings/remote.json"},
      {"http://", bad, K::File, "", ""},
      {"http://host:", bad, K::File, "", ""},
      {"http://host:99999/", bad, K::File, "", ""},
      {"http://user@host/", bad, K::File, "", ""},
      {"http://ho st/", bad, K::File, "", ""},
      {"ftp://host/file", bad, K::File, "", ""},
      {"file://", bad, K::File, "", ""},
      {"http://host/\n", bad, K::File, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto p = ParseRemoteAddress(c.text);
    EXPECT_EQ(p.status, c.status) << p.reason;
    // The kind, origin and path in the refused rows are only fillers. What is checked for them is
    // the status and that a reason is given.
    if (p.status != ok) {
      EXPECT_FALSE(p.reason.empty());
      continue;
    }
    EXPECT_EQ(p.address.kind, c.kind);
    EXPECT_EQ(p.address.origin, c.origin);
    // A web address without a path gets "/", and a query stays part of the path, as in /a?b=1.
    EXPECT_EQ(p.address.path, c.path);
  }
}

TEST(RemoteConfigAddress, RetryAfterGivesSecondsOrADateAndFallsBackOtherwise) {
  // A fixed present makes the date case exact, whatever the real clock says.
  const auto now = WallClock::from_time_t(1'800'000'000);
  EXPECT_EQ(RetryAfterEnd("120", now), now + 120s);
  // A missing or unreadable value means a wait of 60 seconds, not none.
  EXPECT_EQ(RetryAfterEnd("", now), now + 60s);
  EXPECT_EQ(RetryAfterEnd("soon", now), now + 60s);
  // 99999999 seconds is about 1157 days, so the limit of 24 hours applies.
  EXPECT_EQ(RetryAfterEnd("99999999", now), now + 24h);  // a typo does not silence the game for ever
  // 1'800'000'000 is Fri, 15 Jan 2027 08:00:00 GMT.
  EXPECT_EQ(RetryAfterEnd("Fri, 15 Jan 2027 08:05:00 GMT", now), now + 5min);
}

TEST_F(RemoteFetch, TheDependencyCheckAnswersOnAWorkerThread) {
  struct Case {
    std::string address;
    DependencyStatus status;
  };
  const Case cases[] = {{"", DependencyStatus::UnavailableMissing},
                        {"gopher://x", DependencyStatus::UnavailableInvalid},
                        {file, DependencyStatus::Available}};
  for (const Case& c : cases) {
    auto config = Service(c.address);
    // Written last by the worker and read first here, so the plain seen and on are complete once
    // it is true.
    std::atomic<bool> done = false;
    DependencyStatus seen{};
    std::thread::id on;
    // Unlike a fetch's continuation, this callback runs on the worker itself and does not pass
    // through the inbox.
    config->CheckAndFixDependenciesAsync([&](DependencyStatus s) {
      seen = s;
      on = std::this_thread::get_id();
      done = true;
    });
    ASSERT_TRUE(inbox.DrainUntil([&] { return done.load(); }));
    EXPECT_EQ(seen, c.status) << c.address;
    EXPECT_NE(on, std::this_thread::get_id());
  }
}

// A fetch only stores the new values. The getters go on giving nothing until ActivateAsync puts
// them into use.
TEST_F(RemoteFetch, ASuccessfulFetchIsReadOnlyAfterActivation) {
  ConfigServer server({file});
  // Start returns the port, so a value above zero means the server is listening.
  ASSERT_GT(server.Start(), 0);
  auto config = Service(server.Url());
  // Taken before the fetch, as the lower bound for its recorded time.
  const auto before = WallClock::now();
  EXPECT_EQ(Fetch(*config), TaskOutcome::Completed);
  const FetchInfo info = config->Info();
  EXPECT_EQ(info.lastFetchStatus, LastFetchStatus::Success);
  EXPECT_GE(info.fetchTime, before);
  EXPECT_FALSE(config->GetDouble("InterstitialTime"));  // fetched, not active yet
  bool activated = false;
  config->ContinueWithOnMainThread(config->ActivateAsync(), [&](TaskOutcome) { activated = true; });
  EXPECT_FALSE(activated);  // the continuation waits for the main thread
  ASSERT_TRUE(inbox.DrainUntil([&] { return activated; }));
  EXPECT_EQ(config->GetDouble("InterstitialTime"), 45.9);
  EXPECT_EQ(config->GetDouble("CountInterstitialOnFocus"), 2.7);
  EXPECT_EQ(config->GetBool("EnableBanner"), true);
  EXPECT_FALSE(config->GetDouble("EnableBanner"));  // another type
  EXPECT_FALSE(config->GetBool("Missing"));
}

TEST_F(RemoteFetch, AFileWorksLikeAServer) {
  // The file's path is absolute, so the address gets its third slash from the path.
  auto config = Service("file://" + file);
  EXPECT_EQ(Fetch(*config), TaskOutcome::Completed);
  EXPECT_EQ(config->Info().lastFetchStatus, LastFetchStatus::Success);
  // A plain path is a usable address even when nothing is there; the failure comes on reading, so
  // the reason is Error and not Invalid.
  auto missing = Service((dir / "none.json").string());
  EXPECT_EQ(Fetch(*missing), TaskOutcome::Faulted);
  EXPECT_EQ(missing->Info().lastFetchFailureReason, FetchFailureReason::Error);
}

// An answer that arrives but cannot be used is Invalid, status 500 is an Error and status 429 is
// Throttled. In each case the task faults and a detail text is kept.
TEST_F(RemoteFetch, FailuresGiveTheirReasons) {
  struct Case {
    const char* name;
    ConfigServerMode mode;
    std::string body;
    FetchFailureReason reason;
  };
  // Paired with the failing server modes, so that the mode and not the content causes the failure.
  const std::string good = R"({"InterstitialTime": 5})";
  const Case cases[] = {
      {"a cut-off body", ConfigServerMode::Broken, good, FetchFailureReason::Invalid},
      {"a wrong type", ConfigServerMode::Serve, R"({"EnableBanner": "yes"})", FetchFailureReason::Invalid},
      {"not JSON", ConfigServerMode::Serve, "<html/>", FetchFailureReason::Invalid},
      {"HTTP 500", ConfigServerMode::ServerError, good, FetchFailureReason::Error},
      {"HTTP 429", ConfigServerMode::Throttle, good, FetchFailureReason::Throttled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.body);
    ConfigServer server({file, c.mode});
    ASSERT_GT(server.Start(), 0);
    auto config = Service(server.Url());
    EXPECT_EQ(Fetch(*config), TaskOutcome::Faulted);
    const FetchInfo info = config->Info();
    EXPECT_EQ(info.lastFetchStatus, LastFetchStatus::Failure);
    EXPECT_EQ(info.lastFetchFailureReason, c.reason);
    EXPECT_FALSE(info.detail.empty());
    config->ActivateAsync();
    // Three of the cases serve a body with a valid time of 5, so a value here would mean that a
    // refused answer had been kept.
    EXPECT_FALSE(config->GetDouble("InterstitialTime"));  // nothing to activate
  }
}

TEST_F(RemoteFetch, AThrottledServiceIsNotAskedAgainBeforeRetryAfter) {
  // The 30 is the number of seconds the server asks clients to wait.
  Quarrystead::Tools::ConfigServerOptions o{file, ConfigServerMode::Throttle, 30};
  ConfigServer server(o);
  ASSERT_GT(server.Start(), 0);
  auto config = Service(server.Url());
  const auto before = WallClock::now();
  EXPECT_EQ(Fetch(*config), TaskOutcome::Faulted);
  const FetchInfo info = config->Info();
  EXPECT_EQ(info.lastFetchFailureReason, FetchFailureReason::Throttled);
  EXPECT_GE(info.throttledEndTime, before + 30s);
  // The wait counts from some moment during the fetch, so its end must lie between 30 seconds
  // after the start and 30 seconds after now.
  EXPECT_LE(info.throttledEndTime, WallClock::now() + 30s);
  // From here the server would answer properly, so the next failure can only come from the wait
  // the client remembers.
  server.SetMode(ConfigServerMode::Serve);
  EXPECT_EQ(Fetch(*config), TaskOutcome::Faulted);
  // Still one: the second fetch ended without reaching the server.
  EXPECT_EQ(server.requests(), 1);
  EXPECT_EQ(config->Info().lastFetchFailureReason, FetchFailureReason::Throttled);
}

TEST_F(RemoteFetch, NoConnectionAndATimeOutAreErrors) {
  // A port nobody listens on: start a server, note its port, stop it.
  std::string closed;
  {
    // The inner block destroys the server, which frees the port; only the copied address is left.
    ConfigServer gone({file});
    ASSERT_GT(gone.Start(), 0);
    closed = gone.Url();
  }
  // Its answer comes too late for the 300 ms limit set below.
  ConfigServer slow({file, ConfigServerMode::Slow, 30, 10.0});
  ASSERT_GT(slow.Start(), 0);
  for (const std::string& address : {closed, slow.Url()}) {
    SCOPED_TRACE(address);
    auto config = Service(address, 300ms);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Fetch(*config), TaskOutcome::Faulted);
    // The bound leaves room for a busy machine, yet is no longer than the 3000 ms that Service
    // uses when no limit is given.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_EQ(config->Info().lastFetchFailureReason, FetchFailureReason::Error);
  }
}

TEST_F(RemoteFetch, AFetchInFlightIsPendingAndEndingTheServiceCancelsIt) {
  ConfigServer slow({file, ConfigServerMode::Slow, 30, 10.0});
  ASSERT_GT(slow.Start(), 0);
  // A read limit of 5 s is longer than the 2 s allowed for ending the service below, so waiting
  // for the limit to run out would fail the test.
  auto config = Service(slow.Url(), 5000ms);
  // The test holds the task itself, so it can still be asked after the service has gone.
  auto task = config->FetchAsync(0s);
  while (slow.requests() == 0) std::this_thread::sleep_for(1ms);
  // The server has counted the request by now, so the fetch is under way and not merely queued.
  EXPECT_EQ(config->Info().lastFetchStatus, LastFetchStatus::Pending);
  EXPECT_FALSE(task->IsDone());
  const auto start = std::chrono::steady_clock::now();
  config.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  // The task is already finished when the service's destructor returns, with no draining of the
  // inbox.
  ASSERT_TRUE(task->IsDone());
  EXPECT_EQ(task->outcome(), TaskOutcome::Cancelled);
}
