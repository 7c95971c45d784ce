/*
 * Stands in for two advert networks on the desktop: load outcomes are drawn from a seeded random
 * generator, delivered after set delays, and shown as drawn test adverts or a banner strip. Each
 * network queues its delayed work in its own SimulatedTimers, which its OnPoll runs, so load and
 * show results never arrive inside the call that asked for them. Both networks draw on the one
 * TestAdScreen service, which holds a single advert and a single strip. When an advert is closed,
 * the screen's next poll ends it and calls the network back, and the network queues its report for
 * a poll of its own. Initialisation gates loading on the secondary network but not on the primary
 * one.
 */
#include "platform/backends/simulated/SimulatedAds.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace platform {

// ---------------------------------------------------------------------------------------------
// Settings

void SimulatedAdSettings::Read(const std::string& jsonText, Log& log) {
    // The size and depth limits bound the parsing work. A failed parse or a top-level value such
    // as an array leaves each setting as it was, since nothing has been written yet.
    JsonResult r = ParseJson(jsonText, {.maxBytes = 64 * 1024, .maxDepth = 8});
    if (!r || !r.value.is_object()) {
        log.Error("simulated ad network settings are not a JSON object; the defaults serve");
        return;
    }
    const auto& j = r.value;
    // Writes to the setting only after the value has been accepted, so each bad member is dropped
    // by itself and the rest still apply. With a range of 0 to 1, a fillRate of 1.5 logs a warning
    // and the earlier rate stays.
    auto num = [&](const char* key, double& out, double lo, double hi) {
        if (!j.contains(key)) return;
        if (auto v = JsonNumber(j[key], lo, hi))
            out = *v;
        else
            log.Warning(std::string("simulated ad setting ") + key + " out of range; kept");
    };
    auto flag = [&](const char* key, bool& out) {
        if (!j.contains(key)) return;
        if (j[key].is_boolean())
            out = j[key].get<bool>();
        else
            log.Warning(std::string("simulated ad setting ") + key + " is not true or false; kept");
    };
    num("initSeconds", initSeconds, 0, 3600);
    num("loadSeconds", loadSeconds, 0, 3600);
    num("fillRate", fillRate, 0, 1);
    num("countdownSeconds", countdownSeconds, 0, 600);
    // num writes through a double reference while bannerHeight is a float, so the value goes
    // through a local. It starts as the current height, so an absent or rejected member writes the
    // same height back.
    double h = bannerHeight;
    num("bannerHeight", h, 0, 640);
    bannerHeight = static_cast<float>(h);
    flag("failShow", failShow);
    flag("supported", supported);
    if (j.contains("seed")) {
        // The upper bound is the largest 32-bit unsigned value, so the cast below cannot change an
        // accepted number.
        if (auto s = JsonInt64(j["seed"], 0, 0xffffffffLL))
            seed = static_cast<unsigned>(*s);
        else
            log.Warning("simulated ad setting seed is not a whole number from 0 to 4294967295; kept");
    }
    if (j.contains("placements")) {
        if (!j["placements"].is_object()) {
            log.Warning("simulated ad setting placements is not an object; kept");
        } else {
            // Entries are merged into the existing map: a repeated id takes the new kind, and ids
            // absent from the document stay. The id is cut to 64 characters in the warning so that
            // a huge key cannot flood the log.
            for (const auto& [id, kind] : j["placements"].items()) {
                if (kind.is_string() && (kind == "interstitial" || kind == "rewarded"))
                    placements[id] = kind.get<std::string>();
                else
                    log.Warning("simulated placement " + id.substr(0, 64) +
                                ": the kind is not \"interstitial\" or \"rewarded\"; left out");
            }
        }
    }
}

// Times are absolute real times: at realtime 12.0 a delay of 0.5 is due at 12.5. A negative delay
// counts as 0, and even a delay of 0 waits for a RunDue call, so the function never runs inside
// After.
void SimulatedTimers::After(Engine& e, double seconds, std::function<void()> fn) {
    items.push_back({e.time().realtime + std::max(0.0, seconds), std::move(fn)});
}

