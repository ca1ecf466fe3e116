// SDL event translation. Real touches get the smallest free finger id (0 when
// nothing else is down); the mouse-mirrored finger is always 0.
#include "Engine/Input/SdlInputSource.h"

#include "Engine/Core/Log.h"

namespace Engine {

namespace {

// Turns SDL's event queue into InputEvents. Collect announces the window size on its first call,
// then drains the queue through Translate, which converts keys, buttons and coordinates and offers
// quit and unhandled events to onOtherEvent. Real fingers get small ids from a map keyed by SDL
// touch and finger, and id 0 is shared with the finger that mirrors the left mouse button, so each
// side checks IdInUse before taking it. The pixel conversions depend on width_ and height_, which
// resize events keep current.
KeyCode FromSdl(SDL_Keycode k) {
  // SDL's letter keycodes are consecutive, as are the KeyCode letters, so an offset is enough:
  // SDLK_c is 2 past SDLK_a and gives KeyCode::C.
  if (k >= SDLK_a && k <= SDLK_z)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
  switch (k) {
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_ESCAPE: return KeyCode::Escape;
    case SDLK_RETURN: return KeyCode::Return;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_DELETE: return KeyCode::Delete;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_LALT: return KeyCode::LeftAlt;
    case SDLK_RALT: return KeyCode::RightAlt;
    default: return KeyCode::None;
  }
}

// SDL numbers the middle button before the right one, while InputEvent wants right as 1 and middle
// as 2, hence a table instead of a subtraction. Translate drops the event on -1.
int MouseButton(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
  }
}

}  // namespace

SdlInputSource::SdlInputSource(int width, int height) : width_(width), height_(height) {}

SdlInputSource::SdlInputSource(SDL_Window* window) {
  if (window == nullptr) {
    Log::Error("[input] SDL input source without a window");
    return;
  }
  SDL_GetWindowSize(window, &width_, &height_);
}

// Window rows count down from the top; ours count up from the bottom.
vec2 SdlInputSource::MousePixel(int x, int y) const {
  // With this setting on, only the reported position is pinned; the movement delta in Translate
  // still follows the real mouse.
  if (settings.pointerAtCentre) return {static_cast<float>(width_ / 2), static_cast<float>(height_ / 2)};
  // The extra 1 maps the bottom row to 0: in a window 600 high, row 599 gives 0 and row 0 gives
  // 599.
  return {static_cast<float>(x), static_cast<float>(height_ - 1 - y)};
}

// Touch coordinates are 0..1 across the window, from the top-left.
vec2 SdlInputSource::FingerPixel(float x, float y) const {
  // In a window 800 high, a touch a quarter of the way down (y = 0.25) lands at 600.
  return {x * static_cast<float>(width_), (1.0f - y) * static_cast<float>(height_)};
}

bool SdlInputSource::IdInUse(int id) const {
  if (id == 0 && mouseFingerDown_) return true;
  for (auto& [key, value] : fingers_)
    if (value == id) return true;
  return false;
}

// Gives a known finger the id it already has. A new one gets the smallest free id, so with 0 and 2
// taken it becomes 1; without `create`, an unknown finger gives -1 and nothing is stored.
int SdlInputSource::FingerIdFor(SDL_TouchID touch, SDL_FingerID finger, bool create) {
  const auto key = std::make_pair(touch, finger);
  if (auto it = fingers_.find(key); it != fingers_.end()) return it->second;
  if (!create) return -1;
  int id = 0;
  while (IdInUse(id)) ++id;
  fingers_[key] = id;
  return id;
}

void SdlInputSource::Collect(std::vector<InputEvent>& out) {
  // Sent once, ahead of the queued events, so the reader has a size before the first positions
  // arrive.
  if (!sizeAnnounced_) {
    sizeAnnounced_ = true;
    InputEvent e;
    e.type = InputEvent::Type::Resize;
    e.size = {width_, height_};
    out.push_back(e);
  }
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) Translate(e, out);
}

