// OpenGL 3.3 core back-end: instanced mesh draws with cached instance buffers,
// a full-screen sky behind the opaque pass, blended see-through draws and screen-space UI quads.
#include "Engine/Render/GlRenderer.h"

#include "Engine/Core/Log.h"
#include "Engine/Render/GlShaders.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Mesh.h"
#include "Engine/Render/RenderTexture.h"
#include "Engine/Render/Texture.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstring>

namespace Engine {

namespace {
// GPU copies no frame has used for this many frames are freed.
constexpr std::uint64_t kUnusedFrames = 120;

// Returns 0 on failure, having already deleted the shader object, and leaves the driver's message,
// cut to 1023 characters, in `log`. On success `log` is not touched and the caller owns the
// shader.
GLuint Compile(GLenum kind, std::string_view src, std::string& log) {
  GLuint s = glCreateShader(kind);
  const char* text = src.data();
  // A string_view need not end in a zero byte, so the length goes to GL explicitly.
  const GLint len = static_cast<GLint>(src.size());
  glShaderSource(s, 1, &text, &len);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buf[1024] = {};
    glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
    log = buf;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// A mat4 attribute takes four consecutive locations, one per column: 3 to 6, at byte offsets 0,
// 16, 32 and 48 of a 64-byte stride. The divisor of 1 steps them once per instance rather than per
// vertex. The target VAO and the instance buffer must both be bound beforehand, because GL records
// the bound buffer in each pointer call.
void SetupInstanceAttributes() {
  for (int c = 0; c < 4; ++c) {
    glEnableVertexAttribArray(3 + c);
    glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, sizeof(mat4),
                          reinterpret_cast<void*>(sizeof(vec4) * c));
    glVertexAttribDivisor(3 + c, 1);
  }
}
}  // namespace

// A linked program with its uniform locations. ProgramFor also keeps one with id 0 for a shader
// that failed, so the failure is remembered. viewSerial starts at 0 while BeginView counts from 1,
// so a new program gets its view uniforms on first use.
struct GlRenderer::Program {
  GLuint id = 0;
  std::unordered_map<std::string, GLint> locations;
  std::uint64_t viewSerial = 0;  // the view whose uniforms it holds
  GLint Loc(const char* name) {
    auto it = locations.find(name);
    if (it != locations.end()) return it->second;
    const GLint l = glGetUniformLocation(id, name);
    // A location of -1 is cached too, so a uniform the shader lacks is looked up only once.
    locations.emplace(name, l);
    return l;
  }
};

// Buffers of one mesh, keyed by its serial. `version` is the mesh version last uploaded, and
// `lastUsed` is the frame number that Sweep compares.
struct GlRenderer::GpuMesh {
  GLuint vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
  GLenum mode = GL_TRIANGLES;
  std::uint64_t version = 0;
  std::uint64_t lastUsed = 0;
};

// A vertex array plus its buffer of model matrices. The vertex array also names the vertex and
// index buffers of the mesh it was built with, so it depends on that GpuMesh keeping the same
// buffer names.
struct GlRenderer::GpuInstances {
  GLuint vao = 0, vbo = 0;
  std::size_t capacity = 0;  // matrices
  std::uint64_t version = 0;
  std::uint64_t lastUsed = 0;
};

struct GlRenderer::GpuTexture {
  GLuint id = 0;
  std::uint64_t version = 0;
  std::uint64_t lastUsed = 0;
};

// Framebuffer with a colour texture and a depth-stencil renderbuffer. A width of 0 means there is
// no usable storage, which ReadPixels checks before it reads.
struct GlRenderer::GpuTarget {
  GLuint fbo = 0, color = 0, depth = 0;
  int width = 0, height = 0;
  std::uint64_t lastUsed = 0;
};

std::unique_ptr<GlRenderer> GlRenderer::Create() {
  if (SDL_GL_GetCurrentContext() == nullptr) {
    Log::Error("[render] no current GL context for the GL renderer");
    return nullptr;
  }
  // epoxy_gl_version gives ten times the major version plus the minor, so 3.2 arrives as 32, is
  // refused, and is logged as 32 / 10 = 3 and 32 % 10 = 2.
  if (!epoxy_is_desktop_gl() || epoxy_gl_version() < 33) {
    Log::Error("[render] OpenGL 3.3 or later is needed; this context offers {}.{}",
               epoxy_gl_version() / 10, epoxy_gl_version() % 10);
    return nullptr;
  }
  std::unique_ptr<GlRenderer> r(new GlRenderer());
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const char* device = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  r->description_ = std::string(version ? version : "?") + ", " + (device ? device : "?");
  // The sky has no vertex attributes, but a core profile still refuses to draw without a vertex
  // array bound, so it gets an empty one.
  glGenVertexArrays(1, &r->skyVao_);
  glGenVertexArrays(1, &r->uiVao_);
  glGenBuffers(1, &r->uiVbo_);
  // The attribute pointers record uiVbo_ by name, so this layout is set once here and DrawUi can
  // replace the buffer's storage without repeating it. Locations 0, 1 and 2 must match the inputs
  // of the UI vertex shader.
  glBindVertexArray(r->uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, r->uiVbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                        reinterpret_cast<void*>(offsetof(UiVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                        reinterpret_cast<void*>(offsetof(UiVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                        reinterpret_cast<void*>(offsetof(UiVertex, color)));
  // Same scheme as the UI array, but with three-component positions, since particles arrive in
  // world space.
  glGenVertexArrays(1, &r->particleVao_);
  glGenBuffers(1, &r->particleVbo_);
  glBindVertexArray(r->particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, r->particleVbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                        reinterpret_cast<void*>(offsetof(ParticleVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                        reinterpret_cast<void*>(offsetof(ParticleVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                        reinterpret_cast<void*>(offsetof(ParticleVertex, color)));
  glBindVertexArray(0);
  return r;
}

GlRenderer::~GlRenderer() {
  if (SDL_GL_GetCurrentContext() == nullptr) return;  // the context took everything with it
  for (auto& [_, p] : programs_)
    if (p->id) glDeleteProgram(p->id);
  for (auto& [_, m] : meshes_) {
    glDeleteBuffers(1, &m->vbo);
    glDeleteBuffers(1, &m->ibo);
  }
  // Only the vertex arrays and matrix buffers belong to these entries; the mesh buffers they refer
  // to were deleted through meshes_.
  for (auto* map : {&batches_, &streams_})
    for (auto& [_, b] : *map) {
      glDeleteVertexArrays(1, &b->vao);
      glDeleteBuffers(1, &b->vbo);
    }
  for (auto& [_, t] : textures_) glDeleteTextures(1, &t->id);
  for (auto& [_, t] : targets_) {
    glDeleteFramebuffers(1, &t->fbo);
    glDeleteTextures(1, &t->color);
    glDeleteRenderbuffers(1, &t->depth);
  }
  glDeleteVertexArrays(1, &skyVao_);
  glDeleteVertexArrays(1, &uiVao_);
  glDeleteBuffers(1, &uiVbo_);
  glDeleteVertexArrays(1, &particleVao_);
  glDeleteBuffers(1, &particleVbo_);
}

// Builds a program the first time its name is asked for and serves it from programs_ afterwards.
// Names starting with '#' select the built-in passes, and other names go to the mesh shader table.
// Returns null when the shader is unknown or fails to build, and callers then skip the draw.
GlRenderer::Program* GlRenderer::ProgramFor(const std::string& name) {
  auto& slot = programs_[name];
  // A slot that exists with id 0 is an earlier failure: return null at once, so the build is not
  // retried and the error not logged on each draw.
  if (slot) return slot->id ? slot.get() : nullptr;
  slot = std::make_unique<Program>();
  GlShaders::Source src = name == "#sky" ? GlShaders::Sky()
                          : name == "#ui" ? GlShaders::Ui()
                          : name == "#particles" ? GlShaders::Particles()
                                          : GlShaders::Mesh(name);
  if (src.vertex.empty()) {
    Log::Error("[render] the GL renderer has no shader '{}'", name);
    return nullptr;
  }
  std::string log;
  GLuint vs = Compile(GL_VERTEX_SHADER, src.vertex, log);
  // The fragment stage is compiled only if the vertex stage succeeded, so `log` holds the message
  // of the stage that failed.
  GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, src.fragment, log) : 0;
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    Log::Error("[render] shader '{}' did not compile: {}", name, log);
    return nullptr;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // Attached shaders are only marked for deletion here; GL frees them when the program itself is
  // deleted.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buf[1024] = {};
    glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
    Log::Error("[render] shader '{}' did not link: {}", name, buf);
    glDeleteProgram(p);
    return nullptr;
  }
  // The id is stored only after a successful link, which is what makes the slot count as usable.
  slot->id = p;
  glUseProgram(p);
  // Every draw binds its texture to unit 0, so the sampler is set once here and keeps its value in
  // the program.
  glUniform1i(slot->Loc("uTexture"), 0);
  return slot.get();
}

// Finds or creates the GPU copy of a mesh and uploads it again when its version has changed.
// Marking it used in this frame keeps Sweep from freeing it while it is still drawn. It may unbind
// the current vertex array, so DrawMesh calls it before binding its own.
GlRenderer::GpuMesh* GlRenderer::MeshFor(const Mesh& mesh) {
  auto& slot = meshes_[mesh.serial()];
  if (!slot) {
    slot = std::make_unique<GpuMesh>();
    glGenBuffers(1, &slot->vbo);
    glGenBuffers(1, &slot->ibo);
  }
  if (slot->version != mesh.version()) {
    // Same buffer names with new contents: vertex arrays naming them stay valid.
    slot->version = mesh.version();
    // The index buffer binding is part of the vertex array's state. Without this unbind, binding
    // the index buffer below would replace the one recorded in whichever vertex array was last in
    // use.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, slot->vbo);
    glBufferData(GL_ARRAY_BUFFER, mesh.vertices().size() * sizeof(Vertex), mesh.vertices().data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, slot->ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, mesh.indices().size() * sizeof(std::uint32_t),
                 mesh.indices().data(), GL_STATIC_DRAW);
    slot->indexCount = static_cast<GLsizei>(mesh.indices().size());
    slot->mode = mesh.topology() == MeshTopology::Lines ? GL_LINES : GL_TRIANGLES;
  }
  slot->lastUsed = frame_;
  return slot.get();
}

// Binds the texture to the active texture unit, uploading it first if its version has changed.
// Callers select unit 0 beforehand. A null texture is replaced by the shared white one, so the
// shaders need no untextured variant.
unsigned GlRenderer::TextureFor(const Texture* texture) {
  if (texture == nullptr) texture = Texture::White().get();
  auto& slot = textures_[texture->serial()];
  if (!slot) {
    slot = std::make_unique<GpuTexture>();
    glGenTextures(1, &slot->id);
  }
  slot->lastUsed = frame_;
  glBindTexture(GL_TEXTURE_2D, slot->id);
  if (slot->version != texture->version()) {
    slot->version = texture->version();
    // GL's first row is the bottom one: upload bottom first so v = 0 is the bottom.
    Pixels flipped = texture->pixels();
    flipped.FlipRows();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, flipped.width, flipped.height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, flipped.rgba.data());
    // Point filtering keeps hard texels when magnified and uses mipmaps when minified. The linear
    // case builds no mipmaps, so its minifying filter must not ask for them, or GL would treat the
    // texture as incomplete.
    const bool point = texture->filter() == FilterMode::Point;
    if (point) glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, point ? GL_NEAREST_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
    const GLint wrap = texture->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  }
  return slot->id;
}

// Finds or creates the framebuffer for a render texture and allocates its storage again when the
// size differs. Returns null if the framebuffer is incomplete, which makes BeginFrame give up the
// frame.
GlRenderer::GpuTarget* GlRenderer::TargetFor(const RenderTexture& target) {
  auto& slot = targets_[target.serial()];
  if (!slot) {
    slot = std::make_unique<GpuTarget>();
    glGenFramebuffers(1, &slot->fbo);
    glGenTextures(1, &slot->color);
    glGenRenderbuffers(1, &slot->depth);
  }
  slot->lastUsed = frame_;
  if (slot->width != target.width() || slot->height != target.height()) {
    slot->width = target.width();
    slot->height = target.height();
    glBindTexture(GL_TEXTURE_2D, slot->color);
    // A null data pointer reserves storage without filling it; BeginView's clear gives the
    // contents their first values.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, slot->width, slot->height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindRenderbuffer(GL_RENDERBUFFER, slot->depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, slot->width, slot->height);
    glBindFramebuffer(GL_FRAMEBUFFER, slot->fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, slot->color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              slot->depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      Log::Error("[render] render texture {}x{} is not usable", slot->width, slot->height);
      // Zeroing the size makes the next call with a real size differ again, so it retries the
      // allocation instead of returning a broken target.
      slot->width = slot->height = 0;
      return nullptr;
    }
  }
  return slot.get();
}

// Binds the destination and resets the depth, blend and culling state that the draws rely on.
// Returns false, before touching that state, when the render texture cannot be used.
bool GlRenderer::BeginFrame(const FrameSetup& frame) {
  drawingToTexture_ = frame.target != nullptr;
  if (frame.target != nullptr) {
    GpuTarget* t = TargetFor(*frame.target);
    if (t == nullptr) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Only the window's size is remembered, for ReadPixels without a target; render textures keep
    // their size in their GpuTarget.
    width_ = frame.width;
    height_ = frame.height;
  }
  glViewport(0, 0, frame.width, frame.height);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  // Meshes wind counter-clockwise seen from outside.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  return true;
}

// Keeps a copy of the view and raises viewSerial_, which makes each program reload its view
// uniforms at its next use. The environment is held by pointer and must stay valid until the
// view's draws are done. The depth clears need depth writes enabled, which is why draws that turn
// them off turn them back on.
void GlRenderer::BeginView(const ViewSetup& view) {
  view_ = view;
  ++viewSerial_;
  switch (view.clear) {
    case CameraClearFlags::Skybox:
    case CameraClearFlags::SolidColor: {
      // A render texture keeps the colour's alpha (icons on a clear background);
      // the window is always opaque.
      const vec4 c = view.clear == CameraClearFlags::Skybox
                         ? vec4(view.environment->skyHorizon, 1.0f)
                         : vec4(vec3(view.clearColor), drawingToTexture_ ? view.clearColor.a : 1.0f);
      glClearColor(c.r, c.g, c.b, c.a);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    }
    case CameraClearFlags::Depth:
      // Colour is kept and only depth is reset, so this view draws over what earlier views left.
      glClear(GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClearFlags::Nothing:
      break;
  }
}

// Makes the program current and uploads the view's uniforms at most once per view. Uniform values
// live in the program object, so later draws with the same program skip straight out.
void GlRenderer::UseViewUniforms(Program& p) {
  glUseProgram(p.id);
  if (p.viewSerial == viewSerial_) return;
  p.viewSerial = viewSerial_;
  const Environment& e = *view_.environment;
  auto v3 = [&](const char* n, vec3 v) {
    // Shaders declare different subsets of these uniforms, so a missing one (-1) is skipped.
    if (GLint l = p.Loc(n); l >= 0) glUniform3fv(l, 1, glm::value_ptr(v));
  };
  if (GLint l = p.Loc("uViewProjection"); l >= 0)
    glUniformMatrix4fv(l, 1, GL_FALSE, glm::value_ptr(view_.viewProjection));
  if (GLint l = p.Loc("uInverseViewProjection"); l >= 0) {
    // The inverse is worked out only for a program that declares it.
    const mat4 inv = glm::inverse(view_.viewProjection);
    glUniformMatrix4fv(l, 1, GL_FALSE, glm::value_ptr(inv));
  }
  v3("uSunDirection", view_.sunDirection);
  v3("uSunColor", view_.sunColor);
  v3("uAmbient", e.ambient);
  v3("uSkyZenith", e.skyZenith);
  v3("uSkyHorizon", e.skyHorizon);
  v3("uGroundColor", e.groundColor);
  v3("uCameraPosition", view_.cameraPosition);
  // smoothstep is undefined when its edges meet or cross, so the end is kept at least 0.01 past
  // the start: a start and end of 50 become 50 and 50.01.
  if (GLint l = p.Loc("uFog"); l >= 0) glUniform2f(l, e.fogStart, std::max(e.fogEnd, e.fogStart + 0.01f));
}

// The shader puts the sky at depth 1.0, the same value a cleared depth buffer holds. A strict
// less-than test would therefore reject it everywhere.
void GlRenderer::DrawSky(const ViewSetup&) {
  Program* p = ProgramFor("#sky");
  if (p == nullptr) return;
  UseViewUniforms(*p);
  // At the far plane, after the opaque pass: only pixels nothing covers pass.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glBindVertexArray(skyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glDepthMask(GL_TRUE);
}

// Draws d.count instances of a mesh in one call. Batches with a serial keep their matrices on the
// GPU between frames and send only changes, while other draws send all their matrices each time
// through a buffer shared by the draws of that mesh.
void GlRenderer::DrawMesh(const MeshDraw& d) {
  if (d.count == 0 || d.mesh == nullptr || d.material == nullptr || d.mesh->indices().empty()) return;
  // Settled before MeshFor, so nothing is uploaded for a mesh whose shader is unavailable.
  Program* p = ProgramFor(d.material->shader());
  if (p == nullptr) return;
  GpuMesh* gm = MeshFor(*d.mesh);

  // The instance buffer: a batch's own (kept between frames) or the mesh's stream.
  auto& slot = d.batchSerial != 0 ? batches_[d.batchSerial] : streams_[d.mesh->serial()];
  bool fresh = false;
  // The vertex array is set up once, recording the mesh's vertex and index buffers together with
  // this entry's matrix buffer. MeshFor refills buffers under the same names, so later mesh
  // changes need no new setup.
  if (!slot) {
    slot = std::make_unique<GpuInstances>();
    glGenVertexArrays(1, &slot->vao);
    glGenBuffers(1, &slot->vbo);
    glBindVertexArray(slot->vao);
    glBindBuffer(GL_ARRAY_BUFFER, gm->vbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, uv)));
    // Vertex colour sits at location 7 because the instance matrix occupies 3 to 6.
    glEnableVertexAttribArray(7);
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, color)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gm->ibo);
    // The per-instance pointers must record the matrix buffer, so it replaces the mesh's vertex
    // buffer as the bound array buffer first.
    glBindBuffer(GL_ARRAY_BUFFER, slot->vbo);
    SetupInstanceAttributes();
    fresh = true;
  }
  GpuInstances& gi = *slot;
  gi.lastUsed = frame_;
  glBindVertexArray(gi.vao);
  glBindBuffer(GL_ARRAY_BUFFER, gi.vbo);
  const bool persistent = d.batchSerial != 0;
  // A stream is always refilled, since another draw of the same mesh may have overwritten it. A
  // batch is refilled only when its version differs from the one held.
  if (!persistent || fresh || gi.version != d.version) {
    if (d.count > gi.capacity) {
      // Room to grow, so a batch gaining members does not reallocate each time.
      gi.capacity = persistent ? d.count + d.count / 2 + 16 : d.count;
      // New storage loses the old contents, so the whole set is sent afterwards. A batch of 100
      // gets room for 100 + 50 + 16 = 166 matrices and can grow to that size without coming back
      // here.
      glBufferData(GL_ARRAY_BUFFER, gi.capacity * sizeof(mat4), nullptr,
                   persistent ? GL_DYNAMIC_DRAW : GL_STREAM_DRAW);
      glBufferSubData(GL_ARRAY_BUFFER, 0, d.count * sizeof(mat4), d.matrices);
    } else if (persistent && !fresh && gi.version == d.rangeBase) {
      // Only what changed since the copy we hold.
      const std::size_t hi = std::min(d.dirtyHi, d.count);
      // The upper end is clamped to the current count in case the batch has shrunk: a dirty range
      // of 8 to 12 with a count of 10 sends matrices 8 and 9, starting at byte 512. An empty range
      // sends nothing.
      if (d.dirtyLo < hi)
        glBufferSubData(GL_ARRAY_BUFFER, d.dirtyLo * sizeof(mat4), (hi - d.dirtyLo) * sizeof(mat4),
                        d.matrices + d.dirtyLo);
    } else {
      if (!persistent)  // orphan the old contents rather than wait for the GPU
        glBufferData(GL_ARRAY_BUFFER, gi.capacity * sizeof(mat4), nullptr, GL_STREAM_DRAW);
      glBufferSubData(GL_ARRAY_BUFFER, 0, d.count * sizeof(mat4), d.matrices);
    }
    // Recorded after every kind of upload, because a partial update is allowed only when this
    // equals the draw's rangeBase.
    gi.version = d.version;
  }

  UseViewUniforms(*p);
  const Material& m = *d.material;
  const vec4 color = m.color();
  glUniform4fv(p->Loc("uColor"), 1, glm::value_ptr(color));
  const vec2 scale = m.textureScale();
  glUniform2fv(p->Loc("uTextureScale"), 1, glm::value_ptr(scale));
  // Not every mesh shader has these, so the material is asked only for the ones the program uses.
  for (const char* f : {"_Alpha", "_Contrast"})
    if (GLint l = p->Loc(f); l >= 0) glUniform1f(l, m.GetFloat(f));
  glActiveTexture(GL_TEXTURE0);
  TextureFor(m.mainTexture().get());

  if (d.transparent) {
    glEnable(GL_BLEND);
    // Colour blends; the target's alpha stays opaque for read-back and PNGs.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glDepthMask(GL_FALSE);
  } else {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  }
  // With an index buffer bound, the null pointer is a byte offset of 0 into it.
  glDrawElementsInstanced(gm->mode, gm->indexCount, GL_UNSIGNED_INT, nullptr,
                          static_cast<GLsizei>(d.count));
  // Depth writes go back on after a see-through draw, because a later depth clear would otherwise
  // have no effect.
  glDepthMask(GL_TRUE);
}

// Draws UI triangles in the order given, later ones over earlier ones, with no depth test or
// culling. The shader needs only the screen size, so view uniforms are not loaded. Depth testing
// and culling are restored at the end for the draws that follow.
void GlRenderer::DrawUi(const UiDraw& d, int width, int height) {
  Program* p = ProgramFor("#ui");
  if (p == nullptr || d.count == 0) return;
  glUseProgram(p->id);
  glUniform2f(p->Loc("uScreen"), static_cast<float>(width), static_cast<float>(height));
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
  glActiveTexture(GL_TEXTURE0);
  TextureFor(d.texture);
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
  // Capacity doubles past the need: 600 vertices reserve 1200, so a later draw of 1000 keeps that
  // size and one of 1300 raises it to 2600. Allocating the storage anew on each draw lets the
  // driver hand out fresh memory instead of waiting for earlier draws to finish with it.
  if (d.count > uiCapacity_) uiCapacity_ = d.count * 2;
  glBufferData(GL_ARRAY_BUFFER, uiCapacity_ * sizeof(UiVertex), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, d.count * sizeof(UiVertex), d.vertices);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(d.count));
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glDisable(GL_BLEND);
}

void GlRenderer::DrawParticles(const ParticleDraw& d) {
  Program* p = ProgramFor("#particles");
  if (p == nullptr || d.count == 0 || d.material == nullptr) return;
  UseViewUniforms(*p);
  const Material& m = *d.material;
  const vec4 color = m.color();
  glUniform4fv(p->Loc("uColor"), 1, glm::value_ptr(color));
  // A material without this value counts as fully opaque; leaving the uniform alone would keep the
  // previous draw's value.
  glUniform1f(p->Loc("_Alpha"), m.HasFloat("_Alpha") ? m.GetFloat("_Alpha") : 1.0f);
  glActiveTexture(GL_TEXTURE0);
  TextureFor(m.mainTexture().get());
  // Behind blocks they hide; they never hide each other or what comes later.
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  // Particle triangles show from both sides, whichever way they wind.
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  const bool additive = m.shader() == Shaders::kParticleAdditive;
  // Additive particles add their colour, weighted by alpha, to what is there, so their order does
  // not matter; the others cover it in proportion to alpha. Either way the target's alpha is kept.
  glBlendFuncSeparate(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  if (d.count > particleCapacity_) particleCapacity_ = d.count * 2;
  glBufferData(GL_ARRAY_BUFFER, particleCapacity_ * sizeof(ParticleVertex), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, d.count * sizeof(ParticleVertex), d.vertices);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(d.count));
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glDisable(GL_BLEND);
}

void GlRenderer::Finish() { glFinish(); }

void GlRenderer::EndFrame() {
  // Leaves no vertex array bound, so index buffer bindings made between frames cannot alter one.
  glBindVertexArray(0);
  ++frame_;
  if (frame_ % kUnusedFrames == 0) Sweep();
}

// Frees GPU copies that have gone unused for more than kUnusedFrames. As it runs every 120 frames,
// an entry goes 121 to 240 frames after its last use: one last used in frame 119 survives the
// sweep at 120 and goes at 240. Compiled programs are kept. A source drawn again later simply gets
// a new copy.
void GlRenderer::Sweep() {
  auto old = [&](std::uint64_t used) { return frame_ - used > kUnusedFrames; };
  for (auto* map : {&batches_, &streams_})
    std::erase_if(*map, [&](auto& kv) {
      if (!old(kv.second->lastUsed)) return false;
      glDeleteVertexArrays(1, &kv.second->vao);
      glDeleteBuffers(1, &kv.second->vbo);
      return true;
    });
  std::erase_if(meshes_, [&](auto& kv) {
    if (!old(kv.second->lastUsed)) return false;
    // A VAO of a stream or batch may still name these buffers; those went above
    // or are in use (and then so is the mesh).
    glDeleteBuffers(1, &kv.second->vbo);
    glDeleteBuffers(1, &kv.second->ibo);
    return true;
  });
  std::erase_if(textures_, [&](auto& kv) {
    if (!old(kv.second->lastUsed)) return false;
    glDeleteTextures(1, &kv.second->id);
    return true;
  });
  // Only drawing into a target counts as use; reading it back does not. Once it is freed here,
  // ReadPixels reports it as never drawn.
  std::erase_if(targets_, [&](auto& kv) {
    if (!old(kv.second->lastUsed)) return false;
    glDeleteFramebuffers(1, &kv.second->fbo);
    glDeleteTextures(1, &kv.second->color);
    glDeleteRenderbuffers(1, &kv.second->depth);
    return true;
  });
}

// Reads back a render texture, or the window when `target` is null, with the top row first.
// Returns empty Pixels after logging when there is nothing to read. It looks the target up
// directly rather than through TargetFor, so that asking never creates one.
Pixels GlRenderer::ReadPixels(RenderTexture* target) {
  int w = width_, h = height_;
  if (target != nullptr) {
    auto it = targets_.find(target->serial());
    if (it == targets_.end() || it->second->width == 0) {
      Log::Error("[render] nothing has been drawn into this render texture");
      return {};
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, it->second->fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    w = it->second->width;
    h = it->second->height;
  } else {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // The window's image is in the back buffer only until the buffers are swapped, so the read has
    // to come before that.
    glReadBuffer(GL_BACK);
  }
  if (w <= 0 || h <= 0) {
    Log::Error("[render] nothing has been drawn to read back");
    return {};
  }
  Pixels out(w, h);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
  out.FlipRows();  // GL starts at the bottom row
  return out;
}

}  // namespace Engine