// Due items are moved out of the list before the first one runs. Their functions may call After,
// and growing the vector during the loop would invalidate its iterators.
void SimulatedTimers::RunDue(Engine& e) {
    if (items.empty()) return;
    const double now = e.time().realtime;
    // Due items run in the order they were set; ones they add wait for a later poll.
    std::vector<Item> due;
    for (auto it = items.begin(); it != items.end();) {
        // The small tolerance absorbs rounding in summed frame times, so an item due at 0.5 still
        // runs when the clock reads a hair less instead of slipping a frame.
        if (it->due <= now + 1e-9) {
            due.push_back(std::move(*it));
            it = items.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& d : due) d.fn();
}

// ---------------------------------------------------------------------------------------------
// The screen

namespace {

// The advert's order is above the banner's, so a full-screen advert covers a strip that is still
// showing.
constexpr int kAdvertSortingOrder = 1000;
constexpr int kBannerSortingOrder = 900;
// A rewarded advert's Skip control waits this long (real seconds): it sits where the hint
// button was, so a quick second tap on the hint would otherwise skip the video it opened.
constexpr double kSkipGraceSeconds = 1.0;

// Equal anchors pin the node to one point of its parent and size is its own extent. Anchors {0,0}
// to {1,1} with a zero size make it fill the parent, as the backdrop does.
GameObject* UiNode(Engine& e, const std::string& name, GameObject* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pos,
                   Vec2 size) {
    GameObject* go = e.CreateObject(name, parent);
    go->layer = 5;
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return go;
}

// The text is kept out of hit testing so that a tap on a caption reaches the button or image under
// it.
Text* Label(GameObject* go, const std::string& text, int size, Color color) {
    auto* t = go->AddComponent<Text>();
    t->text = text;
    t->fontSize = size;
    t->color = color;
    t->raycastTarget = false;
    return t;
}

// The root is kept across scene loads, so an advert or banner outlives a scene change and has to
// be destroyed explicitly by its owner. The size is in the design pixels used by the positions
// below.
GameObject* CanvasRoot(Engine& e, const std::string& name, int order) {
    GameObject* go = e.CreateObject(name);
    go->layer = 5;
    e.DontDestroyOnLoad(go);
    auto* c = go->AddComponent<Canvas>();
    c->sortingOrder = order;
    go->AddComponent<RectTransform>()->sizeDelta = {720, 1280};
    return go;
}

const Color kInk{0.17f, 0.18f, 0.26f, 1};
const Color kPaper{1.f, 0.973f, 0.925f, 1};

// One advert's widgets and countdown. Closing has two stages: Close only sets a flag, then
// TestAdScreen::OnPoll calls End and destroys the object. The close button therefore still exists
// while its own onClick handler is running. The widgets are held through handles and tested before
// use, and the destructor removes the whole tree through its root.
class Advert final : public TestAdvert {
public:
    Advert(Engine& e, const std::string& title, bool rewarded, double countdown, std::function<void(bool)> onEnd)
        : e_(e), rewarded_(rewarded), countdown_(countdown), start_(e.time().realtime), onEnd_(std::move(onEnd)) {
        GameObject* root = CanvasRoot(e, "TestAdvert", kAdvertSortingOrder);
        root_ = root;
        // A full-screen backdrop that also swallows every tap meant for the game below.
        GameObject* back = UiNode(e, "Backdrop", root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
        auto* backImage = back->AddComponent<Image>();
        backImage->color = rewarded ? Color{0.16f, 0.42f, 0.55f, 1} : Color{0.55f, 0.27f, 0.36f, 1};
        backImage->fillsWindow = true;  // full screen in a wide window too, over the letterbox bars
        GameObject* card = UiNode(e, "Card", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 40}, {560, 560});
        card->AddComponent<Image>()->color = kPaper;
        Label(UiNode(e, "Title", card, {0.5f, 1}, {0.5f, 1}, {0, -80}, {520, 80}), "TEST ADVERT", 56, kInk);
        Label(UiNode(e, "Kind", card, {0.5f, 1}, {0.5f, 1}, {0, -160}, {520, 60}), title, 34, kInk);
        // A little sun over hills, so the advert has a picture of its own.
        GameObject* sun = UiNode(e, "Sun", card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -10}, {120, 120});
        sun->AddComponent<Image>()->color = {0.98f, 0.75f, 0.25f, 1};
        GameObject* hill = UiNode(e, "Hill", card, {0.5f, 0}, {0.5f, 0}, {0, 110}, {480, 70});
        hill->AddComponent<Image>()->color = {0.36f, 0.66f, 0.42f, 1};
        countdownText_ = Label(UiNode(e, "Countdown", card, {0.5f, 0}, {0.5f, 0}, {0, 40}, {520, 60}), "", 34, kInk);
        GameObject* close = UiNode(e, "CloseButton", root, {1, 1}, {1, 1}, {-80, -80}, {150, 90});
        close->AddComponent<Image>()->color = kInk;
        closeLabel_ = Label(UiNode(e, "Label", close, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {150, 90}), "", 36, kPaper);
        closeButton_ = close->AddComponent<Button>();
        closeButton_->onClick.Connect([this] { Close(); });
        Refresh();
    }
    ~Advert() override {
        if (GameObject* r = root_.Get()) e_.Destroy(r);
    }
    bool IsSkippable() const override { return rewarded_; }
    // Measured in real time from construction, with a tolerance for rounding. An advert started at
    // 10.0 with a 5 second countdown is done from 15.0.
    bool CountdownDone() const override { return e_.time().realtime - start_ >= countdown_ - 1e-9; }
    GameObject* Root() const override { return root_.Get(); }
    void Close() override {
        // An interstitial's close control exists only once the countdown is over.
        if (!rewarded_ && !CountdownDone()) return;
        // Nothing is reported here; the flag is picked up by the screen's next poll. Calling Close
        // again before then has no further effect. The Skip grace period only hides the button, so
        // code that calls Close directly is not held back by it.
        closed_ = true;
    }
    bool IsClosed() const { return closed_; }
    void Refresh() {
        // Rounding up keeps the text from showing 0 before the end: with 5 seconds set, 4.8 left
        // reads 5 and 0.9 left reads 1.
        const double left = std::max(0.0, countdown_ - (e_.time().realtime - start_));
        const bool done = CountdownDone();
        if (Text* t = countdownText_.Get())
            t->text = done ? (rewarded_ ? "Reward earned" : "Thanks for watching")
                           : (rewarded_ ? "Reward in " : "Close in ") + std::to_string(int(std::ceil(left)));
        if (Text* l = closeLabel_.Get()) l->text = done ? "Close" : "Skip";
        // With a 5 second countdown a rewarded advert has no button for the first second, then
        // Skip until 5, then Close. If the countdown is shorter than the grace period, done brings
        // the button up first. An interstitial gets its button only when done.
        const bool skippable = rewarded_ && e_.time().realtime - start_ >= kSkipGraceSeconds;
        if (Button* b = closeButton_.Get()) b->gameObject().SetActive(skippable || done);
    }
    // The callback is moved out before it runs, so a second End reports nothing. The result is
    // true only for a rewarded advert whose countdown is over; an interstitial gives false however
    // long it was shown, and SimulatedUnityAds::Show allows for that.
    void End() {
        auto onEnd = std::move(onEnd_);
        onEnd_ = nullptr;
        if (onEnd) onEnd(rewarded_ && CountdownDone());
    }

private:
    Engine& e_;
    bool rewarded_;
    double countdown_;
    double start_;
    bool closed_ = false;
    std::function<void(bool)> onEnd_;
    Handle<GameObject> root_;
    Handle<Text> countdownText_;
    Handle<Text> closeLabel_;
    Handle<Button> closeButton_;
};

}  // namespace

