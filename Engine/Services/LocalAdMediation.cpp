// The local ad mediation: load timers, the full-screen card, banner strips.
#include "Engine/Services/LocalAdMediation.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Time.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"

#include <cmath>

namespace Engine {

// Plays the part of an ad network inside the game: timers stand for loading, a full-screen card
// for the ad and strips for banners. Create builds the objects, and the driver on the root object
// calls Tick each update. Load starts a slot's timer, TickSlot makes it Ready, Show spends it and
// opens the card, and Close hides the card. Show and Close post their events for Tick to deliver,
// while load results and the earned reward are raised inside Tick itself. At most one card is
// open, tracked by open_.
const char* Name(AdFormat f) { return f == AdFormat::Interstitial ? "interstitial" : "rewarded"; }

namespace {

Ref<RectTransform> Area(Scene& scene, const std::string& name, RectTransform* parent, vec2 anchorMin,
                        vec2 anchorMax, vec2 size, vec2 position = vec2(0)) {
  auto rt = RectTransform::Create(scene, name, parent);
  // The third argument is the midpoint of the anchors: both at (1, 1) give (1, 1), while a full
  // stretch from (0, 0) to (1, 1) gives (0.5, 0.5).
  rt->Set(anchorMin, anchorMax, (anchorMin + anchorMax) * 0.5f, size, position);
  return rt;
}

Ref<Text> Label(Scene& scene, const std::string& name, RectTransform* parent, vec2 size, vec2 position,
                int fontSize, const std::string& text) {
  auto rt = Area(scene, name, parent, vec2(0.5f), vec2(0.5f), size, position);
  auto t = rt->gameObject().AddComponent<Text>();
  t->text = text;
  t->fontSize = fontSize;
  t->alignment = TextAnchor::MiddleCenter;
  t->color = {1, 1, 1, 0.95f};
  t->raycastTarget = false;
  return t;
}

// A banner's anchor for a position code (top centre for unknown codes).
vec2 BannerAnchor(int code) {
  switch (code) {
    case kBannerBottom: return {0.5f, 0.0f};
    case kBannerTopLeft: return {0.0f, 1.0f};
    case kBannerTopRight: return {1.0f, 1.0f};
    case kBannerBottomLeft: return {0.0f, 0.0f};
    case kBannerBottomRight: return {1.0f, 0.0f};
    case kBannerCenter: return {0.5f, 0.5f};
    default: return {0.5f, 1.0f};
  }
}

}  // namespace

// One banner strip; hidden views are kept, not released.
class LocalAdMediation::Banner : public BannerView {
 public:
  explicit Banner(Ref<RectTransform> strip) : strip_(std::move(strip)) {}
  void SetPosition(int code) override {
    if (!strip_) return;
    const vec2 a = BannerAnchor(code);
    // One point serves for both anchors and the third argument, so the strip sits against its edge
    // or corner with no offset; its size is carried over.
    strip_->Set(a, a, a, strip_->sizeDelta, vec2(0));
  }
  void SetActive(bool visible) override {
    if (strip_) strip_->gameObject().SetActive(visible);
  }
  bool active() const override { return strip_ && strip_->gameObject().activeSelf(); }

