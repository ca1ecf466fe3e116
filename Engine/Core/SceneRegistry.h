// Per-scene lists of enabled components of one kind, in the order they were
// enabled: how the main camera, the sun and the canvases are found without
// walking every object. A component enrolls on enable and leaves on disable,
// destruction or its own end.
#pragma once

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace Engine {

class Scene;

template <class T>
class SceneRegistry {
 public:
  // Puts `member` at the end of `scene`'s list, leaving any list it was on.
  static void Enroll(T& member, const Scene& scene, const Scene*& enrolledIn) {
    Leave(member, enrolledIn);
    enrolledIn = &scene;
    Lists()[enrolledIn].push_back(&member);
  }
  static void Leave(T& member, const Scene*& enrolledIn) {
    if (enrolledIn == nullptr) return;
    auto& lists = Lists();
    if (auto it = lists.find(enrolledIn); it != lists.end()) {
      std::erase(it->second, &member);
      if (it->second.empty()) lists.erase(it);
    }
    enrolledIn = nullptr;
  }
  // The enrolled members of `scene` (empty when none).
  static const std::vector<T*>& Of(const Scene& scene) {
    static const std::vector<T*> none;
    auto& lists = Lists();
    auto it = lists.find(&scene);
    return it == lists.end() ? none : it->second;
  }

 private:
  static std::unordered_map<const Scene*, std::vector<T*>>& Lists() {
    static std::unordered_map<const Scene*, std::vector<T*>> lists;
    return lists;
  }
};

}  // namespace Engine