struct TestAdScreen::Impl {
    Engine& e;
    std::unique_ptr<Advert> advert;
    Handle<GameObject> banner;
    std::function<void()> bannerClick;
};

TestAdScreen::TestAdScreen(Engine& engine) : impl_(std::make_unique<Impl>(Impl{engine, nullptr, {}, nullptr})) {}
// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
TestAdScreen::~TestAdScreen() = default;

TestAdvert* TestAdScreen::Current() const { return impl_->advert.get(); }

// Moving the old advert out empties the slot before its callback runs, and its widgets go when the
// block ends, before the new ones are built. Focus is taken away only when no advert was up,
// because a replacement finds it already gone.
void TestAdScreen::Present(const std::string& title, bool rewarded, double countdown,
                           std::function<void(bool watched)> onEnd) {
    if (impl_->advert) {  // one advert at a time: the older one ends unwatched
        auto old = std::move(impl_->advert);
        old->End();
    } else {
        impl_->e.Service<Input>().FeedFocus(false);  // the advert takes the screen
    }
    impl_->advert = std::make_unique<Advert>(impl_->e, title, rewarded, countdown, std::move(onEnd));
}

void TestAdScreen::OnPoll() {
    if (!impl_->advert) return;
    if (impl_->advert->IsClosed()) {
        // The slot is emptied before End so that the callback may present another advert. In that
        // case focus is not handed back, since the new advert still covers the game. The closed
        // advert's widgets are destroyed when done leaves scope, after the callback has returned.
        auto done = std::move(impl_->advert);
        done->End();
        if (!impl_->advert) impl_->e.Service<Input>().FeedFocus(true);  // back to the game
        return;
    }
    impl_->advert->Refresh();
}

