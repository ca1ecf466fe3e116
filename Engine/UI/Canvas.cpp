// Canvases enrolled in their scene's canvas list (the event system asks for
// them every frame without walking every object), and the screen-covering
// root rectangle.
#include "Engine/UI/Canvas.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Scene.h"
#include "Engine/UI/CanvasList.h"
#include "Engine/UI/RectTransform.h"

#include <algorithm>

namespace Engine {

namespace {

// Keeps a canvas in its scene's list of enabled canvases for as long as it is enabled, and turns
// the screen size into a scale and a centred rectangle. Awake takes the creation number from a
// counter shared by all canvases; OnEnable enrolls through registeredIn_, and disabling,
// destruction and the destructor all leave through Unregister. DriveRoot takes its scale from
// scaleFactor, so the rectangle's size in canvas units times the transform's scale gives the
// screen size again.
std::uint64_t gNextOrder = 0;

}  // namespace

Canvas::~Canvas() { Unregister(); }

void Canvas::Awake() {
  order_ = ++gNextOrder;
  if (!GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
}

void Canvas::OnEnable() { scene().canvases().enabled.Enroll(*this, registeredIn_); }
void Canvas::OnDisable() { Unregister(); }
void Canvas::OnDestroy() { Unregister(); }

void Canvas::Unregister() { EnabledList<Canvas>::Leave(*this, registeredIn_); }

bool Canvas::isRootCanvas() const {
  for (Transform* p = transform().parent(); p != nullptr; p = p->parent())
    if (p->gameObject().GetComponent<Canvas>()) return false;
  return true;
}

Ref<RectTransform> Canvas::rectTransform() const { return GetComponent<RectTransform>(); }

std::vector<Canvas*> Canvas::RootCanvases(const Scene& scene) {
  return scene.canvases().RootCanvases();
}

float Canvas::scaleFactor() const {
  if (!isRootCanvas()) {
    // A nested canvas reports its root's factor; canvases in between fail isRootCanvas and are
    // passed over.
    for (Transform* p = transform().parent(); p != nullptr; p = p->parent())
      if (auto c = p->gameObject().GetComponent<Canvas>(); c && c->isRootCanvas()) return c->scaleFactor();
  }
  const ScreenSize s = scene().screen();
  const float shorterRef = std::min(referenceResolution.x, referenceResolution.y);
  const int shorterScreen = std::min(s.width, s.height);
  // DriveRoot divides by this result, so a zero reference or an empty screen must give 1 and not
  // 0.
  if (!(shorterRef > 0.0f) || shorterScreen <= 0) return 1.0f;
  // A 1920x1080 reference on a 2560x1440 screen gives 1440 / 1080, about 1.33, and DriveRoot then
  // gets a rectangle of 1920x1080 units.
  return static_cast<float>(shorterScreen) / shorterRef;
}

void Canvas::DriveRoot(RectTransform& rt) {
  const ScreenSize s = scene().screen();
  const vec2 screen(static_cast<float>(s.width), static_cast<float>(s.height));
  const float scale = scaleFactor();
  const vec2 size = screen / scale;  // in canvas units
  rt.anchorMin = rt.anchorMax = vec2(0.0f);
  rt.pivot = vec2(0.5f);
  rt.sizeDelta = size;
  // The rectangle is measured from the pivot, which is in the middle, so it starts at minus half
  // the size.
  rt.rect_ = {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
  Transform& t = transform();
  const vec3 centre(screen * 0.5f, 0.0f);
  if (t.position() != centre) t.SetPosition(centre);
  if (t.rotation() != Math::kIdentity) t.SetRotation(Math::kIdentity);
  if (t.localScale() != vec3(scale)) t.SetLocalScale(vec3(scale));
  rt.anchored_ = vec2(centre);
  rt.laidOut_ = true;
}

}  // namespace Engine