 private:
  Ref<RectTransform> strip_;
};

std::shared_ptr<LocalAdMediation> LocalAdMediation::Create(Scene& scene, LocalAdSettings settings,
                                                           std::function<void()> onInitialized) {
  auto s = std::shared_ptr<LocalAdMediation>(new LocalAdMediation());
  s->settings_ = settings;
  s->onInitialized_ = std::move(onInitialized);
  // Build calls weak_from_this, which is empty until a shared_ptr owns the object, so this work
  // cannot move into the constructor.
  s->Build(scene);
  return s;
}

void LocalAdMediation::Build(Scene& scene) {
  root_ = scene.CreateGameObject("AdService");
  root_->DontDestroyOnLoad();
  auto canvas = root_->AddComponent<Canvas>();
  canvas->sortingOrder = settings_.sortingOrder;
  canvas->referenceResolution = {1280.0f, 720.0f};  // the card and banner grow with the screen
  // The driver holds the service weakly, so the scene object does not keep it alive.
  root_->AddComponent<LocalAdDriver>()->service = weak_from_this();
  RectTransform* top = canvas->rectTransform().Get();
  // Banners lie under the card: their area comes first.
  bannerArea_ = Area(scene, "AdBanners", top, vec2(0), vec2(1), vec2(0));

  // The card covers the whole screen and takes every pointer.
  auto card = Area(scene, "AdOverlay", top, vec2(0), vec2(1), vec2(0));
  auto back = card->gameObject().AddComponent<Image>();
  back->color = {0.05f, 0.06f, 0.09f, 0.97f};
  cardTitle_ = Label(scene, "AdOverlayTitle", card.Get(), vec2(900, 90), vec2(0, 60), 64, "Advertisement");
  cardLine_ = Label(scene, "AdOverlayLine", card.Get(), vec2(900, 50), vec2(0, -30), 26, "");
  auto close = Area(scene, "CloseAdButton", card.Get(), vec2(1), vec2(1), vec2(150, 56), vec2(-95, -48));
  auto closeBack = close->gameObject().AddComponent<Image>();
  closeBack->color = {0.3f, 0.32f, 0.38f, 0.95f};
  closeButton_ = close->gameObject().AddComponent<Button>();
  closeButton_->targetGraphic = closeBack;
  closeLabel_ = Label(scene, "CloseAdButtonLabel", close.Get(), vec2(150, 56), vec2(0), 24, "Close");
  // A strong pointer here would make a cycle, service to button to listener to service, and the
  // service would never be freed.
  std::weak_ptr<LocalAdMediation> weak = weak_from_this();
  closeButton_->onClick.AddListener([weak] {
    if (auto s = weak.lock()) s->Close();
  });
  card_ = card->gameObject().Self();
  card_->SetActive(false);
}

void LocalAdMediation::Load(AdFormat format) {
  if (!settings_.enabled) return;
  Slot& s = slot(format);
  // A load under way or an ad in hand is kept. From RetryWait, a call starts loading at once and
  // skips the rest of the wait.
  if (s.state == SlotState::Loading || s.state == SlotState::Ready) return;
  s.state = SlotState::Loading;
  s.left = settings_.loadSeconds;
}

bool LocalAdMediation::IsReady(AdFormat format) const {
  return settings_.enabled && slot(format).state == SlotState::Ready;
}

// Failures are posted, not raised inside the call, so a listener does not run before Show has
// returned. The first reason that applies is the one reported.
void LocalAdMediation::Show(AdFormat format) {
  auto fail = [this, format](std::string why) {
    Post([this, format, why] { onShowFailed.Invoke(format, why); });
  };
  if (!settings_.enabled) return fail("ads are turned off");
  if (settings_.failShow) return fail("the ad could not be shown");
  if (open_) return fail("another ad is open");
  if (slot(format).state != SlotState::Ready) return fail("no ad is loaded");
  // An ad is good for one showing; the format needs another Load before it can be shown again.
  slot(format).state = SlotState::Empty;
  ShowCard(format);
  const AdInfo info{format, "local"};
  if (format == AdFormat::Interstitial)
    Post([this, info] { onInterstitialOpening.Invoke(info); });
  else
    Post([this, info] { onRewardedOpening.Invoke(info); });
}

void LocalAdMediation::ShowCard(AdFormat format) {
  // Set at once, not with the posted event, so a second Show before the next Tick already fails.
  open_ = format;
  openSeconds_ = 0.0f;
  rewardCompleted_ = false;
  if (cardTitle_) cardTitle_->text = format == AdFormat::Interstitial ? "Advertisement" : "Advertisement: reward";
  if (card_) card_->SetActive(true);
  RefreshCard();
}

// Does not ask closeUsable; the delay is kept by RefreshCard, which makes the button inactive. A
// direct call closes the card at any time and returns false when none is open.
bool LocalAdMediation::Close() {
  if (!open_) return false;
  const AdFormat f = *open_;
  open_.reset();
  if (card_) card_->SetActive(false);
  if (f == AdFormat::Interstitial)
    Post([this] { onInterstitialClosed.Invoke(); });
  else
    Post([this] { onRewardedClosed.Invoke(); });
  return true;
}

bool LocalAdMediation::closeUsable() const {
  if (!open_) return false;
  // A rewarded ad may be closed from the start, but closing it before rewardSeconds means
  // onRewardedCompleted is not raised.
  return *open_ == AdFormat::Rewarded || openSeconds_ >= settings_.closeDelaySeconds;
}

bool LocalAdMediation::anyBannerVisible() const {
  for (const auto& b : banners_)
    if (b->active()) return true;
  return false;
}

// Each call makes a new strip, hidden until SetActive(true). banners_ shares ownership, so the
// view lives on when the caller drops it.
std::shared_ptr<BannerView> LocalAdMediation::GetBannerView(BannerSize) {
  if (!bannerArea_) return nullptr;
  Scene& scene = bannerArea_->gameObject().scene();
  auto strip = Area(scene, "AdBanner", bannerArea_.Get(), vec2(0.5f, 1), vec2(0.5f, 1), vec2(480, 75));
  strip->gameObject().AddComponent<Image>()->color = {0.96f, 0.96f, 0.92f, 0.97f};
  auto line = Label(scene, "AdBannerLabel", strip.Get(), vec2(480, 75), vec2(0), 24, "Advertisement");
  line->color = {0.1f, 0.1f, 0.12f, 1};
  strip->gameObject().SetActive(false);
  auto b = std::make_shared<Banner>(strip);
  banners_.push_back(b);
  return b;
}

void LocalAdMediation::RefreshCard() {
  if (!open_) return;
  if (*open_ == AdFormat::Interstitial) {
    const float wait = settings_.closeDelaySeconds - openSeconds_;
    if (cardLine_) cardLine_->text = "A word from our sponsors";
    // Rounded up, so the count does not show 0 while the button is still blocked: a delay of 5 s
    // with 3.2 s gone leaves 1.8 and reads "Close in 2".
    if (closeLabel_) closeLabel_->text = wait > 0 ? "Close in " + std::to_string(int(std::ceil(wait))) : "Close";
  } else {
    const float wait = settings_.rewardSeconds - openSeconds_;
    if (cardLine_)
      cardLine_->text = rewardCompleted_ ? "Reward earned"
                                         : "Reward in " + std::to_string(int(std::ceil(std::max(wait, 0.0f)))) + " s";
    if (closeLabel_) closeLabel_->text = "Close";
  }
  if (closeButton_) closeButton_->SetInteractable(closeUsable());
}

// Counts down one slot. With fill off, a load of 2 s and a retry of 5 s, the load fails at about 2
// s, starts again at about 7 and fails at about 9, until fill is on. Time left over from a step is
// not carried into the next state.
void LocalAdMediation::TickSlot(AdFormat format, float dt) {
  Slot& s = slot(format);
  if (s.state != SlotState::Loading && s.state != SlotState::RetryWait) return;
  s.left -= dt;
  if (s.left > 0.0f) return;
  if (s.state == SlotState::RetryWait) {
    s.state = SlotState::Loading;
    s.left = settings_.loadSeconds;
    return;
  }
  if (settings_.fill) {
    // The state changes before the event goes out, so a listener that calls Show right away finds
    // the ad Ready.
    s.state = SlotState::Ready;
    if (format == AdFormat::Interstitial)
      onInterstitialLoaded.Invoke();
    else
      onRewardedLoaded.Invoke();
  } else {
    s.state = SlotState::RetryWait;
    s.left = settings_.retrySeconds;
    onLoadFailed.Invoke(format, "no fill");
  }
}

void LocalAdMediation::Tick(float dt) {
  // What earlier calls raised goes out first, in order.
  std::vector<std::function<void()>> events;
  // Swapped out before running: a listener may post new events, which would otherwise change the
  // vector being walked. Those go out on the next Tick.
  events.swap(outbox_);
  for (auto& e : events) e();
  if (!initialized_) {
    // Initialization is reported on the first Tick, not in Create, so the caller already holds the
    // service.
    initialized_ = true;
    if (onInitialized_) onInitialized_();
  }
  TickSlot(AdFormat::Interstitial, dt);
  TickSlot(AdFormat::Rewarded, dt);
  if (open_) {
    openSeconds_ += dt;
    if (*open_ == AdFormat::Rewarded && !rewardCompleted_ && openSeconds_ >= settings_.rewardSeconds) {
      // Set before the event so that the reward is given once per showing. A listener may call
      // Close here; RefreshCard then finds nothing open and returns.
      rewardCompleted_ = true;
      onRewardedCompleted.Invoke();
    }
    RefreshCard();
  }
}

void LocalAdDriver::Update() {
  if (auto s = service.lock()) s->Tick(time().unscaledDeltaTime);
}

}  // namespace Engine
