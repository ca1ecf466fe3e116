// The per-scene list of enabled lights.
#include "Engine/Render/Light.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Scene.h"
#include "Engine/Render/RenderWorld.h"

#include <algorithm>
#include <vector>

namespace Engine {

// Enabling a light enrols it in its scene's list, and disabling, destroying or destructing it
// takes it out through the one Unregister. Sun walks that list in order and stops at the first
// light that is active and enabled.
Light::~Light() { Unregister(); }

void Light::OnEnable() { scene().render().lights.Enroll(*this, registeredIn_); }
void Light::OnDisable() { Unregister(); }
void Light::OnDestroy() { Unregister(); }

void Light::Unregister() { EnabledList<Light>::Leave(*this, registeredIn_); }

vec3 Light::direction() const { return transform().forward(); }

Ref<Light> Light::Sun(const Scene& scene) {
  for (Light* l : scene.render().lights.members())
    if (l->isActiveAndEnabled()) return l->Self<Light>();
  return nullptr;
}

}  // namespace Engine
