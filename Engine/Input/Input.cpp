// The input snapshot: applies a frame's device events in order, at most one
// change of state per finger, key or button a frame (later ones wait a frame),
// so every touch shows Began and Ended in frames of their own.
#include "Engine/Input/Input.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Engine {

namespace {

// Turns queued device events into state that game code polls. NewFrame clears last frame's
// changes, takes the held-back events followed by the new ones from source_, and runs each through
// Apply. Apply marks a finger, key or button as blocked once it changes, and later events for it
// go to pending_ for the next frame. Touch movement and smoothed axes are worked out after all
// events are in, and focus changes reach the scene last.
bool Valid(KeyCode k) { return k > KeyCode::None && k < KeyCode::Count; }
std::size_t Bit(KeyCode k) { return static_cast<std::size_t>(k); }

}  // namespace

// The scene is kept by address, so it must stay alive while attached. It gets the current size at
// once rather than at the next resize.
void Input::AttachTo(Scene& scene) {
  scene_ = &scene;
  scene.SetScreenSize(screen_);
}

// ---------------------------------------------------------------- frame

// Positions and movements as a device could report them: a value that is not
// finite drops the event, one far off any screen is held at the bound.
bool Input::Sanitise(InputEvent& e) {
  constexpr float kBound = 1e5f;  // pixels
  const bool finite = std::isfinite(e.position.x) && std::isfinite(e.position.y) &&
                      std::isfinite(e.delta.x) && std::isfinite(e.delta.y);
  // Must come before the clamps, which do not reliably remove NaN. The warning is logged once, so
  // a faulty device cannot flood the log.
  if (!finite) {
    if (!warnedNonFinite_) Log::Warning("[input] an event with a value that is not finite was dropped");
    warnedNonFinite_ = true;
    return false;
  }
  e.position = glm::clamp(e.position, vec2(-kBound), vec2(kBound));
  e.delta = glm::clamp(e.delta, vec2(-kBound), vec2(kBound));
  return true;
}

void Input::NewFrame(float unscaledDeltaTime) {
  // Touches that ended or were cancelled last frame are gone now.
  std::size_t w = 0;
  // Compacts in place: w never passes i, so the surviving touches keep their order.
  for (std::size_t i = 0; i < touches_.size(); ++i) {
    const TouchPhase p = touches_[i].phase;
    if (p == TouchPhase::Ended || p == TouchPhase::Canceled) continue;
    touches_[w] = touches_[i];
    touches_[w].phase = TouchPhase::Stationary;  // provisional; events and motion decide
    ++w;
  }
  touches_.resize(w);
  // Runs parallel to touches_, with the same index for the same finger; BeginTouch appends to
  // both. It holds where each touch stood before this frame's events.
  previousPositions_.resize(w);
  for (std::size_t i = 0; i < w; ++i) previousPositions_[i] = touches_[i].position;

  keysDown_.reset();
  keysUp_.reset();
  mouseDown_ = mouseUp_ = 0;
  mouseDelta_ = vec2(0.0f);
  scrollDelta_ = vec2(0.0f);

  incoming_.clear();
  incoming_.swap(pending_);  // events held back last frame come first
  if (source_) source_->Collect(incoming_);

  std::vector<ChannelId> blocked;
  std::vector<bool> focusChanges;
  // The size is read again on each pass, so releases appended by ReleaseEverything are still
  // handled in this frame, after the events already listed.
  for (std::size_t i = 0; i < incoming_.size(); ++i) {
    InputEvent e = incoming_[i];  // copy: Apply may queue more events
    if (!Sanitise(e)) continue;
    if (e.type == InputEvent::Type::Focus) {
      if (e.flag == focus_) continue;
      focus_ = e.flag;
      focusChanges.push_back(e.flag);
      if (!focus_) ReleaseEverything();  // queues releases at the end of this frame's list
      continue;
    }
    // A tap whose down and up arrive together is split here: the down applies now, the up waits
    // and applies next frame. As the channel stays blocked until the frame ends, its events keep
    // their order.
    if (!Apply(e, blocked)) pending_.push_back(e);
  }

  for (std::size_t i = 0; i < touches_.size(); ++i) {
    Touch& t = touches_[i];
    const bool begun = t.phase == TouchPhase::Began;
    t.deltaPosition = begun ? vec2(0.0f) : t.position - previousPositions_[i];
    // Only a touch still marked Stationary can become Moved, so Began, Ended and Canceled are not
    // overwritten.
    if (t.phase == TouchPhase::Stationary && t.position != previousPositions_[i])
      t.phase = TouchPhase::Moved;
  }

  const float h = GetAxisRaw("Horizontal"), v = GetAxisRaw("Vertical");
  // Unscaled time keeps the axes responding when the game clock is slowed or stopped.
  smoothHorizontal_ = Smooth(smoothHorizontal_, h, unscaledDeltaTime, settings);
  smoothVertical_ = Smooth(smoothVertical_, v, unscaledDeltaTime, settings);

  // Sent last, so a handler that reads input sees the finished frame.
  if (scene_ != nullptr)
    for (bool f : focusChanges) scene_->SendApplicationFocus(f);
}

