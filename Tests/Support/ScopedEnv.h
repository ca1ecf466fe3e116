// Sets (or unsets, with nullptr) environment variables for one test and puts
// the old values back afterwards.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Testing {

// Keeps a list of each variable's earlier value, taken just before it is changed, and the
// destructor writes them back. Set returns the object so calls can be chained.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    // Newest first: if A is set twice, its second entry holds the first test value, so the
    // original must be applied last.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) Apply(it->first, it->second);
  }

  ScopedEnv& Set(const std::string& name, const char* value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    Apply(name, value ? std::optional<std::string>(value) : std::nullopt);
    return *this;
  }

 private:
  static void Apply(const std::string& name, const std::optional<std::string>& value) {
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace Testing