void TestAdScreen::ShowBanner(const std::string& network, float height, std::function<void()> onClick) {
    Engine& e = impl_->e;
    // Each show draws the strip of the network that shows it, with its own text and tap.
    if (GameObject* old = impl_->banner.Get()) e.Destroy(old);
    impl_->banner = {};
    impl_->bannerClick = std::move(onClick);
    {
        GameObject* root = CanvasRoot(e, "TestBanner", kBannerSortingOrder);
        // The strip is anchored along the bottom edge and placed by its centre, so half its height
        // lifts it fully into view: a height of 110 puts the centre at 55 and the strip from 0 to
        // 110.
        GameObject* strip = UiNode(e, "Strip", root, {0, 0}, {1, 0}, {0, height / 2}, {0, height});
        strip->AddComponent<Image>()->color = {0.2f, 0.22f, 0.32f, 1};
        // Only a banner whose tap does something says so and takes taps.
        const bool clickable = static_cast<bool>(impl_->bannerClick);
        Label(UiNode(e, "Label", strip, {0, 0}, {1, 1}, {0, 0}, {0, 0}),
              "Test banner - " + network + (clickable ? " - a tap counts a click" : ""), 32, kPaper);
        if (clickable)
            strip->AddComponent<Button>()->onClick.Connect([this] {
                if (impl_->bannerClick) impl_->bannerClick();
            });
        impl_->banner = root;
    }
    e.Service<BannerArea>().SetHeight(height);
}

// May be called with no banner up; the reserved height is set to 0 either way.
void TestAdScreen::HideBanner() {
    if (GameObject* b = impl_->banner.Get()) impl_->e.Destroy(b);
    impl_->banner = {};
    impl_->e.Service<BannerArea>().SetHeight(0);
}

bool TestAdScreen::IsBannerShown() const { return static_cast<bool>(impl_->banner); }
GameObject* TestAdScreen::BannerRoot() const { return impl_->banner.Get(); }

// ---------------------------------------------------------------------------------------------
// Primary network

