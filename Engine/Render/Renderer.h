// Renderer: draws a scene through a camera. This base turns the scene into a
// short list of draws (one instanced draw per opaque batch, the sky behind
// them, see-through objects back to front, particle quads, then the overlay
// the user interface hands over); back-ends (GL, null) carry them out.
#pragma once

#include "Engine/Math/Math.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/Overlay.h"
#include "Engine/Render/ParticleDraw.h"
#include "Engine/Render/Pixels.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Engine {

class Material;
class Mesh;
struct RenderBatch;
class RenderTexture;
class RenderWorld;
class Scene;
class Texture;

// Colours of the world around the objects.
struct Environment {
  vec3 skyZenith{0.24f, 0.48f, 0.86f};
  vec3 skyHorizon{0.72f, 0.84f, 0.96f};
  vec3 groundColor{0.42f, 0.45f, 0.42f};  // below the horizon
  // Light that reaches every face (scaled up from below by the sky's colour).
  vec3 ambient{0.50f, 0.52f, 0.58f};
  // The sun when the scene has no Light: from high up, a little to the side.
  vec3 defaultSunDirection{0.35f, -0.85f, 0.4f};
  vec3 defaultSunColor{1.0f, 0.96f, 0.88f};
  // Distance fog toward the horizon colour, linear from start to end.
  float fogStart = 80.0f;
  float fogEnd = 400.0f;
};

struct RenderStats {
  int drawCalls = 0;  // every draw sent to the back-end, sky included
  int skyDrawCalls = 0;
  int opaqueDrawCalls = 0;
  int transparentDrawCalls = 0;
  int uiDrawCalls = 0;
  int particleDrawCalls = 0;
  std::size_t instances = 0;  // mesh instances drawn
  std::size_t culled = 0;     // instances left out as outside the view
  std::size_t uiQuads = 0;
  std::size_t particleQuads = 0;  // particles drawn
  std::size_t triangles = 0;      // every triangle sent, sky and UI included
};

// ---- what the base hands a back-end ----
struct FrameSetup {
  RenderTexture* target = nullptr;  // null: the window
  int width = 0, height = 0;
};
struct ViewSetup {
  CameraClearFlags clear = CameraClearFlags::Skybox;
  vec4 clearColor{0.0f};
  mat4 view{1.0f}, projection{1.0f}, viewProjection{1.0f};
  vec3 cameraPosition{0.0f};
  vec3 sunDirection{0.0f, -1.0f, 0.0f};  // unit, the way the light travels
  vec3 sunColor{1.0f};
  const Environment* environment = nullptr;
};
struct MeshDraw {
  const Mesh* mesh = nullptr;
  const Material* material = nullptr;
  const mat4* matrices = nullptr;
  std::size_t count = 0;
  bool transparent = false;
  // A persistent batch (serial > 0): the back-end may keep the matrices and
  // refresh only what changed (see RenderBatch). Serial 0: this frame only.
  std::uint64_t batchSerial = 0;
  std::uint64_t version = 0, rangeBase = 0;
  std::size_t dirtyLo = 0, dirtyHi = 0;
};
struct UiVertex {
  vec2 position;  // screen pixels, origin bottom-left
  vec2 uv;        // v up
  vec4 color;
};
struct UiDraw {
  const Texture* texture = nullptr;  // never null (white for plain colour)
  const UiVertex* vertices = nullptr;  // six a quad
  std::size_t count = 0;
};

class Renderer : private OverlaySink {
 public:
  virtual ~Renderer() = default;

  Environment environment;
  // A batch wholly outside the view is left out. Batches of at least `cullFrom`
  // instances across its edge draw only those inside (the cost of a software
  // rasteriser is per vertex); smaller ones draw whole from their kept
  // buffers, and the smallest only their members inside the view. 0 turns
  // culling off.
  std::size_t cullFrom = 256;