// Returns false only when the event must wait for the next frame; true means it was applied or
// dropped.
bool Input::Apply(const InputEvent& e, std::vector<ChannelId>& blocked) {
  using T = InputEvent::Type;
  auto isBlocked = [&](ChannelId c) {
    return std::find(blocked.begin(), blocked.end(), c) != blocked.end();
  };
  auto findTouch = [&](int id) -> Touch* {
    for (Touch& t : touches_)
      if (t.fingerId == id) return &t;
    return nullptr;
  };
  switch (e.type) {
    case T::FingerDown: {
      const ChannelId c{Channel::Finger, e.id};
      if (isBlocked(c)) return false;
      if (findTouch(e.id) != nullptr) {
        Log::Warning("[input] finger {} went down while already down; ignored", e.id);
        return true;
      }
      BeginTouch(e);
      blocked.push_back(c);
      return true;
    }
    case T::FingerMove: {
      // Moves that follow a down in the same frame wait too, so a touch reports its starting
      // position while in Began.
      if (isBlocked({Channel::Finger, e.id})) return false;
      if (Touch* t = findTouch(e.id)) t->position = e.position;
      return true;
    }
    case T::FingerUp:
    case T::FingerCancel: {
      const ChannelId c{Channel::Finger, e.id};
      if (isBlocked(c)) return false;
      Touch* t = findTouch(e.id);
      if (t == nullptr) return true;
      EndTouch(*t, e, e.type == T::FingerUp ? TouchPhase::Ended : TouchPhase::Canceled);
      // Blocking after the end keeps a new press with the same finger id until next frame, when
      // the ended touch has been removed and findTouch no longer finds it.
      blocked.push_back(c);
      return true;
    }
    case T::KeyDown:
    case T::KeyUp: {
      if (!Valid(e.key)) return true;
      const ChannelId c{Channel::Key, static_cast<int>(e.key)};
      if (isBlocked(c)) return false;
      const bool down = e.type == T::KeyDown;
      if (keysHeld_.test(Bit(e.key)) == down) return true;  // repeat, or release of a free key
      keysHeld_.set(Bit(e.key), down);
      (down ? keysDown_ : keysUp_).set(Bit(e.key));
      blocked.push_back(c);
      return true;
    }
    case T::MouseDown:
    case T::MouseUp: {
      // Eight buttons, one bit each in the held, down and up masks.
      if (e.id < 0 || e.id >= 8) return true;
      const ChannelId c{Channel::Mouse, e.id};
      if (isBlocked(c)) return false;
      const bool down = e.type == T::MouseDown;
      const unsigned bit = 1u << e.id;
      if (((mouseHeld_ & bit) != 0) == down) return true;
      mouseHeld_ = down ? (mouseHeld_ | bit) : (mouseHeld_ & ~bit);
      (down ? mouseDown_ : mouseUp_) |= bit;
      // The click brings its own position, so it is right even if no move event came before it.
      mousePosition_ = e.position;
      blocked.push_back(c);
      return true;
    }
    case T::MouseMove:
      mousePosition_ = e.position;
      // Movements add up over the frame, while for the position the last event wins.
      mouseDelta_ += e.delta;
      return true;
    case T::MouseWheel:
      scrollDelta_ += e.delta;
      return true;
    case T::Resize:
      SetScreenSize(e.size.x, e.size.y);
      return true;
    case T::Focus:
      return true;  // handled by NewFrame
  }
  return true;
}

void Input::BeginTouch(const InputEvent& e) {
  Touch t;
  t.fingerId = e.id;
  t.phase = TouchPhase::Began;
  t.position = t.startPosition = e.position;
  t.fromMouse = e.fromMouse;
  touches_.push_back(t);
  previousPositions_.push_back(e.position);
}

void Input::EndTouch(Touch& t, const InputEvent& e, TouchPhase phase) {
  if (t.phase == TouchPhase::Began) return;  // unreachable: the channel is blocked
  // The lift-off point counts towards the final deltaPosition, which NewFrame computes afterwards.
  t.position = e.position;
  t.phase = phase;
}

