// Voice bookkeeping and mixing. Mix copies what it needs under the lock, renders without it,
// and writes play positions back, so the main thread never waits for a whole buffer.
#include "Engine/Audio/AudioMixer.h"

#include "Engine/Core/Log.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Engine {

struct AudioMixer::Voice {
  uint32_t generation = 1;
  bool active = false;
  std::shared_ptr<const AudioClip> clip;
  VoiceParams params;
  double cursor = 0;   // play position in clip frames
  uint32_t seeks = 0;  // bumped when the main thread moves the cursor, so Mix does not overwrite it
  uint64_t order = 0;  // start order, for dropping the oldest
  float lastLeft = -1, lastRight = -1;  // gains of the previous buffer (ramped from); below 0: none yet
  // The louder channel's gain, as of the listener epoch and group volume beside
  // it (a burst of voices over the limit asks for every voice's at each start).
  float loudness = 0;
  uint64_t loudnessEpoch = 0;  // 0: not worked out for these parameters
  float loudnessGroupVolume = 0;
};

// One voice's share of a Mix call, copied out under the lock.
struct AudioMixer::Job {
  uint32_t slot, generation, seeks;
  std::shared_ptr<const AudioClip> clip;  // keeps the samples alive while rendering unlocked
  std::shared_ptr<AudioMixerGroup> released;  // a finished voice's group, let go outside the lock
  double cursor, step;
  bool loop, finished;
  Gains from, to;
};

namespace {

float ClampPitch(float p) { return std::clamp(p, -3.0f, 3.0f); }

float Rolloff(float distance, float minDistance, float maxDistance) {
  if (distance >= maxDistance) return 0;
  if (distance <= minDistance) return 1;
  return 1 - (distance - minDistance) / (maxDistance - minDistance);
}

}  // namespace

// Overlapping breaks and shots add up past full scale. Below the knee the sum
// passes untouched, so quiet voices are never turned down (no gain that rides
// on the loud ones, hence no pumping); above it the curve bends smoothly, with
// no corner, toward full scale, which it never reaches: a louder sum still
// sounds louder instead of being flattened into a square wave.
float AudioMixer::SoftClip(float x) {
  constexpr float kKnee = 0.8f, kRoom = 1.0f - kKnee;
  const float a = std::fabs(x);
  if (std::isnan(x)) return 0.0f;
  if (a <= kKnee) return x;
  const float over = (a - kKnee) / kRoom;
  return std::copysign(kKnee + kRoom * over / (1.0f + over), x);
}

AudioMixer::AudioMixer(AudioMixerSettings settings) : settings_(settings) {
  settings_.sampleRate = std::max(settings_.sampleRate, 1);
  settings_.maxVoices = std::max(settings_.maxVoices, 1);
  // Sized once so that Mix never allocates on the device thread.
  voices_.reserve(size_t(settings_.maxVoices));
  freeSlots_.reserve(size_t(settings_.maxVoices));
  jobs_.reserve(size_t(settings_.maxVoices));
}

AudioMixer::~AudioMixer() = default;

AudioMixer::Voice* AudioMixer::Find(VoiceHandle h) {
  if (h.slot >= voices_.size()) return nullptr;
  Voice& v = voices_[h.slot];
  return v.active && v.generation == h.generation ? &v : nullptr;
}

const AudioMixer::Voice* AudioMixer::Find(VoiceHandle h) const { return const_cast<AudioMixer*>(this)->Find(h); }

void AudioMixer::Free(uint32_t slot) {
  Voice& v = voices_[slot];
  v.active = false;
  v.clip.reset();
  v.params.group.reset();
  if (++v.generation == 0) v.generation = 1;
  freeSlots_.push_back(slot);
  --playing_;
}

