// Recording of draws for tests.
#include "Engine/Render/NullRenderer.h"

#include "Engine/Core/Log.h"

namespace Engine {

// Turns each draw call into one record appended to draws_, so the list keeps the order of the
// calls. Starting a frame empties it, so the records of a finished frame stay readable until the
// next one begins.
bool NullRenderer::BeginFrame(const FrameSetup&) {
  draws_.clear();
  return true;
}

void NullRenderer::DrawSky(const ViewSetup&) {
  Draw r;
  r.pass = Pass::Sky;
  draws_.push_back(std::move(r));
}

void NullRenderer::DrawMesh(const MeshDraw& d) {
  Draw r;
  r.pass = d.transparent ? Pass::Transparent : Pass::Opaque;
  r.mesh = d.mesh;
  r.material = d.material;
  r.count = d.count;
  r.kept = d.batchSerial != 0;
  // The fourth matrix column is the translation, which gives each instance's position.
  if (d.transparent)
    for (std::size_t i = 0; i < d.count; ++i) r.positions.push_back(vec3(d.matrices[i][3]));
  draws_.push_back(std::move(r));
}

void NullRenderer::DrawUi(const UiDraw& d, int, int) {
  Draw r;
  r.pass = Pass::Ui;
  r.texture = d.texture;
  r.count = d.count / 6;
  draws_.push_back(std::move(r));
}

void NullRenderer::DrawParticles(const ParticleDraw& d) {
  Draw r;
  r.pass = Pass::Particles;
  r.material = d.material;
  // Each quad is six vertices, so 12 vertices count as 2 quads, with centres taken from vertices 0
  // and 2, then 6 and 8.
  r.count = d.count / 6;
  // A quad's centre lies halfway between its first and third corners.
  for (std::size_t i = 0; i + 2 < d.count; i += 6)
    r.positions.push_back((d.vertices[i].position + d.vertices[i + 2].position) * 0.5f);
  draws_.push_back(std::move(r));
}

Pixels NullRenderer::ReadPixels(RenderTexture*) {
  Log::Error("[render] the null renderer has no pixels to read");
  return {};
}

}  // namespace Engine
