/*
 * Runs full-screen adverts through the page's advert bridge and refuses banners. Each full-screen
 * advert has a number, which goes out with its load and show calls and comes back with the
 * answers; 0 stands for the initialisation. lastline_ads_answer only queues what the bridge says,
 * and OnPoll later passes it to the advert with that number, whose Deliver updates its state and
 * calls the handlers. No handler therefore runs inside the bridge's own call, and nothing is
 * reported unless OnPoll keeps being called.
 */
#include "platform/backends/web/PortalAds.h"

#include <emscripten.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

// web.js
extern "C" {
int lastline_ads_present();
void lastline_ads_call(int ad, const char* op, const char* kind, const char* unitId);
}

namespace platform {
namespace {

// What the bridge answered, by ad object (0: the initialisation), waiting for the next poll.
enum class AdEvent { Ready = 0, Loaded = 1, FailedToLoad = 2, Opening = 3, Closed = 4, Reward = 5 };
struct Pending {
    int ad;
    AdEvent event;
    std::string error;
};
std::deque<Pending>& Answers() {
    static std::deque<Pending> answers;
    return answers;
}

// loading_ lasts from Load to Loaded or FailedToLoad and blocks a second request meanwhile;
// loaded_ lasts from Loaded to Show. After Destroy, Load and Show do nothing and late answers are
// ignored.
class PortalFullScreenAd : public FullScreenAd {
public:
    PortalFullScreenAd(int id, std::string kind, std::string unitId)
        : id_(id), kind_(std::move(kind)), unitId_(std::move(unitId)) {}
    void Load() override {
        if (destroyed_ || loading_) return;
        loading_ = true;
        lastline_ads_call(id_, "load", kind_.c_str(), unitId_.c_str());
    }
    bool IsLoaded() const override { return loaded_ && !destroyed_; }
    void Show() override {
        if (!IsLoaded()) return;
        loaded_ = false;  // one show per load, as an SDK's advert
        lastline_ads_call(id_, "show", kind_.c_str(), unitId_.c_str());
    }
    void Destroy() override { destroyed_ = true; }
    void Deliver(const Pending& p) {
        if (destroyed_) return;
        switch (p.event) {
            case AdEvent::Loaded:
                // The flags change before the handler runs, so onLoaded may call Show, and
                // onFailedToLoad may call Load again, at once.
                loading_ = false;
                loaded_ = true;
                if (handlers.onLoaded) handlers.onLoaded();
                break;
            case AdEvent::FailedToLoad:
                loading_ = false;
                if (handlers.onFailedToLoad) handlers.onFailedToLoad(p.error);
                break;
            case AdEvent::Opening:
                if (handlers.onOpening) handlers.onOpening();
                break;
            case AdEvent::Reward:
                if (handlers.onEarnedReward) handlers.onEarnedReward();
                break;
            case AdEvent::Closed:
                if (handlers.onClosed) handlers.onClosed();
                break;
            default:
                break;
        }
    }

private:
    int id_;
    std::string kind_, unitId_;
    bool loading_ = false, loaded_ = false, destroyed_ = false;
};

// Answers Load with a failure, at the next OnPoll and not inside Load; several loads before that
// poll get one answer.
class NoFillBanner : public BannerAd {
public:
    void Load() override { pending_ = !destroyed_; }
    void Show() override {}
    void Hide() override {}
    void Destroy() override { destroyed_ = true; }
    bool IsDestroyed() const override { return destroyed_; }
    void Deliver() {
        if (!pending_ || destroyed_) return;
        pending_ = false;
        if (handlers.onFailedToLoad) handlers.onFailedToLoad("the page's advert bridge has no banners");
    }

private:
    bool destroyed_ = false, pending_ = false;
};

class PortalAds : public MobileAds {
public:
    explicit PortalAds(Engine& e) : engine_(e) {}
    void Initialize(std::function<void()> done) override {
        initDone_ = std::move(done);
        lastline_ads_call(0, "init", "", "");
    }
    std::shared_ptr<FullScreenAd> CreateInterstitial(const std::string& unitId) override {
        return Make("interstitial", unitId);
    }
    std::shared_ptr<FullScreenAd> CreateRewarded(const std::string& unitId) override {
        return Make("rewarded", unitId);
    }
    std::shared_ptr<BannerAd> CreateBanner(const std::string&, AdSizeKind, int, AdPosition) override {
        auto b = std::make_shared<NoFillBanner>();
        banners_.push_back(b);
        return b;
    }
    void OnPoll() override {
        std::deque<Pending> answers;
        // Taken out in one go: answers queued while handlers run wait for the next poll and do not
        // disturb this loop.
        answers.swap(Answers());
        for (const Pending& p : answers) {
            if (p.ad == 0) {
                if (p.event == AdEvent::FailedToLoad) engine_.log().Warning("advert bridge: " + p.error);
                // Runs after a failed start as well. It is moved out first, so it may call
                // Initialize again without replacing the function that is running.
                if (auto done = std::move(initDone_)) done();
                continue;
            }
            auto it = ads_.find(p.ad);
            if (it == ads_.end()) continue;
            // Locking keeps the advert alive through Deliver even if a handler drops the last
            // other reference.
            if (auto ad = it->second.lock())
                ad->Deliver(p);
            else
                ads_.erase(it);
        }
        for (auto& w : banners_)
            if (auto b = w.lock()) b->Deliver();
        std::erase_if(banners_, [](const std::weak_ptr<NoFillBanner>& w) { return w.expired(); });
    }

private:
    std::shared_ptr<FullScreenAd> Make(const char* kind, const std::string& unitId) {
        const int id = nextId_++;
        auto ad = std::make_shared<PortalFullScreenAd>(id, kind, unitId);
        // Only a weak reference: the caller owns the advert, and OnPoll removes the entry when a
        // later answer finds it gone.
        ads_[id] = ad;
        return ad;
    }
    Engine& engine_;
    std::function<void()> initDone_;
    std::map<int, std::weak_ptr<PortalFullScreenAd>> ads_;
    std::vector<std::weak_ptr<NoFillBanner>> banners_;
    int nextId_ = 1;
};

}  // namespace

bool PortalAdBridgePresent() { return lastline_ads_present() != 0; }

std::unique_ptr<MobileAds> MakePortalAds(Engine& engine) { return std::make_unique<PortalAds>(engine); }

}  // namespace platform

// The bridge's answers (web.js): `event` as AdEvent, `error` for a failed load or start.
extern "C" EMSCRIPTEN_KEEPALIVE void lastline_ads_answer(int ad, int event, const char* error) {
    // The error text is copied, so the script may free it after the call. For an advert, an
    // unknown event number reaches Deliver's default case and does nothing.
    platform::Answers().push_back({ad, static_cast<platform::AdEvent>(event), error ? error : ""});
}