  // The window's size in pixels (drawing with no target goes there). When it
  // is not set, the scene's screen size is used.
  void SetScreenSize(int width, int height);

  // Draws the scene through `camera` (default: the main camera) into `target`
  // (default: the window). With no camera, only the canvases are drawn over a
  // cleared target. Returns false, with a log line, when there is nowhere to draw.
  // `overlay` false leaves the canvases out (a camera's own view, as captures want).
  bool Render(Scene& scene, RenderTexture* target = nullptr, Camera* camera = nullptr, bool overlay = true);

  // What the last draw into `target` (null: the window) left there, top row
  // first. Empty, with a log line, when nothing can be read.
  virtual Pixels ReadPixels(RenderTexture* target = nullptr) = 0;
  virtual const char* name() const = 0;

  const RenderStats& stats() const { return stats_; }

 protected:
  virtual bool BeginFrame(const FrameSetup& frame) = 0;
  virtual void BeginView(const ViewSetup& view) = 0;
  virtual void DrawSky(const ViewSetup& view) = 0;
  virtual void DrawMesh(const MeshDraw& draw) = 0;
  // `width` x `height`: the screen the canvases were laid out on, stretched over the target.
  virtual void DrawUi(const UiDraw& draw, int width, int height) = 0;
  // Camera-facing particle quads, blended, depth-tested but not written; one
  // draw per particle source, sources and quads far to near.
  virtual void DrawParticles(const ParticleDraw&) {}
  virtual void EndFrame() = 0;

 private:
  void DrawWorld(Scene& scene, const ViewSetup& view);
  void DrawOpaque(RenderWorld& world);
  void DrawTransparent(RenderWorld& world, const ViewSetup& view);
  // Hands one mesh draw to the back-end and counts it.
  void Send(const MeshDraw& d, int& passDrawCalls);
  bool InView(const vec4& sphere) const;
  int BoxInView(vec3 lo, vec3 hi) const;
  // The draw group of a batch's mesh and material look (see lookGroups_).
  std::uint32_t LookGroupOf(const RenderBatch& batch);
  void DrawLookGroups(bool transparent);
  void SetViewPlanes(const ViewSetup& view);
  void DrawParticleSources(Scene& scene, const ViewSetup& view);
  void DrawOverlay(Scene& scene, int width, int height);
  void Quad(const Texture* texture, const vec2 corners[4], vec2 uvMin, vec2 uvMax,
            vec4 color) override;
  void FlushUi();

  int screenWidth_ = 0, screenHeight_ = 0;
  RenderStats stats_;
  // Scratch kept between frames so drawing allocates nothing in the steady state.
  struct SortItem {
    float depth;
    std::uint32_t batch;
    std::uint32_t index;
  };
  std::vector<SortItem> sortScratch_;
  // Batches of one mesh whose materials look alike (each block of a building
  // owning a copy of one material) draw together: one draw per look.
  struct LookGroup {
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;
    std::size_t hash = 0;
    std::vector<mat4> matrices;
    std::vector<vec4> spheres;  // opaque groups: culled as one batch would be
  };
  std::vector<LookGroup> lookGroups_;
  std::size_t lookGroupsUsed_ = 0;
  std::vector<std::uint32_t> itemGroup_;  // per sorted see-through item
  vec4 planes_[6];  // the view's frustum, inside where dot(plane, (p, 1)) >= -radius
  std::vector<mat4> matrixScratch_;
  std::vector<UiVertex> uiScratch_;
  // The overlay pass under way: the texture of the quads gathered, the screen they were laid out on.
  const Texture* uiTexture_ = nullptr;
  int uiWidth_ = 0, uiHeight_ = 0;
  std::vector<ParticleQuad> quadScratch_;
  std::vector<ParticleVertex> particleScratch_;
  struct QuadRun {
    float depth;
    std::size_t begin, end;
    const Material* material;
  };
  std::vector<QuadRun> runScratch_;
};

}  // namespace Engine
