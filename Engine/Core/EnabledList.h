// EnabledList: the enabled components of one kind in a scene, in the order
// they were enabled (cameras, lights, canvases, particle sources), kept by the
// scene's service for them so that nothing walks every object to find them.
// A member enrolls on enable and leaves on disable, destruction or its own end;
// it keeps a pointer to the list it is on, which the list clears if it goes first.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Engine {

template <class T>
class EnabledList {
 public:
  EnabledList() = default;
  EnabledList(const EnabledList&) = delete;
  EnabledList& operator=(const EnabledList&) = delete;
  ~EnabledList() {
    for (EnabledList** slot : slots_) *slot = nullptr;
  }

  // Puts `member` at the end of this list, leaving any list it was on;
  // `enrolledIn` is the member's own record of its list.
  void Enroll(T& member, EnabledList*& enrolledIn) {
    Leave(member, enrolledIn);
    enrolledIn = this;
    members_.push_back(&member);
    slots_.push_back(&enrolledIn);
  }
  static void Leave(T& member, EnabledList*& enrolledIn) {
    if (enrolledIn == nullptr) return;
    auto& m = enrolledIn->members_;
    if (auto it = std::find(m.begin(), m.end(), &member); it != m.end()) {
      const auto i = static_cast<std::size_t>(it - m.begin());
      m.erase(it);
      enrolledIn->slots_.erase(enrolledIn->slots_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    enrolledIn = nullptr;
  }

  const std::vector<T*>& members() const { return members_; }

 private:
  std::vector<T*> members_;
  std::vector<EnabledList**> slots_;  // each member's record of this list, same order
};

}  // namespace Engine
