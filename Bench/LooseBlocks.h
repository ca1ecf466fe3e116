// Loose blocks for the physics benchmarks: the body a broken block becomes,
// and the loose lattice they are released from.
#pragma once

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Template.h"
#include "Engine/Math/Math.h"
#include "Engine/Physics/BoxCollider.h"
#include "Engine/Physics/Rigidbody.h"

#include <memory>

namespace Bench {

// A loose block as a broken one is: a box body of mass 1 with a little drag.
inline Engine::TemplateRef LooseBlock() {
  auto t = std::make_shared<Engine::Template>();
  t->name = "Loose";
  t->build = [](Engine::GameObject& o) {
    o.SetTag("Block");
    o.AddComponent<Engine::BoxCollider>();
    auto rb = o.AddComponent<Engine::Rigidbody>();
    rb->SetMass(1.0f);
    rb->SetDrag(0.1f);
  };
  return t;
}

// The i-th point of a lattice `side` wide and deep, 1.3 apart, from 3 up.
inline Engine::vec3 LatticePoint(int i, int side) {
  const int x = i % side, z = (i / side) % side, y = i / (side * side);
  return Engine::vec3(x * 1.3f, 3.0f + y * 1.3f, z * 1.3f);
}

}  // namespace Bench
