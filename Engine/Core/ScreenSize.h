// ScreenSize: the pixel size of the screen a scene is shown on.
#pragma once

namespace Engine {

struct ScreenSize {
  int width = 0;
  int height = 0;
  bool known() const { return width > 0 && height > 0; }
  bool operator==(const ScreenSize&) const = default;
};

}  // namespace Engine
