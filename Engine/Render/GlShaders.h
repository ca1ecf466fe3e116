// GLSL sources of the GL renderer's shaders, by the names materials use.
#pragma once

#include <string_view>

namespace Engine::GlShaders {

struct Source {
  std::string_view vertex;
  std::string_view fragment;
};

// A mesh shader of that name (see Material.h), or empty sources.
Source Mesh(std::string_view name);
Source Sky();
Source Ui();
// Camera-facing particle quads in world space: texture times vertex and material colour.
Source Particles();

}  // namespace Engine::GlShaders
