// The per-scene list of enabled lights.
#include "Engine/Render/Light.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Scene.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace Engine {

namespace {
std::unordered_map<const Scene*, std::vector<Light*>>& Enabled() {
  static std::unordered_map<const Scene*, std::vector<Light*>> m;
  return m;
}
}  // namespace

Light::~Light() { Unregister(); }

void Light::OnEnable() {
  Unregister();
  registeredIn_ = &scene();
  Enabled()[registeredIn_].push_back(this);
}
void Light::OnDisable() { Unregister(); }
void Light::OnDestroy() { Unregister(); }

void Light::Unregister() {
  if (registeredIn_ == nullptr) return;
  auto& m = Enabled();
  if (auto it = m.find(registeredIn_); it != m.end()) {
    std::erase(it->second, this);
    if (it->second.empty()) m.erase(it);
  }
  registeredIn_ = nullptr;
}

vec3 Light::direction() const { return transform().forward(); }

Ref<Light> Light::Sun(const Scene& scene) {
  auto& m = Enabled();
  auto it = m.find(&scene);
  if (it == m.end()) return nullptr;
  for (Light* l : it->second)
    if (l->isActiveAndEnabled()) return l->Self<Light>();
  return nullptr;
}

}  // namespace Engine
