// Mesh: vertices (position, normal, texture coordinate, colour) and indices drawn as
// triangles or lines, with the shared unit cube, ground plane and wire cube.
#pragma once

#include "Engine/Math/Bounds.h"
#include "Engine/Math/Math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

struct Vertex {
  vec3 position{0.0f};
  vec3 normal{0.0f, 1.0f, 0.0f};
  vec2 uv{0.0f};
  // Multiplies the material's colour (baked shading such as darkened corners).
  vec4 color{1.0f};
};

enum class MeshTopology { Triangles, Lines };

class Mesh {
 public:
  Mesh(std::string name, std::vector<Vertex> vertices, std::vector<std::uint32_t> indices,
       MeshTopology topology = MeshTopology::Triangles);
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  // One shared instance each, so that objects using them batch together.
  // A cube of side 1 centred on the origin, one normal and a full 0..1 texture per face.
  static const std::shared_ptr<Mesh>& Cube();
  // A 1 x 1 square in the x-z plane facing +y, centred on the origin (scale it up).
  static const std::shared_ptr<Mesh>& Plane();
  // The 12 edges of the unit cube, as lines.
  static const std::shared_ptr<Mesh>& WireCube();

  // Replaces the geometry (a mesh built at run time, such as the visible faces
  // of a region); the GPU copy follows on the next draw.
  void SetData(std::vector<Vertex> vertices, std::vector<std::uint32_t> indices);

  const std::string& name() const { return name_; }
  const std::vector<Vertex>& vertices() const { return vertices_; }
  const std::vector<std::uint32_t>& indices() const { return indices_; }
  MeshTopology topology() const { return topology_; }
  // Local-space box around the vertices.
  const Bounds& bounds() const { return bounds_; }
  // Never reused while the program runs (GPU caches key on it).
  std::uint64_t serial() const { return serial_; }
  // Bumped by SetData.
  std::uint64_t version() const { return version_; }

 private:
  void Validate();

  std::string name_;
  std::vector<Vertex> vertices_;
  std::vector<std::uint32_t> indices_;
  MeshTopology topology_;
  Bounds bounds_;
  std::uint64_t serial_;
  std::uint64_t version_ = 1;
};

}  // namespace Engine