// Focus lost: nothing stays held (the releases would go to another window).
void Input::ReleaseEverything() {
  // Releases are queued as events instead of clearing the held state, so they pass through Apply
  // and readers see the key, button or touch end. One whose channel already changed this frame
  // waits for the next.
  InputEvent e;
  for (std::size_t k = 1; k < kKeys; ++k)
    if (keysHeld_.test(k)) {
      e = {};
      e.type = InputEvent::Type::KeyUp;
      e.key = static_cast<KeyCode>(k);
      incoming_.push_back(e);
    }
  for (int b = 0; b < 8; ++b)
    if (mouseHeld_ & (1u << b)) {
      e = {};
      e.type = InputEvent::Type::MouseUp;
      e.id = b;
      e.position = mousePosition_;
      incoming_.push_back(e);
    }
  for (const Touch& t : touches_) {
    e = {};
    e.type = InputEvent::Type::FingerCancel;
    e.id = t.fingerId;
    e.position = t.position;
    incoming_.push_back(e);
  }
}

// ---------------------------------------------------------------- reads

Touch Input::GetTouch(int index) const {
  if (index < 0 || index >= touchCount()) {
    Log::Error("[input] GetTouch({}) out of range ({} touches)", index, touchCount());
    return Touch{};
  }
  return touches_[static_cast<std::size_t>(index)];
}

// The pointer leads into touches_, so it must not be kept past the next NewFrame, which moves and
// removes entries.
const Touch* Input::FindTouch(int fingerId) const {
  for (const Touch& t : touches_)
    if (t.fingerId == fingerId) return &t;
  return nullptr;
}

static bool MouseBit(unsigned mask, int button) {
  // The range is tested first because shifting by a negative or too large amount is undefined.
  return button >= 0 && button < 8 && (mask & (1u << button)) != 0;
}
bool Input::GetMouseButton(int button) const { return MouseBit(mouseHeld_, button); }
bool Input::GetMouseButtonDown(int button) const { return MouseBit(mouseDown_, button); }
bool Input::GetMouseButtonUp(int button) const { return MouseBit(mouseUp_, button); }

bool Input::GetKey(KeyCode key) const { return Valid(key) && keysHeld_.test(Bit(key)); }
bool Input::GetKeyDown(KeyCode key) const { return Valid(key) && keysDown_.test(Bit(key)); }
bool Input::GetKeyUp(KeyCode key) const { return Valid(key) && keysUp_.test(Bit(key)); }

float Input::RawKeysAxis(KeyCode neg1, KeyCode neg2, KeyCode pos1, KeyCode pos2) const {
  const float pos = (GetKey(pos1) || GetKey(pos2)) ? 1.0f : 0.0f;
  const float neg = (GetKey(neg1) || GetKey(neg2)) ? 1.0f : 0.0f;
  // Opposite keys held together cancel out to 0.
  return pos - neg;
}

float Input::GetAxisRaw(std::string_view name) const {
  if (name == "Horizontal")
    return RawKeysAxis(KeyCode::A, KeyCode::LeftArrow, KeyCode::D, KeyCode::RightArrow);
  if (name == "Vertical")
    return RawKeysAxis(KeyCode::S, KeyCode::DownArrow, KeyCode::W, KeyCode::UpArrow);
  if (name == "Mouse X") return mouseDelta_.x * settings.mouseAxisScale;
  if (name == "Mouse Y") return mouseDelta_.y * settings.mouseAxisScale;
  Log::Error("[input] unknown axis \"{}\"", name);
  return 0.0f;
}

float Input::GetAxis(std::string_view name) const {
  if (settings.smoothAxes) {
    if (name == "Horizontal") return smoothHorizontal_;
    if (name == "Vertical") return smoothVertical_;
  }
  // Mouse axes are not smoothed and always take this path, as do unknown names, which log an error
  // there.
  return GetAxisRaw(name);
}

float Input::Smooth(float current, float target, float dt, const Settings& s) {
  if (target != 0.0f) {
    // With a sensitivity of 3 and dt of 0.1, going from -0.6 towards 1 restarts at 0 and gives
    // 0.3, not -0.3.
    if (current * target < 0.0f) current = 0.0f;  // reversal snaps through zero
    const float step = s.axisSensitivity * dt;
    return target > current ? std::min(target, current + step) : std::max(target, current - step);
  }
  const float step = s.axisGravity * dt;
  // With no key held the value falls back towards 0 from either side, and the max and min stop it
  // from crossing over.
  return current > 0.0f ? std::max(0.0f, current - step) : std::min(0.0f, current + step);
}

void Input::SetScreenSize(int width, int height) {
  // Zero is accepted; a negative size leaves the previous one in force, here and in the scene.
  if (width < 0 || height < 0) {
    Log::Error("[input] screen size {}x{} refused", width, height);
    return;
  }
  screen_ = {width, height};
  if (scene_ != nullptr) scene_->SetScreenSize(screen_);
}

}  // namespace Engine