AudioMixer::Gains AudioMixer::GainsOf(const VoiceParams& p) const {
  const float base = std::max(p.volume, 0.0f) * masterVolume_ * (p.group ? p.group->volume() : 1.0f);
  const float blend = std::clamp(p.spatialBlend, 0.0f, 1.0f);
  if (blend == 0) return {base, base};
  const vec3 toSource = p.position - listenerPosition_;
  const float distance = glm::length(toSource);
  const float attenuation = Rolloff(distance, p.minDistance, p.maxDistance);
  // Equal-power pan, scaled so that the two channels together carry the power of flat playback.
  const float side = distance > 1e-4f ? glm::dot(toSource / distance, listenerRight_) : 0.0f;
  const float angle = (std::clamp(side, -1.0f, 1.0f) + 1) * float(std::numbers::pi / 4);
  const float left = attenuation * std::numbers::sqrt2_v<float> * std::cos(angle);
  const float right = attenuation * std::numbers::sqrt2_v<float> * std::sin(angle);
  return {base * (1 - blend + blend * left), base * (1 - blend + blend * right)};
}

void AudioMixer::DropQuietest() {
  Voice* victim = nullptr;
  float quietest = 0;
  for (Voice& v : voices_) {
    if (!v.active) continue;
    const float groupVolume = v.params.group ? v.params.group->volume() : 1.0f;
    if (v.loudnessEpoch != listenerEpoch_ || !(v.loudnessGroupVolume == groupVolume)) {
      const Gains g = GainsOf(v.params);
      v.loudness = std::max(g.left, g.right);
      v.loudnessEpoch = listenerEpoch_;
      v.loudnessGroupVolume = groupVolume;
    }
    const float gain = v.loudness;
    if (!victim || gain < quietest || (gain == quietest && v.order < victim->order)) {
      victim = &v;
      quietest = gain;
    }
  }
  if (victim) Free(uint32_t(victim - voices_.data()));
}

VoiceHandle AudioMixer::Play(std::shared_ptr<const AudioClip> clip, const VoiceParams& params) {
  if (!clip) {
    Log::Warning("Audio: Play called without a clip");
    return {};
  }
  std::lock_guard lock(mutex_);
  if (playing_ >= settings_.maxVoices) DropQuietest();
  uint32_t slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    slot = uint32_t(voices_.size());
    voices_.emplace_back();
  }
  Voice& v = voices_[slot];
  v.active = true;
  v.params = params;
  v.params.pitch = ClampPitch(params.pitch);
  v.cursor = v.params.pitch < 0 ? clip->frameCount() - 1 : 0;
  v.clip = std::move(clip);
  ++v.seeks;
  v.order = started_++;
  v.lastLeft = v.lastRight = -1;
  v.loudnessEpoch = 0;
  ++playing_;
  return {slot, v.generation};
}

bool AudioMixer::Stop(VoiceHandle h) {
  std::lock_guard lock(mutex_);
  if (!Find(h)) return false;
  Free(h.slot);
  return true;
}

bool AudioMixer::IsPlaying(VoiceHandle h) const {
  std::lock_guard lock(mutex_);
  return Find(h) != nullptr;
}

bool AudioMixer::SetParams(VoiceHandle h, const VoiceParams& params) {
  std::lock_guard lock(mutex_);
  Voice* v = Find(h);
  if (!v) return false;
  v->params = params;
  v->params.pitch = ClampPitch(params.pitch);
  v->loudnessEpoch = 0;
  return true;
}

bool AudioMixer::SetPosition(VoiceHandle h, vec3 position) {
  std::lock_guard lock(mutex_);
  Voice* v = Find(h);
  if (!v) return false;
  v->params.position = position;
  v->loudnessEpoch = 0;
  return true;
}

std::optional<float> AudioMixer::Time(VoiceHandle h) const {
  std::lock_guard lock(mutex_);
  const Voice* v = Find(h);
  if (!v) return std::nullopt;
  return float(v->cursor / v->clip->sampleRate());
}

bool AudioMixer::SetTime(VoiceHandle h, float seconds) {
  std::lock_guard lock(mutex_);
  Voice* v = Find(h);
  if (!v) return false;
  const double last = v->clip->frameCount() - 1;
  v->cursor = std::clamp(double(seconds) * v->clip->sampleRate(), 0.0, last);
  ++v->seeks;
  return true;
}

int AudioMixer::playingCount() const {
  std::lock_guard lock(mutex_);
  return playing_;
}

void AudioMixer::SetPaused(bool paused) {
  std::lock_guard lock(mutex_);
  paused_ = paused;
}

