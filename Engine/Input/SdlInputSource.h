// The input source of a real window: translates SDL events (touch, mouse,
// keyboard, window focus and size) into screen pixels with the origin bottom-left.
#pragma once

#include "Engine/Input/InputSource.h"

#include <SDL.h>

#include <functional>
#include <map>
#include <utility>

namespace Engine {

class SdlInputSource : public InputSource {
 public:
  struct Settings {
    // The left mouse button also reports as finger 0, so tap and hold work
    // with a mouse on desktop.
    bool mouseAsTouch = true;
    // The cursor is held (captured look): every mouse event, and the finger
    // it mirrors, is at the window's centre; only the movement counts.
    bool pointerAtCentre = false;
  };

  // `width` x `height` is the window's size until a resize event says otherwise.
  SdlInputSource(int width, int height);
  // Takes the size from the window.
  explicit SdlInputSource(SDL_Window* window);

  Settings settings;
  // Called with every event that is not input (the application's own business).
  std::function<void(const SDL_Event&)> onOtherEvent;

  // Drains SDL's queue (SDL_PollEvent) and translates each event.
  void Collect(std::vector<InputEvent>& out) override;
  // Translates one event; the application may call it from its own event loop.
  void Translate(const SDL_Event& e, std::vector<InputEvent>& out);

  bool quitRequested() const { return quit_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  vec2 MousePixel(int x, int y) const;
  vec2 FingerPixel(float x, float y) const;
  int FingerIdFor(SDL_TouchID touch, SDL_FingerID finger, bool create);
  bool IdInUse(int id) const;

  int width_ = 0;
  int height_ = 0;
  bool sizeAnnounced_ = false;
  bool quit_ = false;
  bool mouseFingerDown_ = false;
  std::map<std::pair<SDL_TouchID, SDL_FingerID>, int> fingers_;
};

}  // namespace Engine
