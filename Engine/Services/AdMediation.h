// Ad mediation: loads and shows full-screen ads (interstitial, rewarded) and
// hands out banner views. Its events reach their listeners on the main thread.
// LocalAdMediation is the working stand-in; a real SDK would sit behind this too.
#pragma once

#include "Engine/Core/Event.h"

#include <memory>
#include <string>

namespace Engine {

enum class AdFormat { Interstitial, Rewarded };
const char* Name(AdFormat format);

// What an opening ad tells about itself.
struct AdInfo {
  AdFormat format = AdFormat::Interstitial;
  std::string network;
};

enum class BannerSize { Standard };  // 320 x 50 points

// Banner position codes.
enum BannerPosition : int { kBannerTop = 0, kBannerBottom, kBannerTopLeft, kBannerTopRight,
                            kBannerBottomLeft, kBannerBottomRight, kBannerCenter };

class BannerView {
 public:
  virtual ~BannerView() = default;
  virtual void SetPosition(int positionCode) = 0;
  virtual void SetActive(bool visible) = 0;
  virtual bool active() const = 0;
};

class AdMediation {
 public:
  virtual ~AdMediation() = default;
  virtual void Load(AdFormat format) = 0;
  virtual bool IsReady(AdFormat format) const = 0;
  // Shows the loaded ad of the format; without one, a show failure follows.
  virtual void Show(AdFormat format) = 0;
  virtual std::shared_ptr<BannerView> GetBannerView(BannerSize size) = 0;

  Event<AdInfo> onInterstitialOpening;
  Event<> onInterstitialClosed;
  Event<> onInterstitialLoaded;
  Event<> onRewardedLoaded;
  Event<AdInfo> onRewardedOpening;
  Event<> onRewardedClosed;
  Event<> onRewardedCompleted;
  Event<AdFormat, std::string> onLoadFailed;
  Event<AdFormat, std::string> onShowFailed;
};

}  // namespace Engine
