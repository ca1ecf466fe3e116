// The game's own ad mediation: ads "load" after a short real-time delay with a
// settable fill, an interstitial covers the screen with a card ("AdOverlay")
// whose close control ("CloseAdButton") works after 2 real seconds, a rewarded
// ad completes after 5 real seconds and may be closed early without its
// reward, and banners are strips ("AdBanner"). Everything lives on one object
// that survives scene changes; events of a call are delivered in the next frame.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Core/Scene.h"
#include "Engine/Services/AdMediation.h"

#include <functional>
#include <optional>
#include <vector>

namespace Engine {

class Button;
class RectTransform;
class Text;

struct LocalAdSettings {
  float loadSeconds = 1.0f;
  bool fill = true;        // off: every load fails ("no fill")
  bool failShow = false;   // on: every show fails and nothing opens
  bool enabled = true;     // off: nothing loads, nothing is ever ready
  float closeDelaySeconds = 2.0f;
  float rewardSeconds = 5.0f;
  float retrySeconds = 5.0f;  // a failed load is tried again after this
  int sortingOrder = 1000;    // above every game canvas
};

class LocalAdMediation : public AdMediation, public std::enable_shared_from_this<LocalAdMediation> {
 public:
  // Builds the service's objects in `scene`; `onInitialized` runs in its first frame.
  static std::shared_ptr<LocalAdMediation> Create(Scene& scene, LocalAdSettings settings = {},
                                                  std::function<void()> onInitialized = {});

  void Load(AdFormat format) override;
  bool IsReady(AdFormat format) const override;
  void Show(AdFormat format) override;
  std::shared_ptr<BannerView> GetBannerView(BannerSize size) override;

  // ---- a tester's controls ----
  void SetFill(bool fill) { settings_.fill = fill; }
  void SetFailShow(bool fail) { settings_.failShow = fail; }
  void SetLoadSeconds(float seconds) { settings_.loadSeconds = seconds; }
  const LocalAdSettings& settings() const { return settings_; }
  // Closes the open ad as its close control would, whether or not that works
  // yet (a rewarded ad closed before completing earns nothing). False when none is open.
  bool Close();
  std::optional<AdFormat> openAd() const { return open_; }
  // Whether the open ad's close control can be used now.
  bool closeUsable() const;
  bool anyBannerVisible() const;

  // Advances loads and the open ad by real seconds and delivers events; its
  // object's component calls it every frame.
  void Tick(float realSeconds);

 private:
  enum class SlotState { Empty, Loading, RetryWait, Ready };
  struct Slot {
    SlotState state = SlotState::Empty;
    float left = 0.0f;
  };
  class Banner;

  void Build(Scene& scene);
  void Post(std::function<void()> event) { outbox_.push_back(std::move(event)); }
  void TickSlot(AdFormat format, float dt);
  void ShowCard(AdFormat format);
  void RefreshCard();
  Slot& slot(AdFormat f) { return slots_[static_cast<int>(f)]; }
  const Slot& slot(AdFormat f) const { return slots_[static_cast<int>(f)]; }

  LocalAdSettings settings_;
  std::function<void()> onInitialized_;
  bool initialized_ = false;
  Slot slots_[2];
  std::optional<AdFormat> open_;
  float openSeconds_ = 0.0f;
  bool rewardCompleted_ = false;
  std::vector<std::function<void()>> outbox_;
  std::vector<std::shared_ptr<Banner>> banners_;

  Ref<GameObject> root_;
  Ref<RectTransform> bannerArea_;
  Ref<GameObject> card_;
  Ref<Text> cardTitle_;
  Ref<Text> cardLine_;
  Ref<Button> closeButton_;
  Ref<Text> closeLabel_;
};

// Drives a LocalAdMediation from its object's frames (real time).
class LocalAdDriver : public Component {
 public:
  std::weak_ptr<LocalAdMediation> service;

 protected:
  void Update() override;
};

}  // namespace Engine
