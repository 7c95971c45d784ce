#pragma once
// Simulated ad networks for the desktop build and the tests. Each loads with a delay, fills
// with a set rate and may be told to fail; a shown advert is a real full-screen test advert
// drawn with the interface widgets above everything else (a countdown, then a close
// control; a rewarded one can be skipped early and pays only when watched to the end), and
// a banner is a strip at the bottom of the screen that can be clicked. Every call-back is
// delivered in the poll step of a later frame.
//
// Tests drive a shown advert through `TestAdvert` (or by tapping its widgets):
//   sim.Current()->Close();        // closes it, early or not
//   driver.StepSeconds(sim.settings.countdownSeconds); sim.Current()->Close();   // watched
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/services/AdNetworks.h"

namespace platform {

class GameObject;
class Text;

struct SimulatedAdSettings {
    bool supported = true;        // the secondary network's "supported on this device"
    double initSeconds = 0.2;     // real seconds until initialised
    double loadSeconds = 0.5;     // real seconds from a load (or a placement request) to its outcome
    double fillRate = 1;          // share of loads that succeed, 0 to 1
    bool failShow = false;        // every show fails (secondary network: the Failed result)
    double countdownSeconds = 5;  // a full-screen advert's countdown before it may be closed
    float bannerHeight = 110;     // design pixels of the banner strip
    unsigned seed = 1;            // for the fill draws
    // The secondary network's placements by id, each "interstitial" or "rewarded", as the
    // real network knows a game's placements: they load as soon as it is initialised and again
    // after every show, and a shown one looks and closes like its kind. A placement not named
    // here loads when it is first asked about and shows as a skippable video.
    std::map<std::string, std::string> placements;

    // Reads {"initSeconds":…, "loadSeconds":…, "fillRate":…, "failShow":…, "countdownSeconds":…,
    // "bannerHeight":…, "supported":…, "seed":…, "placements":{"id":"interstitial"|"rewarded"}};
    // absent or bad members keep their values.
    void Read(const std::string& jsonText, class Log& log);
};

// One advert on screen. Closing before the countdown has run out counts as closing early.
class TestAdvert {
public:
    virtual ~TestAdvert() = default;
    virtual bool IsSkippable() const = 0;
    virtual bool CountdownDone() const = 0;
    virtual void Close() = 0;
    // The root object of its widgets (the test advert's canvas).
    virtual GameObject* Root() const = 0;
};

// The screen both networks draw their test adverts and banner on. A full-screen advert takes
// the app's focus as a real one does: the game loses focus when it appears and regains it
// when it closes (both delivered by the input service in the next poll).
class TestAdScreen : public EngineService {
public:
    explicit TestAdScreen(Engine& engine);
    ~TestAdScreen() override;
    // The advert on screen, or nullptr.
    TestAdvert* Current() const;
    // Shows a full-screen test advert titled `title`; a `skippable` one can be closed before its
    // countdown ends. `onEnd(watched)` runs when it closes.
    void Present(const std::string& title, bool skippable, double countdown, std::function<void(bool watched)> onEnd);
    // Shows or removes the bottom banner strip; with `onClick` the strip is a button that runs
    // it (and says a tap counts a click), without one it is a plain strip.
    void ShowBanner(const std::string& network, float height, std::function<void()> onClick);
    void HideBanner();
    bool IsBannerShown() const;
    GameObject* BannerRoot() const;
    void OnPoll() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A due call-back; both networks keep a list of them and run the due ones in OnPoll.
struct SimulatedTimers {
    struct Item {
        double due;
        std::function<void()> fn;
    };
    std::vector<Item> items;
    void After(Engine& e, double seconds, std::function<void()> fn);
    void RunDue(Engine& e);
};

class SimulatedMobileAds : public MobileAds {
public:
    SimulatedMobileAds(Engine& engine, SimulatedAdSettings settings = {});
    SimulatedAdSettings settings;
    bool IsInitialized() const { return initialized_; }
    int loadsStarted = 0;  // loads of every object, for tests
    // Adverts destroyed from inside one of their own handlers. A real SDK frees the object
    // under the call that is running; here it is counted and logged as an error instead.
    int destroyedInsideHandler = 0;

    void Initialize(std::function<void()> done) override;
    std::shared_ptr<FullScreenAd> CreateInterstitial(const std::string& unitId) override;
    std::shared_ptr<FullScreenAd> CreateRewarded(const std::string& unitId) override;
    std::shared_ptr<BannerAd> CreateBanner(const std::string& unitId, AdSizeKind size, int width,
                                           AdPosition position) override;
    void OnPoll() override { timers.RunDue(engine_); }

    // The last banner's size request, for tests.
    AdSizeKind lastBannerSize = AdSizeKind::Banner;
    int lastBannerWidth = 0;

    Engine& engine_;
    SimulatedTimers timers;
    bool Fills();

private:
    bool initialized_ = false;
    std::mt19937 rng_;
};

class SimulatedUnityAds : public UnityAds {
public:
    SimulatedUnityAds(Engine& engine, SimulatedAdSettings settings = {});
    SimulatedAdSettings settings;
    std::string gameId;
    std::vector<std::string> log;  // "init <id>", "show <placement>", "banner <placement>", "position", "hide"

    bool IsSupported() const override { return settings.supported; }
    bool IsInitialized() const override { return initialized_; }
    void Initialize(const std::string& gameId, bool testMode) override;
    void AddListener(UnityAdsListener* l) override;
    void RemoveListener(UnityAdsListener* l) override;
    // A placement of `settings.placements` loads when the network is initialised, any other
    // when first asked about once initialised; each becomes ready `loadSeconds` later (filled
    // by `fillRate`) and loads again when a show of it ends.
    bool IsReady(const std::string& placementId) const override;
    void Show(const std::string& placementId) override;
    void SetBannerPosition(UnityBannerPosition position) override;
    void ShowBanner(const std::string& placementId, UnityBannerOptions options) override;
    void HideBanner(bool destroy) override;
    void OnPoll() override { timers.RunDue(engine_); }

    // Makes a placement ready (or not) at once; for tests.
    void SetReady(const std::string& placementId, bool ready);
    // Clicks the banner, as a tap on it would.
    void ClickBanner();

private:
    struct Placement {
        bool ready = false;
        bool loading = false;
    };
    void Prepare(const std::string& placementId) const;
    void Finish(const std::string& placementId, UnityShowResult result);

    Engine& engine_;
    mutable SimulatedTimers timers;
    bool initialized_ = false;
    mutable std::map<std::string, Placement> placements_;
    std::vector<UnityAdsListener*> listeners_;
    std::function<void()> bannerClick_;
    mutable std::mt19937 rng_;
};

}  // namespace platform
