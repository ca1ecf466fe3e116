// Input: the per-frame snapshot game components read (touches with phases,
// mouse, keys, named axes, screen size), fed by one InputSource.
#pragma once

#include "Engine/Core/ScreenSize.h"
#include "Engine/Input/InputSource.h"
#include "Engine/Input/KeyCode.h"
#include "Engine/Math/Math.h"

#include <bitset>
#include <memory>
#include <string_view>
#include <vector>

namespace Engine {

class Scene;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  TouchPhase phase = TouchPhase::Began;
  // Screen pixels, origin bottom-left, y up.
  vec2 position{0.0f};
  // Movement since the previous frame (zero in the Began frame).
  vec2 deltaPosition{0.0f};
  // Where the finger went down.
  vec2 startPosition{0.0f};
  // The touch mirrors the left mouse button.
  bool fromMouse = false;
};

class Input {
 public:
  struct Settings {
    // "Mouse X"/"Mouse Y" per pixel of mouse movement.
    float mouseAxisScale = 0.1f;
    // When on, "Horizontal"/"Vertical" ramp toward the keys at `axisSensitivity`
    // units a second and fall back at `axisGravity`, snapping through zero on a
    // reversal. Off (the default), they are the raw -1, 0 or 1.
    bool smoothAxes = false;
    float axisSensitivity = 3.0f;
    float axisGravity = 3.0f;
  };

  Input() = default;
  explicit Input(std::shared_ptr<InputSource> source) : source_(std::move(source)) {}
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // ---- source and scene ----
  void SetSource(std::shared_ptr<InputSource> source) { source_ = std::move(source); }
  InputSource* source() const { return source_.get(); }
  // Makes this the input of `scene` (its services do this for the scene's own
  // input): focus changes are passed on as OnApplicationFocus calls, and the
  // screen size becomes the scene's.
  void AttachTo(Scene& scene);

  // ---- frame ----
  // Takes this frame's events from the source and rebuilds the snapshot.
  // `unscaledDeltaTime` drives axis smoothing only.
  void NewFrame(float unscaledDeltaTime = 0.0f);
  // Feeds events directly (they join the next NewFrame, before the source's).
  void Queue(const InputEvent& e) { pending_.push_back(e); }

  Settings settings;

  // ---- touches ----
  int touchCount() const { return static_cast<int>(touches_.size()); }
  // Touches in the order they began; out of range logs and returns an empty touch.
  Touch GetTouch(int index) const;
  const std::vector<Touch>& touches() const { return touches_; }
  // The touch of a finger, or null.
  const Touch* FindTouch(int fingerId) const;

  // ---- mouse ----
  bool GetMouseButton(int button) const;
  bool GetMouseButtonDown(int button) const;
  bool GetMouseButtonUp(int button) const;
  vec2 mousePosition() const { return mousePosition_; }
  // Mouse movement this frame in pixels (y up).
  vec2 mouseDelta() const { return mouseDelta_; }
  vec2 mouseScrollDelta() const { return scrollDelta_; }

  // ---- keys ----
  bool GetKey(KeyCode key) const;
  bool GetKeyDown(KeyCode key) const;
  bool GetKeyUp(KeyCode key) const;
  bool anyKey() const { return keysHeld_.any() || mouseHeld_ != 0; }
  bool anyKeyDown() const { return keysDown_.any() || mouseDown_ != 0; }

  // ---- axes ----
  // "Horizontal" (A/D, left/right arrows), "Vertical" (S/W, down/up arrows),
  // "Mouse X", "Mouse Y" (mouse movement times settings.mouseAxisScale).
  // An unknown name logs and gives 0.
  float GetAxis(std::string_view name) const;
  // The same without smoothing.
  float GetAxisRaw(std::string_view name) const;

  // ---- window ----
  ScreenSize screen() const { return screen_; }
  void SetScreenSize(int width, int height);
  bool hasFocus() const { return focus_; }

 private:
  enum class Channel { Finger, Key, Mouse };
  struct ChannelId {
    Channel channel;
    int id;
    bool operator==(const ChannelId&) const = default;
  };
  bool Apply(const InputEvent& e, std::vector<ChannelId>& blocked);
  bool Sanitise(InputEvent& e);
  void BeginTouch(const InputEvent& e);
  void EndTouch(Touch& t, const InputEvent& e, TouchPhase phase);
  void ReleaseEverything();
  float RawKeysAxis(KeyCode neg1, KeyCode neg2, KeyCode pos1, KeyCode pos2) const;
  static float Smooth(float current, float target, float dt, const Settings& s);

  std::shared_ptr<InputSource> source_;
  std::vector<InputEvent> pending_;
  std::vector<InputEvent> incoming_;

  std::vector<Touch> touches_;
  std::vector<vec2> previousPositions_;  // per touch, at the end of the previous frame

  static constexpr std::size_t kKeys = static_cast<std::size_t>(KeyCode::Count);
  std::bitset<kKeys> keysHeld_, keysDown_, keysUp_;
  unsigned mouseHeld_ = 0, mouseDown_ = 0, mouseUp_ = 0;
  vec2 mousePosition_{0.0f};
  vec2 mouseDelta_{0.0f};
  vec2 scrollDelta_{0.0f};
  float smoothHorizontal_ = 0.0f;
  float smoothVertical_ = 0.0f;

  ScreenSize screen_{};
  bool focus_ = true;
  bool warnedNonFinite_ = false;

  Scene* scene_ = nullptr;
};

}  // namespace Engine
