// The per-scene lists of particle sources the renderers draw.
#include "Engine/Render/ParticleDraw.h"

#include <algorithm>
#include <unordered_map>

namespace Engine {

namespace {
// Keeps one list of particle sources per scene, keyed by the scene's address, in a table shared by
// the whole program. Add creates a scene's list when needed and ignores a source already in it,
// and Remove drops the list once it is empty.
std::unordered_map<const Scene*, std::vector<ParticleSource*>>& Lists() {
  static std::unordered_map<const Scene*, std::vector<ParticleSource*>> m;
  return m;
}
}  // namespace

void ParticleSource::Add(const Scene& scene, ParticleSource& source) {
  auto& list = Lists()[&scene];
  if (std::find(list.begin(), list.end(), &source) == list.end()) list.push_back(&source);
}

void ParticleSource::Remove(const Scene& scene, ParticleSource& source) {
  auto it = Lists().find(&scene);
  if (it == Lists().end()) return;
  std::erase(it->second, &source);
  if (it->second.empty()) Lists().erase(it);
}

const std::vector<ParticleSource*>& ParticleSource::In(const Scene& scene) {
  // A scene without sources gets this shared empty list, so looking one up adds no entry to the
  // table.
  static const std::vector<ParticleSource*> none;
  auto it = Lists().find(&scene);
  return it == Lists().end() ? none : it->second;
}

}  // namespace Engine
