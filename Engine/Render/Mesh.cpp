// Built-in meshes and bounds of mesh data.
#include "Engine/Render/Mesh.h"

#include "Engine/Core/Log.h"

#include <atomic>

namespace Engine {

namespace {
std::atomic<std::uint64_t> gSerial{1};
}

Mesh::Mesh(std::string name, std::vector<Vertex> vertices, std::vector<std::uint32_t> indices,
           MeshTopology topology)
    : name_(std::move(name)),
      vertices_(std::move(vertices)),
      indices_(std::move(indices)),
      topology_(topology),
      serial_(gSerial++) {
  Validate();
}

void Mesh::SetData(std::vector<Vertex> vertices, std::vector<std::uint32_t> indices) {
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  ++version_;
  Validate();
}

void Mesh::Validate() {
  // Indices past the end would read outside the vertex buffer on the GPU.
  const auto dropped = std::erase_if(indices_, [n = vertices_.size()](std::uint32_t i) { return i >= n; });
  if (dropped != 0) Log::Error("[render] mesh '{}': {} indices past the vertices dropped", name_, dropped);
  if (indices_.size() != 0 && indices_.size() % (topology_ == MeshTopology::Lines ? 2 : 3) != 0)
    Log::Error("[render] mesh '{}' has an incomplete primitive", name_);
  bounds_ = {};
  if (vertices_.empty()) return;
  vec3 lo = vertices_[0].position, hi = lo;
  for (const Vertex& v : vertices_) {
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
  }
  bounds_.center = (lo + hi) * 0.5f;
  bounds_.extents = (hi - lo) * 0.5f;
}

const std::shared_ptr<Mesh>& Mesh::Cube() {
  static const std::shared_ptr<Mesh> cube = [] {
    // Each face: outward normal, and the axes its texture's u and v run along
    // (seen from outside, u to the right and v up; sides keep v up the world).
    struct Face {
      vec3 n, u, v;
    };
    const Face faces[6] = {
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},   // back (-z), seen from -z: +x is right
        {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},   // front (+z)
        {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  // left (-x)
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},    // right (+x)
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},    // top
        {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},  // bottom
    };
    std::vector<Vertex> v;
    std::vector<std::uint32_t> idx;
    for (const Face& f : faces) {
      const auto base = static_cast<std::uint32_t>(v.size());
      const vec2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      for (vec2 c : corners) {
        const vec3 p = f.n * 0.5f + f.u * (c.x - 0.5f) + f.v * (c.y - 0.5f);
        v.push_back({p, f.n, c});
      }
      // Winding does not matter: the GL renderer draws both sides.
      idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    return std::make_shared<Mesh>("Cube", std::move(v), std::move(idx));
  }();
  return cube;
}

const std::shared_ptr<Mesh>& Mesh::Plane() {
  static const std::shared_ptr<Mesh> plane = [] {
    std::vector<Vertex> v = {
        {{-0.5f, 0, -0.5f}, {0, 1, 0}, {0, 0}},
        {{0.5f, 0, -0.5f}, {0, 1, 0}, {1, 0}},
        {{0.5f, 0, 0.5f}, {0, 1, 0}, {1, 1}},
        {{-0.5f, 0, 0.5f}, {0, 1, 0}, {0, 1}},
    };
    return std::make_shared<Mesh>("Plane", std::move(v), std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3});
  }();
  return plane;
}

const std::shared_ptr<Mesh>& Mesh::WireCube() {
  static const std::shared_ptr<Mesh> wire = [] {
    std::vector<Vertex> v;
    for (int i = 0; i < 8; ++i) {
      const vec3 p((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
      v.push_back({p, glm::normalize(p), vec2(0.0f)});
    }
    std::vector<std::uint32_t> idx;
    // Corners differing in exactly one bit share an edge.
    for (std::uint32_t a = 0; a < 8; ++a)
      for (std::uint32_t bit : {1u, 2u, 4u})
        if ((a & bit) == 0) idx.insert(idx.end(), {a, a | bit});
    return std::make_shared<Mesh>("WireCube", std::move(v), std::move(idx), MeshTopology::Lines);
  }();
  return wire;
}

}  // namespace Engine
