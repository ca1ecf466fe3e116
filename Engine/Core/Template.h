// A template is a recipe for an object tree (the engine's stand-in for a prefab):
// a name, a default pose, and a function that adds components and children.
#pragma once

#include "Engine/Math/Math.h"

#include <functional>
#include <memory>
#include <string>

namespace Engine {

class GameObject;

struct Template {
  std::string name;
  vec3 position{0.0f};
  quat rotation{1, 0, 0, 0};
  vec3 scale{1.0f};
  std::function<void(GameObject&)> build;
};

using TemplateRef = std::shared_ptr<const Template>;

}  // namespace Engine