namespace {

// An interstitial or rewarded advert that goes from loading to loaded to showing, and may then be
// loaded again. It must be owned by a shared_ptr, because the queued callbacks take weak
// references from shared_from_this. An advert its owner has let go is thus not kept alive by a
// pending load, which then reports nothing.
class SimFullScreen final : public FullScreenAd, public std::enable_shared_from_this<SimFullScreen> {
public:
    SimFullScreen(SimulatedMobileAds& net, bool rewarded) : net_(net), rewarded_(rewarded) {}
    void Load() override {
        // A call while a load is running or an advert is waiting to be shown is ignored, so it
        // neither counts in loadsStarted nor uses up a random draw.
        if (destroyed_ || loading_ || loaded_) return;
        loading_ = true;
        ++net_.loadsStarted;
        std::weak_ptr<SimFullScreen> self = shared_from_this();
        // The outcome is drawn when the load starts, not when it is delivered, so a given seed and
        // order of loads give the same results whatever the delays are.
        const bool fills = net_.Fills();
        net_.timers.After(net_.engine_, net_.settings.loadSeconds, [self, fills] {
            auto me = self.lock();
            if (!me || me->destroyed_) return;
            me->loading_ = false;
            me->loaded_ = fills;
            if (fills && me->handlers.onLoaded) me->handlers.onLoaded();
            if (!fills && me->handlers.onFailedToLoad) me->handlers.onFailedToLoad("no fill");
        });
    }
    bool IsLoaded() const override { return loaded_ && !destroyed_; }
    void Show() override {
        // Showing an advert that is not loaded does nothing and calls no handler. A new Load is
        // allowed while this one is on screen, but its Show waits until showing_ is cleared by the
        // closing report.
        if (!IsLoaded() || showing_) return;
        loaded_ = false;  // an advert shows once
        showing_ = true;
        std::weak_ptr<SimFullScreen> self = shared_from_this();
        net_.timers.After(net_.engine_, 0, [self] {
            if (auto me = self.lock(); me && !me->destroyed_ && me->handlers.onOpening) me->handlers.onOpening();
        });
        net_.engine_.Service<TestAdScreen>().Present(rewarded_ ? "Admob rewarded video" : "Admob interstitial",
                                                     rewarded_, net_.settings.countdownSeconds,
                                                     [self, this](bool watched) {
                                                         // The lock comes before any use of net_, which is
                                                         // reached through the raw this pointer and is valid
                                                         // only while the advert lives. The queued report
                                                         // then holds the strong reference, so the advert
                                                         // survives until its handlers have run.
                                                         auto me = self.lock();
                                                         if (!me) return;
                                                         // Reported in the next poll, earned first.
                                                         net_.timers.After(net_.engine_, 0, [me, watched] {
                                                             me->showing_ = false;
                                                             // Destruction is tested twice: the owner may destroy
                                                             // the advert between its end and this poll, or
                                                             // inside the reward handler. In the second case
                                                             // onClosed is not called.
                                                             if (me->destroyed_) return;
                                                             if (watched) me->Call(me->handlers.onEarnedReward);
                                                             if (me->destroyed_) return;
                                                             me->Call(me->handlers.onClosed);
                                                         });
                                                     });
    }
    // Destroy only marks the object and drops its handlers; the memory goes with the last
    // shared_ptr. A test advert already on screen stays up until closed, and its end then calls no
    // handler. A repeated call is not counted again.
    void Destroy() override {
        if (inHandler_ && !destroyed_) {
            ++net_.destroyedInsideHandler;
            net_.engine_.log().Error(
                "simulated ADMOB: an advert was destroyed inside its own handler; a real SDK "
                "frees it under the running call");
        }
        destroyed_ = true;
        handlers = {};
    }

private:
    // Runs one handler as the SDK does: the object is in use until the handler returns.
    void Call(const std::function<void()>& handler) {
        if (!handler) return;
        const std::function<void()> run = handler;  // the handler may replace or clear itself
        inHandler_ = true;
        run();
        inHandler_ = false;
    }
    SimulatedMobileAds& net_;
    bool rewarded_;
    bool loading_ = false, loaded_ = false, showing_ = false, destroyed_ = false, inHandler_ = false;
};

// A banner that appears by itself once loaded. Unlike the full-screen advert it does not guard
// against repeated loads, so each Load call queues an outcome of its own.
class SimBanner final : public BannerAd, public std::enable_shared_from_this<SimBanner> {
public:
    SimBanner(SimulatedMobileAds& net) : net_(net) {}
    void Load() override {
        if (destroyed_) return;
        ++net_.loadsStarted;
        std::weak_ptr<SimBanner> self = shared_from_this();
        const bool fills = net_.Fills();
        net_.timers.After(net_.engine_, net_.settings.loadSeconds, [self, fills] {
            auto me = self.lock();
            if (!me || me->destroyed_) return;
            if (fills) {
                // The strip is drawn before onLoaded runs, so a handler that calls Hide takes it
                // down again.
                me->Show();
                if (me->handlers.onLoaded) me->handlers.onLoaded();
            } else if (me->handlers.onFailedToLoad) {
                me->handlers.onFailedToLoad("no fill");
            }
        });
    }
    void Show() override {
        // A plain strip: what a tap on a real banner opens is the advertiser's, not the game's.
        if (!destroyed_) net_.engine_.Service<TestAdScreen>().ShowBanner("Admob", net_.settings.bannerHeight, nullptr);
    }
    void Hide() override {
        if (!destroyed_) net_.engine_.Service<TestAdScreen>().HideBanner();
    }
    void Destroy() override {
        if (destroyed_) return;
        // Hide has to come before the flag is set, because it does nothing on a destroyed banner
        // and the strip would stay on screen.
        Hide();
        destroyed_ = true;
        handlers = {};
    }
    bool IsDestroyed() const override { return destroyed_; }

private:
    SimulatedMobileAds& net_;
    bool destroyed_ = false;
};

}  // namespace

