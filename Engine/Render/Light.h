// Light: a directional light (the sun). Its object's forward is the direction
// the light travels; the lit shaders use the first enabled one in the scene.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Core/EnabledList.h"
#include "Engine/Core/Ref.h"
#include "Engine/Math/Math.h"

namespace Engine {

class Scene;

class Light : public Component {
 public:
  ~Light() override;

  vec3 color{1.0f, 0.96f, 0.88f};
  float intensity = 1.0f;

  vec3 direction() const;
  // The first active, enabled light in the order they were enabled, or none.
  static Ref<Light> Sun(const Scene& scene);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Unregister();
  EnabledList<Light>* registeredIn_ = nullptr;
};

}  // namespace Engine
