#pragma once
// The two ad networks as the game sees them. Both are engine services that deliver every
// call-back on the main thread in the poll step of a frame, never inside the call that caused it.
//
// The primary network (`MobileAds`) works with objects: an interstitial, a rewarded ad and a
// banner view are created for a unit id, get their handlers attached, are loaded with a plain
// request and then shown; the caller owns them (shared_ptr) and destroys them. The secondary
// network (`UnityAds`) works with placement ids: it is initialised with a game id, says whether
// a placement is ready, shows it, and reports the end of a show to its listeners.
//
// Backends: platform/backends/simulated (test adverts drawn in the window, scripted in tests);
// a phone build would put the real SDKs behind the same classes.
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Event.h"

namespace platform {

// Handlers an ad object of the primary network calls; any may be empty.
struct AdHandlers {
    std::function<void()> onLoaded;
    std::function<void(const std::string& error)> onFailedToLoad;
    std::function<void()> onOpening;
    std::function<void()> onClosed;
    std::function<void()> onEarnedReward;  // rewarded ads only
};

// A full-screen advert of the primary network (interstitial or rewarded).
class FullScreenAd {
public:
    virtual ~FullScreenAd() = default;
    AdHandlers handlers;
    // Starts loading; onLoaded or onFailedToLoad follows in a later frame.
    virtual void Load() = 0;
    virtual bool IsLoaded() const = 0;
    // Shows a loaded advert (onOpening, later onClosed); does nothing when not loaded.
    virtual void Show() = 0;
    // Releases it; no handler runs afterwards.
    virtual void Destroy() = 0;
};

enum class AdSizeKind { Banner, SmartBanner, Adaptive };
enum class AdPosition { Bottom, Top };

class BannerAd {
public:
    virtual ~BannerAd() = default;
    AdHandlers handlers;
    virtual void Load() = 0;  // shows itself once loaded
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Destroy() = 0;
    virtual bool IsDestroyed() const = 0;
};

class MobileAds : public EngineService {
public:
    // Initialises the SDK; `done` runs in a later frame.
    virtual void Initialize(std::function<void()> done) = 0;
    virtual std::shared_ptr<FullScreenAd> CreateInterstitial(const std::string& unitId) = 0;
    virtual std::shared_ptr<FullScreenAd> CreateRewarded(const std::string& unitId) = 0;
    // `width` is in pixels for the adaptive size (the screen width); the others ignore it.
    virtual std::shared_ptr<BannerAd> CreateBanner(const std::string& unitId, AdSizeKind size, int width,
                                                   AdPosition position) = 0;
};

enum class UnityShowResult { Failed, Skipped, Finished };

class UnityAdsListener {
public:
    virtual ~UnityAdsListener() = default;
    virtual void OnUnityAdsDidFinish(const std::string& placementId, UnityShowResult result) = 0;
};

enum class UnityBannerPosition { BottomCenter, TopCenter };

struct UnityBannerOptions {
    std::function<void()> onClick;
};

class UnityAds : public EngineService {
public:
    virtual bool IsSupported() const = 0;
    virtual bool IsInitialized() const = 0;
    virtual void Initialize(const std::string& gameId, bool testMode) = 0;
    // Listeners are not owned; remove one before it goes.
    virtual void AddListener(UnityAdsListener* listener) = 0;
    virtual void RemoveListener(UnityAdsListener* listener) = 0;
    virtual bool IsReady(const std::string& placementId) const = 0;
    // Shows a placement; the listeners hear how it ended (Failed at once when it cannot show).
    virtual void Show(const std::string& placementId) = 0;
    virtual void SetBannerPosition(UnityBannerPosition position) = 0;
    virtual void ShowBanner(const std::string& placementId, UnityBannerOptions options) = 0;
    // Hides the banner; with `destroy` false it can be shown again as it was.
    virtual void HideBanner(bool destroy) = 0;
};

// The strip at the bottom of the screen that a shown banner covers. Ad backends set it; the
// game's layout keeps its drawing area and buttons above it.
class BannerArea : public EngineService {
public:
    explicit BannerArea(Engine&) {}
    // Design pixels from the bottom edge; 0 while no banner shows.
    float Height() const { return height_; }
    void SetHeight(float h) {
        if (h == height_) return;
        height_ = h;
        changed.Invoke(h);
    }
    Event<float> changed;

private:
    float height_ = 0;
};

}  // namespace platform
