// GlRenderer: the Renderer on OpenGL 3.3 core through libepoxy. Keeps GPU copies
// of meshes, textures, batch instance buffers and render targets, refreshed only
// when their source changes, and frees the ones no frame has used for a while.
#pragma once

#include "Engine/Render/Renderer.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace Engine {

class GlRenderer : public Renderer {
 public:
  // Needs a current GL context of version 3.3 or later; otherwise logs and
  // returns null.
  static std::unique_ptr<GlRenderer> Create();
  ~GlRenderer() override;

  Pixels ReadPixels(RenderTexture* target = nullptr) override;
  const char* name() const override { return "gl"; }
  // "4.5 (Core Profile) Mesa ..., llvmpipe ..." and the like.
  const std::string& description() const { return description_; }
  // Waits until the GPU has carried out every draw sent so far (for timing).
  void Finish();

  struct Program;
  struct GpuMesh;
  struct GpuInstances;
  struct GpuTexture;
  struct GpuTarget;

 protected:
  bool BeginFrame(const FrameSetup& frame) override;
  void BeginView(const ViewSetup& view) override;
  void DrawSky(const ViewSetup& view) override;
  void DrawMesh(const MeshDraw& draw) override;
  void DrawUi(const UiDraw& draw, int width, int height) override;
  void DrawParticles(const ParticleDraw& draw) override;
  void EndFrame() override;

 private:
  GlRenderer() = default;
  Program* ProgramFor(const std::string& name);
  GpuMesh* MeshFor(const Mesh& mesh);
  unsigned TextureFor(const Texture* texture);
  GpuTarget* TargetFor(const RenderTexture& target);
  void UseViewUniforms(Program& p);
  void Sweep();

  std::string description_;
  std::unordered_map<std::string, std::unique_ptr<Program>> programs_;
  std::unordered_map<std::uint64_t, std::unique_ptr<GpuMesh>> meshes_;
  std::unordered_map<std::uint64_t, std::unique_ptr<GpuInstances>> batches_;
  std::unordered_map<std::uint64_t, std::unique_ptr<GpuInstances>> streams_;  // by mesh
  std::unordered_map<std::uint64_t, std::unique_ptr<GpuTexture>> textures_;
  std::unordered_map<std::uint64_t, std::unique_ptr<GpuTarget>> targets_;
  unsigned uiVao_ = 0, uiVbo_ = 0, skyVao_ = 0;
  std::size_t uiCapacity_ = 0;
  unsigned particleVao_ = 0, particleVbo_ = 0;
  std::size_t particleCapacity_ = 0;
  ViewSetup view_;
  std::uint64_t frame_ = 0;
  std::uint64_t viewSerial_ = 0;
  int width_ = 0, height_ = 0;
  bool drawingToTexture_ = false;
};

}  // namespace Engine
