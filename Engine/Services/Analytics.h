// Analytics: named events without parameters, recorded as they happen.
// JsonlAnalytics appends each as one JSON line {"time": ..., "name": ...}.
#pragma once

#include <mutex>
#include <string>

namespace Engine {

class Analytics {
 public:
  virtual ~Analytics() = default;
  virtual void LogEvent(const std::string& name) = 0;
};

class JsonlAnalytics : public Analytics {
 public:
  // Folders on the way to `path` are made on the first event.
  explicit JsonlAnalytics(std::string path);
  // Appends the event with the UTC time in ISO 8601 (milliseconds). A write
  // that fails is logged once; later events are tried again, quietly.
  void LogEvent(const std::string& name) override;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::mutex mutex_;
  bool warned_ = false;
};

}  // namespace Engine
