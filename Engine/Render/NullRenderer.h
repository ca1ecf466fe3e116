// NullRenderer: a renderer with no GPU. It records what it was asked to draw, so
// tests can check batching and order without a GL context.
#pragma once

#include "Engine/Render/Renderer.h"

#include <vector>

namespace Engine {

class NullRenderer : public Renderer {
 public:
  enum class Pass { Sky, Opaque, Transparent, Ui, Particles };
  struct Draw {
    Pass pass = Pass::Opaque;
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;
    const Texture* texture = nullptr;  // UI draws
    std::size_t count = 0;             // instances, UI quads or particle quads
    bool kept = false;                 // from a batch's kept matrices (not a per-frame subset)
    // See-through and particle draws: each instance's or quad's position, in drawing order.
    std::vector<vec3> positions;
  };

  // The draws of the last frame, in order.
  const std::vector<Draw>& draws() const { return draws_; }
  int frames() const { return frames_; }

  // There are no pixels: logs and returns an empty image.
  Pixels ReadPixels(RenderTexture* target = nullptr) override;
  const char* name() const override { return "null"; }

 protected:
  bool BeginFrame(const FrameSetup& frame) override;
  void BeginView(const ViewSetup&) override {}
  void DrawSky(const ViewSetup& view) override;
  void DrawMesh(const MeshDraw& draw) override;
  void DrawUi(const UiDraw& draw, int width, int height) override;
  void DrawParticles(const ParticleDraw& draw) override;
  void EndFrame() override { ++frames_; }

 private:
  std::vector<Draw> draws_;
  int frames_ = 0;
};

}  // namespace Engine
