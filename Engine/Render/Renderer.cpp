// The frame every back-end draws: clear, opaque batches (one draw each), the
// sky behind them, see-through instances sorted far to near, particle quads far
// to near, then the overlay the user-interface layer hands over, bottom first.
#include "Engine/Render/Renderer.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/Render/Light.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Mesh.h"
#include "Engine/Render/RenderTexture.h"
#include "Engine/Render/RenderWorld.h"
#include "Engine/Render/Texture.h"

#include <algorithm>
#include <cmath>

namespace Engine {

void Renderer::SetScreenSize(int width, int height) {
  screenWidth_ = width;
  screenHeight_ = height;
}

bool Renderer::Render(Scene& scene, RenderTexture* target, Camera* camera, bool overlay) {
  stats_ = {};
  FrameSetup frame;
  frame.target = target;
  if (target != nullptr) {
    frame.width = target->width();
    frame.height = target->height();
  } else if (screenWidth_ > 0 && screenHeight_ > 0) {
    frame.width = screenWidth_;
    frame.height = screenHeight_;
  } else {
    frame.width = scene.screen().width;
    frame.height = scene.screen().height;
  }
  if (frame.width <= 0 || frame.height <= 0) {
    Log::Error("[render] nothing drawn: the target is {}x{}", frame.width, frame.height);
    return false;
  }
  if (!BeginFrame(frame)) return false;

  Ref<Camera> main;
  if (camera == nullptr) {
    main = Camera::Main(scene);
    camera = main.Get();
  }
  ViewSetup view;
  view.environment = &environment;
  if (camera != nullptr) {
    view.clear = camera->clearFlags;
    view.clearColor = camera->backgroundColor;
    view.view = camera->viewMatrix();
    view.projection = camera->projectionMatrix(static_cast<float>(frame.width) /
                                               static_cast<float>(frame.height));
    view.viewProjection = view.projection * view.view;
    view.cameraPosition = camera->transform().position();
  } else {
    // No camera: a plain clear in the sky's horizon colour under the canvases.
    view.clear = CameraClearFlags::SolidColor;
    view.clearColor = vec4(environment.skyHorizon, 1.0f);
  }
  if (Ref<Light> sun = Light::Sun(scene)) {
    view.sunDirection = glm::normalize(sun->direction());
    view.sunColor = sun->color * sun->intensity;
  } else {
    view.sunDirection = glm::normalize(environment.defaultSunDirection);
    view.sunColor = environment.defaultSunColor;
  }
  BeginView(view);
  if (camera != nullptr) {
    DrawWorld(scene, view);
    DrawParticleSources(scene, view);
  }
  // The overlay is laid out over the screen; a target of another size shows it scaled.
  if (overlay) {
    const ScreenSize screen = scene.screen();
    if (screen.known())
      DrawOverlay(scene, screen.width, screen.height);
    else
      DrawOverlay(scene, frame.width, frame.height);
  }
  EndFrame();
  return true;
}

bool Renderer::InView(const vec4& sphere) const {
  for (const vec4& p : planes_)
    if (glm::dot(vec3(p), vec3(sphere)) + p.w < -sphere.w) return false;
  return true;
}

// -1 wholly outside the view, 1 wholly inside, 0 across its edge.
int Renderer::BoxInView(vec3 lo, vec3 hi) const {
  bool across = false;
  for (const vec4& p : planes_) {
    const vec3 n(p);
    const vec3 far = glm::mix(lo, hi, glm::step(vec3(0.0f), n));   // most inside corner
    const vec3 near = glm::mix(hi, lo, glm::step(vec3(0.0f), n));  // most outside corner
    if (glm::dot(n, far) + p.w < 0.0f) return -1;
    if (glm::dot(n, near) + p.w < 0.0f) across = true;
  }
  return across ? 0 : 1;
}

void Renderer::SetViewPlanes(const ViewSetup& view) {
  // Frustum planes from the rows of the view-projection (clip -w..w on each axis),
  // normalised so that distances are in world units.
  const mat4& vp = view.viewProjection;
  auto row = [&](int i) { return vec4(vp[0][i], vp[1][i], vp[2][i], vp[3][i]); };
  for (int axis = 0; axis < 3; ++axis) {
    planes_[axis * 2] = row(3) + row(axis);
    planes_[axis * 2 + 1] = row(3) - row(axis);
  }
  for (vec4& p : planes_) p /= std::max(glm::length(vec3(p)), 1e-20f);
}

namespace {
// Batches smaller than this draw with every batch of the same mesh and look;
// larger ones keep their own persistent draw.
constexpr std::size_t kMergeBelow = 16;
// More see-through runs than this in exact far-to-near order and each look
// draws once, its own instances far to near, looks in the order of their
// farthest instance.
constexpr std::size_t kMaxSeeThroughRuns = 32;
}  // namespace

std::uint32_t Renderer::LookGroupOf(const RenderBatch& b) {
  const std::size_t hash = b.material->LookHash();
  for (std::size_t i = 0; i < lookGroupsUsed_; ++i) {
    const LookGroup& g = lookGroups_[i];
    if (g.mesh == b.mesh.get() && g.hash == hash &&
        (g.material == b.material.get() || g.material->LooksLike(*b.material)))
      return static_cast<std::uint32_t>(i);
  }
  if (lookGroupsUsed_ == lookGroups_.size()) lookGroups_.emplace_back();
  LookGroup& g = lookGroups_[lookGroupsUsed_];
  g.mesh = b.mesh.get();
  g.material = b.material.get();
  g.hash = hash;
  g.matrices.clear();
  g.spheres.clear();
  return static_cast<std::uint32_t>(lookGroupsUsed_++);
}

void Renderer::DrawLookGroups(bool transparent) {
  for (std::size_t i = 0; i < lookGroupsUsed_; ++i) {
    LookGroup& g = lookGroups_[i];
    if (g.matrices.empty() || g.material->isTransparent() != transparent) continue;
    if (!transparent && cullFrom > 0 && g.matrices.size() >= cullFrom) {
      // Like one large batch: only what lies in the view.
      std::size_t kept = 0;
      for (std::size_t i = 0; i < g.matrices.size(); ++i)
        if (InView(g.spheres[i])) g.matrices[kept++] = g.matrices[i];
      stats_.culled += g.matrices.size() - kept;
      g.matrices.resize(kept);
      if (kept == 0) continue;
    }
    MeshDraw d;
    d.mesh = g.mesh;
    d.material = g.material;
    d.matrices = g.matrices.data();
    d.count = g.matrices.size();
    d.transparent = transparent;
    Send(d, transparent ? stats_.transparentDrawCalls : stats_.opaqueDrawCalls);
    g.matrices.clear();
    g.spheres.clear();
  }
}

void Renderer::Send(const MeshDraw& d, int& passDrawCalls) {
  DrawMesh(d);
  ++passDrawCalls;
  ++stats_.drawCalls;
  stats_.instances += d.count;
  if (d.mesh->topology() == MeshTopology::Triangles) stats_.triangles += d.mesh->indices().size() / 3 * d.count;
}

void Renderer::DrawWorld(Scene& scene, const ViewSetup& view) {
  RenderWorld& world = scene.render();
  SetViewPlanes(view);
  DrawOpaque(world);
  // The sky fills only what the opaque pass left at the far plane: on a
  // software rasteriser its per-pixel work is skipped wherever the world stands.
  if (view.clear == CameraClearFlags::Skybox) {
    DrawSky(view);
    ++stats_.skyDrawCalls;
    ++stats_.drawCalls;
    ++stats_.triangles;
  }
  DrawTransparent(world, view);
  // Every copy of the batches is now current.
  for (RenderBatch* b : world.batches()) b->ClearDirty();
}

void Renderer::DrawOpaque(RenderWorld& world) {
  lookGroupsUsed_ = 0;
  for (RenderBatch* b : world.batches()) {
    if (b->material->isTransparent() || b->matrices.empty()) continue;
    if (b->matrices.size() < kMergeBelow) {
      // Only members in the view join their look's draw (a large static mesh,
      // such as a chunk of the world, is a batch of one).
      LookGroup* g = nullptr;
      for (std::size_t i = 0; i < b->matrices.size(); ++i) {
        if (cullFrom > 0 && !InView(b->spheres[i])) {
          ++stats_.culled;
          continue;
        }
        if (g == nullptr) g = &lookGroups_[LookGroupOf(*b)];
        g->matrices.push_back(b->matrices[i]);
        g->spheres.push_back(b->spheres[i]);
      }
      continue;
    }
    if (cullFrom > 0 && b->matrices.size() >= cullFrom) {
      if (b->boundsVersion != b->version) {
        // Recomputed only after a change: a standing world pays nothing here.
        b->boundsVersion = b->version;
        vec3 lo(1e30f), hi(-1e30f);
        for (const vec4& sp : b->spheres) {
          lo = glm::min(lo, vec3(sp) - sp.w);
          hi = glm::max(hi, vec3(sp) + sp.w);
        }
        b->boundsMin = lo;
        b->boundsMax = hi;
      }
      const int whole = BoxInView(b->boundsMin, b->boundsMax);
      if (whole < 0) {
        stats_.culled += b->matrices.size();
        continue;
      }
      matrixScratch_.clear();
      if (whole == 0)
        for (std::size_t i = 0; i < b->matrices.size(); ++i)
          if (InView(b->spheres[i])) matrixScratch_.push_back(b->matrices[i]);
      stats_.culled += whole == 0 ? b->matrices.size() - matrixScratch_.size() : 0;
      if (whole == 0 && matrixScratch_.empty()) continue;
      if (whole == 0 && matrixScratch_.size() < b->matrices.size()) {
        // Part in view: this frame's subset (the kept buffer catches up when all is seen).
        MeshDraw d;
        d.mesh = b->mesh.get();
        d.material = b->material.get();
        d.matrices = matrixScratch_.data();
        d.count = matrixScratch_.size();
        Send(d, stats_.opaqueDrawCalls);
        continue;
      }
    }
    MeshDraw d;
    d.mesh = b->mesh.get();
    d.material = b->material.get();
    d.matrices = b->matrices.data();
    d.count = b->matrices.size();
    d.batchSerial = b->serial;
    d.version = b->version;
    d.rangeBase = b->rangeBase;
    d.dirtyLo = b->dirtyLo;
    d.dirtyHi = b->dirtyHi;
    Send(d, stats_.opaqueDrawCalls);
  }
  DrawLookGroups(false);
}

void Renderer::DrawTransparent(RenderWorld& world, const ViewSetup& view) {
  const auto& batches = world.batches();
  sortScratch_.clear();
  // Depth along the view direction: row 2 of the view matrix.
  const vec4 depthRow(view.view[0][2], view.view[1][2], view.view[2][2], view.view[3][2]);
  for (std::uint32_t bi = 0; bi < batches.size(); ++bi) {
    const RenderBatch& b = *batches[bi];
    if (!b.material->isTransparent()) continue;
    for (std::uint32_t i = 0; i < b.matrices.size(); ++i) {
      if (cullFrom > 0 && !InView(b.spheres[i])) {
        ++stats_.culled;
        continue;
      }
      const vec4 centre = b.matrices[i] * vec4(b.mesh->bounds().center, 1.0f);
      sortScratch_.push_back({glm::dot(depthRow, centre), bi, i});
    }
  }
  if (sortScratch_.empty()) return;
  // Far first; ties keep batch order so the picture does not flicker.
  std::stable_sort(sortScratch_.begin(), sortScratch_.end(),
                   [](const SortItem& a, const SortItem& b) { return a.depth > b.depth; });
  // Neighbours in depth order of one mesh and look go out as one instanced draw.
  itemGroup_.resize(sortScratch_.size());
  std::size_t runs = 0;
  for (std::size_t k = 0; k < sortScratch_.size(); ++k) {
    itemGroup_[k] = LookGroupOf(*batches[sortScratch_[k].batch]);
    runs += k == 0 || itemGroup_[k] != itemGroup_[k - 1];
  }
  if (runs > kMaxSeeThroughRuns) {
    // Too many changes of look: one draw per look, far to near inside it.
    for (std::size_t k = 0; k < sortScratch_.size(); ++k)
      lookGroups_[itemGroup_[k]].matrices.push_back(
          batches[sortScratch_[k].batch]->matrices[sortScratch_[k].index]);
    // Groups were made in the order of their farthest instance, and draw so.
    DrawLookGroups(true);
    return;
  }
  std::size_t start = 0;
  while (start < sortScratch_.size()) {
    const std::uint32_t group = itemGroup_[start];
    std::size_t end = start;
    matrixScratch_.clear();
    while (end < sortScratch_.size() && itemGroup_[end] == group) {
      const SortItem& item = sortScratch_[end++];
      matrixScratch_.push_back(batches[item.batch]->matrices[item.index]);
    }
    MeshDraw d;
    d.mesh = lookGroups_[group].mesh;
    d.material = lookGroups_[group].material;
    d.matrices = matrixScratch_.data();
    d.count = matrixScratch_.size();
    d.transparent = true;
    Send(d, stats_.transparentDrawCalls);
    start = end;
  }
}

void Renderer::DrawParticleSources(Scene& scene, const ViewSetup& view) {
  const std::vector<ParticleSource*>& sources = scene.render().particleSources.members();
  if (sources.empty()) return;
  SetViewPlanes(view);
  const vec4 depthRow(view.view[0][2], view.view[1][2], view.view[2][2], view.view[3][2]);
  auto depth = [&](vec3 p) { return glm::dot(depthRow, vec4(p, 1.0f)); };
  quadScratch_.clear();
  runScratch_.clear();
  for (ParticleSource* s : sources) {
    const Material* material = s->particleMaterial();
    if (material == nullptr) continue;
    const std::size_t begin = quadScratch_.size();
    s->AppendParticleQuads(quadScratch_);
    // Only what the camera can see, far to near within the source.
    auto last = std::remove_if(quadScratch_.begin() + begin, quadScratch_.end(), [&](const ParticleQuad& q) {
      return cullFrom > 0 && !InView(vec4(q.center, q.size * 0.7072f));
    });
    stats_.culled += static_cast<std::size_t>(quadScratch_.end() - last);
    quadScratch_.erase(last, quadScratch_.end());
    if (quadScratch_.size() == begin) continue;
    std::stable_sort(quadScratch_.begin() + begin, quadScratch_.end(),
                     [&](const ParticleQuad& a, const ParticleQuad& b) { return depth(a.center) > depth(b.center); });
    vec3 sum(0.0f);
    for (std::size_t i = begin; i < quadScratch_.size(); ++i) sum += quadScratch_[i].center;
    runScratch_.push_back({depth(sum / static_cast<float>(quadScratch_.size() - begin)), begin,
                           quadScratch_.size(), material});
  }
  std::stable_sort(runScratch_.begin(), runScratch_.end(),
                   [](const QuadRun& a, const QuadRun& b) { return a.depth > b.depth; });
  // The camera's right and up in the world: rows 0 and 1 of the view matrix.
  const vec3 right(view.view[0][0], view.view[1][0], view.view[2][0]);
  const vec3 up(view.view[0][1], view.view[1][1], view.view[2][1]);
  for (const QuadRun& run : runScratch_) {
    particleScratch_.clear();
    for (std::size_t i = run.begin; i < run.end; ++i) {
      const ParticleQuad& q = quadScratch_[i];
      const vec3 r = right * (q.size * 0.5f), u = up * (q.size * 0.5f);
      const ParticleVertex bl{q.center - r - u, {0, 0}, q.color};
      const ParticleVertex tl{q.center - r + u, {0, 1}, q.color};
      const ParticleVertex tr{q.center + r + u, {1, 1}, q.color};
      const ParticleVertex br{q.center + r - u, {1, 0}, q.color};
      particleScratch_.insert(particleScratch_.end(), {bl, tl, tr, bl, tr, br});
    }
    ParticleDraw d;
    d.material = run.material;
    d.vertices = particleScratch_.data();
    d.count = particleScratch_.size();
    DrawParticles(d);
    ++stats_.particleDrawCalls;
    ++stats_.drawCalls;
    stats_.particleQuads += run.end - run.begin;
    stats_.triangles += d.count / 3;
  }
}


void Renderer::FlushUi() {
  if (uiScratch_.empty() || uiTexture_ == nullptr) return;
  UiDraw d;
  d.texture = uiTexture_;
  d.vertices = uiScratch_.data();
  d.count = uiScratch_.size();
  DrawUi(d, uiWidth_, uiHeight_);
  ++stats_.uiDrawCalls;
  ++stats_.drawCalls;
  stats_.uiQuads += d.count / 6;
  stats_.triangles += d.count / 3;
  uiScratch_.clear();
}

void Renderer::Quad(const Texture* texture, const vec2 c[4], vec2 uvMin, vec2 uvMax, vec4 color) {
  if (texture != uiTexture_) FlushUi();
  uiTexture_ = texture;
  const UiVertex bl{c[0], uvMin, color};
  const UiVertex tl{c[1], {uvMin.x, uvMax.y}, color};
  const UiVertex tr{c[2], uvMax, color};
  const UiVertex br{c[3], {uvMax.x, uvMin.y}, color};
  uiScratch_.insert(uiScratch_.end(), {bl, tl, tr, bl, tr, br});
}

void Renderer::DrawOverlay(Scene& scene, int width, int height) {
  OverlaySource* overlay = scene.render().overlay;
  if (overlay == nullptr) return;
  uiScratch_.clear();
  uiTexture_ = nullptr;
  uiWidth_ = width;
  uiHeight_ = height;
  overlay->DrawOverlay(*this);
  FlushUi();
}

}  // namespace Engine