void SdlInputSource::Translate(const SDL_Event& ev, std::vector<InputEvent>& out) {
  using T = InputEvent::Type;
  InputEvent e;
  switch (ev.type) {
    case SDL_QUIT:
      quit_ = true;
      if (onOtherEvent) onOtherEvent(ev);
      return;

    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Auto-repeat is dropped, so holding a key yields a single KeyDown.
      if (ev.key.repeat != 0) return;
      e.key = FromSdl(ev.key.keysym.sym);
      if (e.key == KeyCode::None) return;
      e.type = ev.type == SDL_KEYDOWN ? T::KeyDown : T::KeyUp;
      out.push_back(e);
      return;
    }

    case SDL_MOUSEMOTION: {
      e.type = T::MouseMove;
      e.position = MousePixel(ev.motion.x, ev.motion.y);
      // SDL's yrel grows downward, so it is negated to match y up.
      e.delta = {static_cast<float>(ev.motion.xrel), -static_cast<float>(ev.motion.yrel)};
      out.push_back(e);
      // Mouse motion made up from a touch does not move the mouse-mirrored finger.
      if (mouseFingerDown_ && ev.motion.which != SDL_TOUCH_MOUSEID) {
        InputEvent f;
        f.type = T::FingerMove;
        f.id = 0;
        f.position = e.position;
        f.fromMouse = true;
        out.push_back(f);
      }
      return;
    }

    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const int button = MouseButton(ev.button.button);
      if (button < 0) return;
      const bool down = ev.type == SDL_MOUSEBUTTONDOWN;
      e.type = down ? T::MouseDown : T::MouseUp;
      e.id = button;
      e.position = MousePixel(ev.button.x, ev.button.y);
      out.push_back(e);
      // Only the left button drives the mirror finger. A click SDL makes from a touch is skipped,
      // because that touch already arrives as its own finger event.
      if (button != 0 || ev.button.which == SDL_TOUCH_MOUSEID) return;
      // The mirror finger: down only when the setting is on, up whenever it is down,
      // so turning the setting off mid-press still ends the touch.
      if (down && (!settings.mouseAsTouch || mouseFingerDown_ || IdInUse(0))) return;
      // A press may have started no mirror finger, for example while a real touch held id 0; its
      // release must not send a stray FingerUp.
      if (!down && !mouseFingerDown_) return;
      mouseFingerDown_ = down;
      InputEvent f;
      f.type = down ? T::FingerDown : T::FingerUp;
      f.id = 0;
      f.position = e.position;
      f.fromMouse = true;
      out.push_back(f);
      return;
    }

    case SDL_MOUSEWHEEL:
      e.type = T::MouseWheel;
      e.delta = {static_cast<float>(ev.wheel.x), static_cast<float>(ev.wheel.y)};
      // A flipped wheel reports opposite signs, and negating them restores the usual direction.
      if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) e.delta = -e.delta;
      out.push_back(e);
      return;

    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Touches SDL makes up from the mouse: we mirror the mouse ourselves.
      if (ev.tfinger.touchId == SDL_MOUSE_TOUCHID) return;
      const bool down = ev.type == SDL_FINGERDOWN;
      // Only a finger going down may claim an id; motion or release of an unknown finger gives -1
      // and is ignored.
      const int id = FingerIdFor(ev.tfinger.touchId, ev.tfinger.fingerId, down);
      if (id < 0) return;
      e.type = down ? T::FingerDown : ev.type == SDL_FINGERUP ? T::FingerUp : T::FingerMove;
      e.id = id;
      e.position = FingerPixel(ev.tfinger.x, ev.tfinger.y);
      out.push_back(e);
      // Freed only after the FingerUp has been queued with this id; the next finger down may then
      // reuse it.
      if (ev.type == SDL_FINGERUP) fingers_.erase({ev.tfinger.touchId, ev.tfinger.fingerId});
      return;
    }

    case SDL_WINDOWEVENT:
      switch (ev.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // Updated at once, so later events in the same drain are converted with the new size.
          width_ = ev.window.data1;
          height_ = ev.window.data2;
          e.type = T::Resize;
          e.size = {width_, height_};
          out.push_back(e);
          return;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
          e.type = T::Focus;
          e.flag = ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
          if (!e.flag) {
            // The input side cancels every touch; forget the SDL ones too.
            fingers_.clear();
            // With the flag cleared, letting go of the button later still sends MouseUp but no
            // second end for the mirror finger.
            mouseFingerDown_ = false;
          }
          out.push_back(e);
          return;
        default:
          break;
      }
      [[fallthrough]];
    default:
      // Window events not handled above also arrive here through the fallthrough.
      if (onOtherEvent) onOtherEvent(ev);
      return;
  }
}

}  // namespace Engine