// The generator is seeded once, so a later change to settings.seed does not affect the draws. The
// secondary network starts from seed + 1, so equal settings do not give both networks the same
// sequence.
SimulatedMobileAds::SimulatedMobileAds(Engine& engine, SimulatedAdSettings s)
    : settings(s), engine_(engine), rng_(s.seed) {}

// Rates of 1 and 0 are settled without a draw and leave the generator untouched. Otherwise a draw
// from 0 up to 1 is compared with the rate: at 0.25, a draw of 0.2 fills and 0.6 does not.
bool SimulatedMobileAds::Fills() {
    if (settings.fillRate >= 1) return true;
    if (settings.fillRate <= 0) return false;
    return std::uniform_real_distribution<double>(0, 1)(rng_) < settings.fillRate;
}

void SimulatedMobileAds::Initialize(std::function<void()> done) {
    timers.After(engine_, settings.initSeconds, [this, done = std::move(done)] {
        initialized_ = true;
        if (done) done();
    });
}

std::shared_ptr<FullScreenAd> SimulatedMobileAds::CreateInterstitial(const std::string&) {
    return std::make_shared<SimFullScreen>(*this, false);
}

std::shared_ptr<FullScreenAd> SimulatedMobileAds::CreateRewarded(const std::string&) {
    return std::make_shared<SimFullScreen>(*this, true);
}

// The size and width are only recorded for tests. The unit id and position are ignored, and the
// strip appears along the bottom whatever was asked for.
std::shared_ptr<BannerAd> SimulatedMobileAds::CreateBanner(const std::string&, AdSizeKind size, int width, AdPosition) {
    lastBannerSize = size;
    lastBannerWidth = width;
    return std::make_shared<SimBanner>(*this);
}

// ---------------------------------------------------------------------------------------------
// Secondary network

SimulatedUnityAds::SimulatedUnityAds(Engine& engine, SimulatedAdSettings s)
    : settings(s), engine_(engine), rng_(s.seed + 1) {}

void SimulatedUnityAds::Initialize(const std::string& id, bool) {
    gameId = id;
    log.push_back("init " + id);
    timers.After(engine_, settings.initSeconds, [this] {
        initialized_ = true;
        // The game's placements load at once, and so do the ones asked about meanwhile.
        for (const auto& [placement, kind] : settings.placements) Prepare(placement);
        // A placement asked about before initialisation has an entry in placements_ but no load,
        // because Prepare adds the entry before it checks initialized_. This pass starts those
        // loads; placements already loading from the loop above are skipped by Prepare.
        std::vector<std::string> asked;
        for (const auto& [placement, state] : placements_) asked.push_back(placement);
        for (const auto& placement : asked) Prepare(placement);
    });
}

// A listener added twice is kept once, so it hears each result once. The pointers are not owned,
// so a listener must be removed before it is destroyed.
void SimulatedUnityAds::AddListener(UnityAdsListener* l) {
    if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) listeners_.push_back(l);
}

void SimulatedUnityAds::RemoveListener(UnityAdsListener* l) { std::erase(listeners_, l); }

// Starts a load unless one is running, the placement is ready, the network is not initialised or
// the id is empty. It is const, working on mutable members, because IsReady calls it. After a load
// without fill both flags are false, so the next question about the placement tries again.
void SimulatedUnityAds::Prepare(const std::string& placementId) const {
    Placement& p = placements_[placementId];
    if (p.ready || p.loading || !initialized_ || placementId.empty()) return;
    p.loading = true;
    bool fills = settings.fillRate >= 1 ||
                 (settings.fillRate > 0 && std::uniform_real_distribution<double>(0, 1)(rng_) < settings.fillRate);
    timers.After(engine_, settings.loadSeconds, [this, placementId, fills] {
        Placement& q = placements_[placementId];
        q.loading = false;
        q.ready = fills;
    });
}