bool AudioMixer::paused() const {
  std::lock_guard lock(mutex_);
  return paused_;
}

void AudioMixer::SetMasterVolume(float volume) {
  std::lock_guard lock(mutex_);
  masterVolume_ = std::max(volume, 0.0f);
  ++listenerEpoch_;
}

void AudioMixer::SetListener(vec3 position, vec3 forward, vec3 up) {
  std::lock_guard lock(mutex_);
  listenerPosition_ = position;
  const vec3 right = glm::cross(up, forward);
  // A degenerate orientation keeps the last good one rather than panning at random.
  if (glm::length(right) > 1e-6f) listenerRight_ = glm::normalize(right);
  ++listenerEpoch_;
}

std::shared_ptr<AudioMixerGroup> AudioMixer::Group(std::string_view name) {
  std::lock_guard lock(mutex_);
  for (auto& g : groups_)
    if (g->name() == name) return g;
  return groups_.emplace_back(std::make_shared<AudioMixerGroup>(std::string(name)));
}

void AudioMixer::Mix(float* out, int frames) {
  if (frames <= 0) return;
  std::fill(out, out + 2 * size_t(frames), 0.0f);
  {
    std::lock_guard lock(mutex_);
    for (uint32_t slot = 0; slot < voices_.size(); ++slot) {
      const Voice& v = voices_[slot];
      if (!v.active || (paused_ && !v.params.ignorePause) || v.params.pitch == 0) continue;
      const Gains to = GainsOf(v.params);
      const Gains from = v.lastLeft < 0 ? to : Gains{v.lastLeft, v.lastRight};
      const double step = double(v.params.pitch) * v.clip->sampleRate() / settings_.sampleRate;
      jobs_.push_back({slot, v.generation, v.seeks, v.clip, nullptr, v.cursor, step, v.params.loop, false, from, to});
    }
  }

  for (Job& job : jobs_) job.finished = !Render(job, out, frames);
  for (int i = 0; i < 2 * frames; ++i) out[i] = SoftClip(out[i]);

  {
    std::lock_guard lock(mutex_);
    for (Job& job : jobs_) {
      Voice& v = voices_[job.slot];
      if (!v.active || v.generation != job.generation) continue;  // stopped or replaced meanwhile
      v.lastLeft = job.to.left;
      v.lastRight = job.to.right;
      if (v.seeks != job.seeks) continue;  // moved meanwhile: the main thread's position wins
      v.cursor = job.cursor;
      if (job.finished) {
        job.released = std::move(v.params.group);
        Free(job.slot);
      }
    }
  }
  jobs_.clear();  // the last reference to a clip or group may go here, outside the lock
}

bool AudioMixer::Render(Job& job, float* out, int frames) {
  const AudioClip& clip = *job.clip;
  const int count = clip.frameCount();
  const int channels = clip.channels();
  const float* samples = clip.samples().data();
  const float rampStep = 1.0f / float(frames);
  for (int i = 0; i < frames; ++i) {
    if (!job.loop && (job.cursor < 0 || job.cursor >= count)) return false;
    const int i0 = int(job.cursor);
    const float t = float(job.cursor - i0);
    const int i1 = i0 + 1 < count ? i0 + 1 : (job.loop ? 0 : i0);
    const float* a = samples + size_t(i0) * channels;
    const float* b = samples + size_t(i1) * channels;
    const float left = a[0] + (b[0] - a[0]) * t;
    const float right = channels == 2 ? a[1] + (b[1] - a[1]) * t : left;
    // Gains glide across the buffer so that moving sources and volume changes do not click.
    const float k = float(i) * rampStep;
    out[2 * i] += left * (job.from.left + (job.to.left - job.from.left) * k);
    out[2 * i + 1] += right * (job.from.right + (job.to.right - job.from.right) * k);
    job.cursor += job.step;
    if (job.loop && (job.cursor < 0 || job.cursor >= count)) {
      job.cursor -= std::floor(job.cursor / count) * count;
      if (job.cursor >= count) job.cursor = 0;  // rounding right at the wrap
    }
  }
  return job.loop || (job.cursor >= 0 && job.cursor < count);
}

}  // namespace Engine
