// The table of names in use, each with its count of holders.
#include "Engine/Core/SharedName.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace Engine {

struct SharedName::Entry {
  std::string text;
  std::uint64_t holders = 0;
};

namespace {

// Names are made wherever objects are (tags are likewise guarded): one lock.
std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}

// Keyed by a view of the entry's own text, which stays put while it is listed.
template <class Entry>
std::unordered_map<std::string_view, Entry*>& Table() {
  static auto* table = new std::unordered_map<std::string_view, Entry*>;  // outlives every holder
  return *table;
}

}  // namespace

SharedName::SharedName(std::string_view text) {
  if (text.empty()) return;
  std::lock_guard<std::mutex> guard(TableLock());
  auto& table = Table<Entry>();
  auto it = table.find(text);
  if (it == table.end()) {
    auto* fresh = new Entry{std::string(text)};
    it = table.emplace(std::string_view(fresh->text), fresh).first;
  }
  entry_ = it->second;
  ++entry_->holders;
}

SharedName::SharedName(const SharedName& o) : entry_(o.entry_) {
  if (entry_ == nullptr) return;
  std::lock_guard<std::mutex> guard(TableLock());
  ++entry_->holders;
}

SharedName& SharedName::operator=(const SharedName& o) {
  if (entry_ == o.entry_) return *this;
  SharedName copy(o);
  Drop();
  entry_ = copy.entry_;
  copy.entry_ = nullptr;
  return *this;
}

SharedName::~SharedName() { Drop(); }

void SharedName::Drop() {
  if (entry_ == nullptr) return;
  std::lock_guard<std::mutex> guard(TableLock());
  if (--entry_->holders == 0) {
    Table<Entry>().erase(std::string_view(entry_->text));
    delete entry_;
  }
  entry_ = nullptr;
}

const std::string& SharedName::str() const {
  static const std::string empty;
  return entry_ != nullptr ? entry_->text : empty;
}

}  // namespace Engine