// Asking has a side effect: it starts the load if none is under way. The first question about an
// unloaded placement therefore gives false even with a loadSeconds of 0, since the outcome waits
// for a poll.
bool SimulatedUnityAds::IsReady(const std::string& placementId) const {
    Prepare(placementId);
    auto it = placements_.find(placementId);
    return it != placements_.end() && it->second.ready;
}

// Setting a placement not ready also raises its loading flag, which makes Prepare return early, so
// neither IsReady nor the end of a show starts a load for it.
void SimulatedUnityAds::SetReady(const std::string& placementId, bool ready) {
    Placement& p = placements_[placementId];
    p.ready = ready;
    p.loading = !ready;  // a placement set not ready stays so until set again
}

// The result goes out in a later poll, after the next load has been started. Listeners may add or
// remove listeners while being told: the loop runs over a copy, and each entry is checked against
// the live list so that one removed meanwhile is not called.
void SimulatedUnityAds::Finish(const std::string& placementId, UnityShowResult result) {
    timers.After(engine_, 0, [this, placementId, result] {
        Prepare(placementId);  // the next one loads while the game goes on
        auto copy = listeners_;
        for (auto* l : copy)
            if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end())
                l->OnUnityAdsDidFinish(placementId, result);
    });
}

void SimulatedUnityAds::Show(const std::string& placementId) {
    log.push_back("show " + placementId);
    auto it = placements_.find(placementId);
    // A show never starts a load and waits for it: a placement that is unknown or not ready gives
    // Failed, and Finish then prepares it for the next attempt.
    if (settings.failShow || it == placements_.end() || !it->second.ready) {
        Finish(placementId, UnityShowResult::Failed);
        return;
    }
    // One load serves one show. With both flags cleared, Prepare can load the placement again, at
    // the latest when Finish runs.
    it->second.ready = false;
    it->second.loading = false;
    // An interstitial placement closes only after its countdown; a rewarded one (and one of
    // unknown kind, a skippable video) can be skipped, and pays only when watched.
    const auto kind = settings.placements.find(placementId);
    const bool interstitial = kind != settings.placements.end() && kind->second == "interstitial";
    const bool rewarded = kind != settings.placements.end() && kind->second == "rewarded";
    const std::string title = interstitial ? "Unity interstitial" : rewarded ? "Unity rewarded video" : "Unity video";
    engine_.Service<TestAdScreen>().Present(
        title, !interstitial, settings.countdownSeconds, [this, placementId, interstitial](bool watched) {
            // An interstitial ends with watched false, so its kind is tested too and it counts as
            // Finished. A rewarded video closed 2 seconds into a 5 second countdown gives Skipped.
            Finish(placementId, watched || interstitial ? UnityShowResult::Finished : UnityShowResult::Skipped);
        });
}

void SimulatedUnityAds::SetBannerPosition(UnityBannerPosition) { log.push_back("position"); }

void SimulatedUnityAds::ShowBanner(const std::string& placementId, UnityBannerOptions options) {
    log.push_back("banner " + placementId);
    const bool fills = settings.fillRate >= 1 || (settings.fillRate > 0 && std::uniform_real_distribution<double>(
                                                                               0, 1)(rng_) < settings.fillRate);
    if (!fills || settings.failShow) return;  // no banner to show: the strip stays away
    bannerClick_ = std::move(options.onClick);
    // The tap goes through ClickBanner, so a real tap and a test's direct call take the same path
    // to the game's callback.
    engine_.Service<TestAdScreen>().ShowBanner("Unity", settings.bannerHeight, [this] { ClickBanner(); });
}

void SimulatedUnityAds::HideBanner(bool) {
    log.push_back("hide");
    engine_.Service<TestAdScreen>().HideBanner();
}

void SimulatedUnityAds::ClickBanner() {
    if (bannerClick_) bannerClick_();
}

}  // namespace platform
