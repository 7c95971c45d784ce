/*
 * Runs adverts from two networks: picks a configuration record, starts the networks, then loads,
 * shows and reports interstitials, rewarded videos and banners. Start takes one of three routes to
 * a record; the routes meet in InitAds, which needs apiInfoCurrent_ set, and IsAdsInited then
 * releases the routines that wait for it. A show request tests readiness and goes through
 * ShowThrough, which stops the game clock until a network handler restarts it. Callers' actions
 * sit in one member per full-screen kind and are answered from routines that wait a frame. Click
 * counts, last show times and the record text are kept in Store.
 */
#include "ads/API.h"

#include <algorithm>

#include "ads/AdsKeys.h"
#include "platform/core/Engine.h"
#include "platform/core/Settings.h"
#include "platform/services/Analytics.h"
#include "platform/services/Device.h"
#include "platform/services/Reachability.h"
#include "platform/services/RemoteConfig.h"
#include "platform/store/Store.h"

using namespace platform;

API* API::Ins = nullptr;

namespace {

const char* TrueFalse(bool b) { return b ? "True" : "False"; }

// A record that is the very object of a setting, not a copy.
std::shared_ptr<const APIInfo> Alias(const APIInfo& info) {
    // The deleter does nothing because the record is a member of the component. The pointer is
    // therefore valid only while that component lives, and a later change to the setting shows
    // through it.
    return std::shared_ptr<const APIInfo>(&info, [](const APIInfo*) {});
}

// Wraps a call-back of an outside service so that it does nothing once `api` is gone.
template <class F>
auto Guarded(API* api, F f) {
    // The handle is tested at call time, before `f` runs, which is why the wrapped lambdas below
    // can capture a plain `this`.
    return [self = platform::Handle<API>(api), f = std::move(f)](auto&&... args) {
        if (self) f(std::forward<decltype(args)>(args)...);
    };
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Helpers

void API::Log(const std::string& text) const { engine().log().Info(text); }

// Looked up on each call rather than cached; null means the network is absent, and callers test
// for that.
MobileAds* API::Admob() const { return engine().FindService<MobileAds>(); }
UnityAds* API::Unity() const { return engine().FindService<UnityAds>(); }

bool API::UnityReady(const std::string& placement) const {
    UnityAds* u = Unity();
    return u && u->IsReady(placement);
}

// The comparison is strict, so a square screen gives false.
bool API::IsPortrail() const { return engine().screenWidth < engine().screenHeight; }

bool API::HasAdNetworks() const { return Admob() || Unity(); }

// Replacing the record drops this object's share of the old one. A raw pointer from Current() or a
// reference into the record does not keep it alive, so don't hold one across a call that may
// choose a new record.
void API::UseRecord(std::shared_ptr<const APIInfo> record) { apiInfoCurrent_ = std::move(record); }
void API::UseBuiltIn() { apiInfoCurrent_ = Alias(apiAndroidInfo); }

void API::UseStoredOrBuiltIn() {
    const std::string stored = engine().Service<Store>().GetString(adskeys::APIInfo, "O");
    // "O" is the default passed to GetString and marks "nothing stored"; real record text never
    // takes this branch. A stored text that can't be read falls through to the built-in record.
    if (stored != "O")
        if (auto record = ReadRecord(stored, "stored", "the built-in record serves")) return UseRecord(record);
    UseBuiltIn();
}

std::shared_ptr<const APIInfo> API::ReadRecord(const std::string& text, const char* source, const char* fallback) {
    std::string error;
    std::vector<std::string> warnings;
    // An error rejects the whole text, while warnings are only logged and the record is still
    // used.
    auto info = APIInfo::FromJson(text, &error, &warnings);
    if (!info) {
        engine().log().Error(std::string("APIInfo: the ") + source + " text is not a record (" + error + "); " +
                             fallback);
        return nullptr;
    }
    for (auto& w : warnings) engine().log().Warning(std::string("APIInfo (") + source + "): " + w);
    return std::make_shared<const APIInfo>(std::move(*info));
}

// Nothing stored and unreadable text both come back as nullopt, so callers need one fallback; only
// the unreadable case leaves a warning.
std::optional<DateTime> API::ReadStoredTime(const char* key) {
    const std::string text = engine().Service<Store>().GetString(key, "O");
    if (text == "O") return std::nullopt;
    auto t = DateTime::ParseIso(text);
    if (!t) engine().log().Warning(std::string(key) + " holds no date-time; read as nothing stored");
    return t;
}

double API::SecondsSince(const std::optional<DateTime>& t) const {
    // 1e18 seconds is larger than any real interval, so a "less than the minimum gap" test fails
    // and the advert is allowed.
    if (!t) return 1e18;
    const double s = t->SecondsUntil(engine().Service<WallClock>().Now());
    return s < 0 ? 1e18 : s;  // a time ahead of the clock (set back) counts as long past
}

int API::countClickBanner() const { return engine().Service<Store>().GetInt(adskeys::CountClickBanner, 0); }
void API::setCountClickBanner(int v) { engine().Service<Store>().SetInt(adskeys::CountClickBanner, v); }
int API::countClickInterstitial() const { return engine().Service<Store>().GetInt(adskeys::CountClickInterstitial, 0); }
void API::setCountClickInterstitial(int v) { engine().Service<Store>().SetInt(adskeys::CountClickInterstitial, v); }
int API::countClickVideo() const { return engine().Service<Store>().GetInt(adskeys::CountClickVideo, 0); }
void API::setCountClickVideo(int v) { engine().Service<Store>().SetInt(adskeys::CountClickVideo, v); }

// ---------------------------------------------------------------------------------------------
// Component

void API::Awake() {
    // The first instance wins and survives scene loads. A duplicate asks for its own destruction,
    // and Start, OnDestroy and OnApplicationFocus compare against Ins so that it can't start the
    // networks or tear down the survivor's state.
    if (!Ins) {
        Ins = this;
        engine().DontDestroyOnLoad(&gameObject());
    } else if (Ins != this) {
        engine().Destroy(&gameObject());
    }
    // Runs for a duplicate as well, so the instance that woke last decides whether logging is on.
    engine().log().SetEnabled(enableLog);
}

void API::Start() {
    if (Ins != this) return;
    Store& store = engine().Service<Store>();
    // The engine remote settings take precedence when both remote flags are set. With neither flag
    // the record is chosen right here from the store or the built-in setting.
    if (isUsingUnityRemoteConfig) {
        if (auto* rs = engine().FindService<RemoteSettings>()) {
            // Connected before ForceUpdate, so a completion raised during that call is not missed.
            remoteSettingsConnection_ =
                rs->completed.Connect([this](bool a, bool b, int c) { UnityRemoteConfigInit(a, b, c); });
            rs->ForceUpdate();
        } else {
            engine().log().Error("API: no engine remote settings service; adverts stay off");
        }
    } else if (isUsingFirebaseRemoteConfig) {
        InitFirebase();
        // Started alongside the service's chain of call-backs and held until
        // IsFirebaseFetchCompleted. If the service is missing, nothing in that chain sets the flag
        // and the routine simply keeps waiting.
        StartRoutine(DelayInitAPI());
    } else {
        const std::string stored = store.GetString(adskeys::APIInfo, "O");
        if (stored == "O") {
            UseBuiltIn();
            // The first run writes the built-in record out. Later starts on this route find that
            // text and use it in preference to the built-in setting.
            store.SetString(adskeys::APIInfo, apiAndroidInfo.ToJson());
        } else if (auto record = ReadRecord(stored, "stored", "the built-in record serves")) {
            UseRecord(record);
        } else {
            UseBuiltIn();
        }
        StartWaitInternet();
    }
    sceneChangeConnection_ =
        engine().scenes().activeSceneChanged.Connect([this](const std::string& from, const std::string& to) {
            Log("OnChangeScene " + from + " " + to + " " + TrueFalse(IsAfterLoadShowAds));
            if (IsAfterLoadShowAds) return;
            if (to == homeScene) {
                // Set before the routine starts, which makes this a one-time event: coming back to
                // the home scene later returns at the test above.
                IsAfterLoadShowAds = true;
                StartRoutine(ShowInterstitialAfterLoad());
            }
        });
    if (auto* social = engine().FindService<SocialSdk>(); social && !social->IsInitialized()) social->Init();
}

void API::OnDestroy() {
    if (Ins != this) return;
    // Cleared so that an instance created afterwards can take the place in Awake.
    Ins = nullptr;
    // If the object goes away in the middle of an advert, no handler of it will restart the clock,
    // and the time scale would stay at 0.
    ResumeGameClock();
    engine().scenes().activeSceneChanged.Disconnect(sceneChangeConnection_);
    if (auto* rs = engine().FindService<RemoteSettings>()) rs->completed.Disconnect(remoteSettingsConnection_);
    // The network was given this object as a listener, so it has to be taken off before the object
    // is gone.
    if (UnityAds* u = Unity(); u && unityListening_) u->RemoveListener(this);
    for (auto* ad : {interstitial.get(), rewardBasedVideo.get()})
        if (ad) ad->Destroy();
    // Interstitials parked by RequestInterstitial may still be waiting for
    // DestroyRetiredInterstitials, which may not get to run any more.
    for (auto& ad : retiredInterstitials_) ad->Destroy();
    if (bannerView) bannerView->Destroy();
}

void API::OnApplicationFocus(bool hasFocus) {
    if (Ins != this || !apiInfoCurrent_ || !apiInfoCurrent_->IsRefocusShowAds) return;
    // Wall-clock gate: with timeBetweenRefocusShow at 60, a return 59 seconds after the last stamp
    // shows nothing and one at 60 goes on. Losing focus also ends here.
    if (SecondsSince(lastTimeRefocusShow) < apiInfoCurrent_->timeBetweenRefocusShow || !hasFocus) return;
    // The player left through an advert or a link (ShowThrough, HandleBannerClick and MoreGame set
    // the flag). This return uses the flag up instead of showing another advert on top.
    if (IsAdsLeaveApp) {
        IsAdsLeaveApp = false;
        return;
    }
    ShowAdsInterstitial("AppRefocus", nullptr);
    // The gap restarts even when ShowAdsInterstitial found nothing to show, since it gives no
    // result to test.
    UpdateLastRefocusTime();
}

// ---------------------------------------------------------------------------------------------
// Start-up

void API::InitFirebase() {
    Log("StarInitFirebase");
    auto* rc = engine().FindService<RemoteConfig>();
    if (!rc) {
        // A headless run or an edition without adverts: a normal start, not a fault.
        engine().log().Info("API: no remote-configuration service; adverts stay off");
        return;
    }
    rc->CheckDependencies(Guarded(this, [this](bool available) {
        Log("EndInitFirebase");
        if (available) OnFirebaseInitCompleted();
    }));
}

void API::OnFirebaseInitCompleted() {
    Log("FirebaseInitComplete");
    InitDefault();
}

void API::InitDefault() {
    Store& store = engine().Service<Store>();
    // The text stored here is what goes to the service as the default value for KeyAndroid, so the
    // defaults follow the last good record rather than the built-in one once something is stored.
    std::string text = store.GetString(adskeys::APIInfo, "O");
    if (text == "O") {
        text = apiAndroidInfo.ToJson();
        store.SetString(adskeys::APIInfo, text);
    }
    Log("DefaultsAPIData " + text);
    // The fetch starts from the completion, which guarantees that the defaults are in place before
    // any remote value arrives.
    engine().Service<RemoteConfig>().SetDefaults({{KeyAndroid, text}}, Guarded(this, [this] { FetchData(); }));
}

void API::FetchData() {
    engine().Service<RemoteConfig>().Fetch(0, Guarded(this, [this] { FetchComplete(); }));
}

void API::FetchComplete() {
    Log("Firebase Fetch Complete");
    auto& rc = engine().Service<RemoteConfig>();
    // After a successful fetch the flag waits for Activate to finish, so InitAPI doesn't read the
    // value too early. A failed fetch sets it straight away, so start-up goes on without new
    // remote data.
    if (rc.LastFetchStatus() == FetchStatus::Success)
        rc.Activate(Guarded(this, [this] { IsFirebaseFetchCompleted = true; }));
    else
        IsFirebaseFetchCompleted = true;
}

Routine API::DelayInitAPI() {
    co_await WaitUntil([this] { return IsFirebaseFetchCompleted; });
    Log("RunInitAPI");
    InitAPI();
}

void API::InitAPI() {
    // An empty value means there is no usable remote text; a record already in force then stays as
    // it is.
    const std::string value = MyAPIExtention::CheckCorrect(engine().Service<RemoteConfig>().GetString(KeyAndroid));
    Log("FirebaseRemote - key " + KeyAndroid + "\n" + value);
    if (!value.empty()) {
        // Stored only once it gives a record, so a bad text never replaces the last good one,
        // and it is that last good one (not the built-in record) that serves instead.
        if (auto record = ReadRecord(value, "remote", "the last good record serves")) {
            engine().Service<Store>().SetString(adskeys::APIInfo, value);
            UseRecord(record);
        } else if (!apiInfoCurrent_) {
            // Keeps a record that is already in force. On the usual first pass there is none, so
            // one must be chosen here because InitAds dereferences it.
            UseStoredOrBuiltIn();
        }
    } else if (!apiInfoCurrent_) {
        UseBuiltIn();
    }
    auto* reach = engine().FindService<Reachability>();
    // With no reachability service the log shows the local-network value, in line with
    // StartWaitInternet, which treats a missing service as online.
    Log(std::string("RunHere") +
        ReachabilityName(reach ? reach->Current() : NetworkReachability::ReachableViaLocalAreaNetwork));
    StartWaitInternet();
}

// The three arguments of the signal are ignored; only the text under KeyAndroid matters. Text that
// is present but unreadable switches to the built-in record, while empty text leaves a record
// already in force alone.
void API::UnityRemoteConfigInit(bool, bool, int) {
    auto& rs = engine().Service<RemoteSettings>();
    const std::string text = rs.GetString(KeyAndroid, "");
    if (!text.empty()) {
        if (auto record = ReadRecord(text, "engine remote", "the built-in record serves"))
            UseRecord(record);
        else
            UseBuiltIn();
    } else if (!apiInfoCurrent_) {
        UseBuiltIn();
    }
    // Called directly, without the network wait of the other routes. The connection lasts until
    // OnDestroy, so another completed signal runs InitAds again, and InitAds has to cope with
    // being repeated.
    InitAds();
}

void API::StartWaitInternet() {
    auto* reach = engine().FindService<Reachability>();
    // A missing service counts as reachable, so start-up is not held up on a platform that lacks
    // one.
    const bool reachable = !reach || reach->IsReachable();
    StartRoutine(reachable ? WaitInternet() : WaitInternet2());
}

Routine API::WaitInternet() {
    Log("Start Wait Internet");
    co_await WaitUntil([this] {
        // Looked up at each poll, so the wait also ends if the service goes away.
        auto* reach = engine().FindService<Reachability>();
        return !reach || reach->IsReachable();
    });
    InitAds();
}

// Begun when the device was offline at the time; it waits the same way.
Routine API::WaitInternet2() { co_await WaitInternet(); }

void API::InitAds() {
    // Returning here leaves IsAdsInited false, so ShowInterstitialAfterLoad never gets past its
    // first wait.
    if (!HasAdNetworks()) {
        Log("API: this edition has no ad networks; no advert is shown");
        return;
    }
    Log("AdsInited");
    // Precondition: a record has been chosen. Each route in this class sets one before it gets
    // here, and any new caller must do the same.
    const APIInfo& info = *apiInfoCurrent_;
    const DateTime now = engine().Service<WallClock>().Now();
    lastTimeRefocusShow = ReadStoredTime(adskeys::LastTimeRefocusShow);
    // With nothing stored, the last show is taken to be 24 hours ago (86400 seconds), so any gap
    // of up to a day has already passed.
    if (!lastTimeRefocusShow) lastTimeRefocusShow = now.AddSeconds(-86400);
    lastTimeAfterLoadShow = ReadStoredTime(adskeys::LastTimeAfterLoadShow);
    if (!lastTimeAfterLoadShow) {
        if (info.IsFirstTimeOpenShow) {
            lastTimeAfterLoadShow = now.AddSeconds(-86400);
        } else {
            // Stored, so a later start counts from this first one; unstored, every start would
            // seed "now" again and the after-load interstitial could never pass its gate.
            lastTimeAfterLoadShow = now;
            engine().Service<Store>().SetString(adskeys::LastTimeAfterLoadShow, now.ToIso());
        }
    }
    // Must come before the requests below and those in OnAdmobInitComplete, since they compare the
    // click counters with the daily limits and would otherwise see yesterday's counts.
    CheckResetClick();
    // Back-dates the last show so that CanShowFull opens exactly after the first delay. With the
    // clock at 5, timeInterstitial 30 and a delay of 10 this gives -15, and the gate opens at 15,
    // which is 5 + 10. A negative delay counts as 0.
    lastTimeShowInterstitial =
        engine().time().time - info.timeInterstitial + std::max(0.f, firstInterstitialDelaySeconds);
    if (UnityAds* u = Unity(); u && u->IsSupported() && info.IsUseUnityAds) {
        // InitAds can run more than once; the flag keeps the listener from being added twice,
        // which would report each finished show twice.
        if (!unityListening_) u->AddListener(this);
        unityListening_ = true;
        u->SetBannerPosition(UnityBannerPosition::BottomCenter);
        u->Initialize(info.UNITY_ID, false);
    }
    // With ADMOB in use the rest of start-up belongs to OnAdmobInitComplete, because ads can be
    // created only once the network is ready. This branch therefore returns without setting
    // IsAdsInited.
    if (info.IsUseAdmob) {
        if (info.ID_APP.empty()) return;
        if (MobileAds* m = Admob())
            m->Initialize(Guarded(this, [this] { OnAdmobInitComplete(); }));
        else
            engine().log().Error("API: the ADMOB network is not available on this device");
        return;
    }
    // The route without ADMOB: there is no completion to wait for, so IsAdsInited is set at the
    // end of this call.
    RequestRewardBasedVideo();
    if (isAutoLoadInterstitial) RequestInterstitial();
    if (isStartBanner) ShowBanner();
    IsAdsInited = true;
}

void API::OnAdmobInitComplete() {
    // A repeated initialization replaces the rewarded ad, so the previous one is destroyed first.
    if (rewardBasedVideo) rewardBasedVideo->Destroy();
    // Admob() is used without a test because this runs only as the completion of a call made on
    // that same service.
    rewardBasedVideo = Admob()->CreateRewarded(MyAPIExtention::CheckCorrect(apiInfoCurrent_->ID_REWARD));
    auto& h = rewardBasedVideo->handlers;
    // A successful load gives the next failure its retry back.
    h.onLoaded = [this] { currentRetryRewardedVideo = 0; };
    h.onFailedToLoad = [this](const std::string&) { HandleRewardBasedVideoFailedToLoad(); };
    h.onEarnedReward = [this] { HandleRewardBasedVideoRewarded(); };
    h.onClosed = [this] { HandleRewardBasedVideoClosed(); };
    h.onOpening = [] {};
    RequestRewardBasedVideo();
    if (isAutoLoadInterstitial) RequestInterstitial();
    if (isStartBanner) ShowBanner();
    // Set last, so routines waiting on it resume after the rewarded handlers are in place and the
    // first requests have gone out.
    IsAdsInited = true;
}

void API::UpdateLastRefocusTime() {
    // Kept both in memory, for the test in OnApplicationFocus, and in the store, so the gap also
    // holds across a restart.
    lastTimeRefocusShow = engine().Service<WallClock>().Now();
    engine().Service<Store>().SetString(adskeys::LastTimeRefocusShow, lastTimeRefocusShow->ToIso());
}

void API::UpdateLastAfterLoadShow() {
    lastTimeAfterLoadShow = engine().Service<WallClock>().Now();
    engine().Service<Store>().SetString(adskeys::LastTimeAfterLoadShow, lastTimeAfterLoadShow->ToIso());
}

void API::CheckResetClick() {
    Store& store = engine().Service<Store>();
    const std::string today = engine().Service<WallClock>().Now().ShortDate();
    // Any change of date resets the counters, including a clock set back. The default "aaa" can't
    // equal a date, so the first run resets them too and stores today's date; later calls on the
    // same day change nothing.
    if (store.GetString(adskeys::ResetClickAds, "aaa") != today) {
        setCountClickBanner(0);
        setCountClickInterstitial(0);
        setCountClickVideo(0);
        store.SetString(adskeys::ResetClickAds, today);
    }
}

// ---------------------------------------------------------------------------------------------
// Interstitial

bool API::CanShowFull() const {
    // Measured on the game clock, which stands still during adverts. With a last show at 100 and
    // timeInterstitial 30, 129.9 is refused and 130 passes.
    return apiInfoCurrent_ && engine().time().time - lastTimeShowInterstitial >= apiInfoCurrent_->timeInterstitial;
}

bool API::IsInterstitialAvailable() const {
    if (!apiInfoCurrent_) return false;
    if (apiInfoCurrent_->IsUseAdmob && interstitial && interstitial->IsLoaded()) return true;
    return UnityReady(apiInfoCurrent_->UNITY_FULL_ID);
}

void API::PauseGameClock() {
    // A second pause would save the scale of 0 as the one to restore, and the game would stay
    // frozen.
    if (clockPaused_) return;
    clockPaused_ = true;
    timeScaleBeforeAdvert_ = engine().time().timeScale;
    engine().SetTimeScale(0);
}

void API::ResumeGameClock() {
    if (!clockPaused_) return;
    clockPaused_ = false;
    // Restores the old scale only if it is still 0. If other code set, say, 0.5 in the meantime,
    // that choice stays.
    if (engine().time().timeScale == 0) engine().SetTimeScale(timeScaleBeforeAdvert_);
}

// The caller must have checked that the chosen network has an advert ready: the ad pointers are
// used here without a test.
void API::ShowThrough(AdNetworkType network, const std::string& location, bool video) {
    IsAdsLeaveApp = true;
    // Only interstitials move the gate; a rewarded video does not delay the next interstitial.
    if (!video) lastTimeShowInterstitial = engine().time().time;
    // Paused before the show call. A network that reported the end from inside that call would
    // otherwise resume first and then leave the clock stopped.
    PauseGameClock();
    const bool admob = network == AdNetworkType::ADMOB;
    if (video)
        admob ? rewardBasedVideo->Show() : ShowRewardedVideoUnity();
    else
        admob ? interstitial->Show() : ShowFullUnity();
    OnAdShowLogEvent(location, video ? "Video" : "Interstitial", admob ? "Admob" : "Unity");
}

void API::ShowAdsInterstitial(const std::string& location, std::function<void()> callback) {
    // There is one slot, so a new request replaces an action that has not run yet, even with an
    // empty one.
    OnInterstitialClosed = std::move(callback);
    if (!CanShowFull() || !HasAdNetworks()) {
        // When nothing can show, the action still runs a frame later, so callers can carry on in
        // the same way whether or not an advert appeared.
        StartRoutine(CompleteMethodInterstitial());
        return;
    }
    const APIInfo info = *apiInfoCurrent_;  // a copy: showing may replace the record
    auto admobReady = [&] { return info.IsUseAdmob && interstitial && interstitial->IsLoaded(); };
    // Waterfall: each request starts from the top of the list and takes the first network that is
    // ready, so a later entry shows only when the earlier ones have nothing.
    if (info.IsUseWaterFall) {
        for (int type : info.AdNetworkCalls) {
            if (type == static_cast<int>(AdNetworkType::UNITY)) {
                Log("TryShowFullUNITY");
                if (info.IsUseUnityAds) {
                    Log(std::string("UnityVideo") + TrueFalse(UnityReady(info.UNITY_FULL_ID)));
                    if (UnityReady(info.UNITY_FULL_ID)) return ShowThrough(AdNetworkType::UNITY, location, false);
                }
            } else if (type == static_cast<int>(AdNetworkType::ADMOB)) {
                Log("TryShowFullADMOB");
                if (admobReady()) return ShowThrough(AdNetworkType::ADMOB, location, false);
            }
        }
        StartRoutine(CompleteMethodInterstitial());
        return;
    }
    // Rotation: each entry serves numShow shows before the next takes over. With numShow 2 for the
    // first entry and 1 for the second, the order is first, first, second, first, first, second.
    // The position is kept between requests.
    const auto& list = info.AdNetworkCallNumsFull;
    const int n = static_cast<int>(list.size());
    // At most one try per entry. An empty list skips the loop, so the remainder by `n` is never
    // taken with 0.
    for (int attempt = 0; attempt < n; ++attempt) {
        // The position may come from an earlier record with a longer list; out of range, it starts
        // again at the first entry.
        if (curCallNetworkTypeFull < 0 || curCallNetworkTypeFull >= n) curCallNetworkTypeFull = 0;
        const AdNetworkCall& entry = list[static_cast<size_t>(curCallNetworkTypeFull)];
        const bool viaAdmob = entry.type == 0 && admobReady();
        const bool viaUnity = entry.type == 1 && info.IsUseUnityAds && UnityReady(info.UNITY_FULL_ID);
        if (viaAdmob || viaUnity) {
            ShowThrough(viaAdmob ? AdNetworkType::ADMOB : AdNetworkType::UNITY, location, false);
            // `entry` points into the local copy of the record, so it is still valid here even if
            // the show replaced the record in force.
            if (++curCallNumFull >= entry.numShow) {
                curCallNumFull = 0;
                curCallNetworkTypeFull = (curCallNetworkTypeFull + 1) % n;
            }
            return;
        }
        // An entry that isn't ready loses the rest of its turn. With numShow 3 and one show done,
        // the two left are dropped, and the entry starts from 0 when the rotation returns to it.
        curCallNumFull = 0;
        curCallNetworkTypeFull = (curCallNetworkTypeFull + 1) % n;
    }
    StartRoutine(CompleteMethodInterstitial());
}

Routine API::CompleteMethodInterstitial() {
    Log("StartCompleteMethod");
    // Gives the caller of this routine, often an ad's closed handler, time to return before game
    // code runs.
    co_await NextFrame();
    if (OnInterstitialClosed) {
        auto action = std::move(OnInterstitialClosed);
        // Emptied before the call, and explicitly, because a moved-from std::function has no
        // guaranteed state. The action may then request another interstitial without its new
        // call-back being wiped.
        OnInterstitialClosed = nullptr;
        action();
    }
}

void API::RequestInterstitial() {
    if (!apiInfoCurrent_) return;
    // At the daily click limit no further interstitial is loaded until CheckResetClick clears the
    // counter.
    if (countClickInterstitial() >= apiInfoCurrent_->maxClickFull) return;
    if (!apiInfoCurrent_->IsUseAdmob) return;
    MobileAds* m = Admob();
    if (!m) return;
    if (interstitial) {
        // One that is loaded and not yet shown is kept, so repeated requests cost nothing.
        if (interstitial->IsLoaded()) return;
        // Inside its own closed handler the old object is still running: destroy it afterwards.
        if (inInterstitialHandler_)
            retiredInterstitials_.push_back(interstitial);
        else
            interstitial->Destroy();
    }
    interstitial = m->CreateInterstitial(MyAPIExtention::CheckCorrect(apiInfoCurrent_->ID_FULL));
    // The handlers are set before Load, so a result reported during that call finds them in place.
    interstitial->handlers.onOpening = [this] { LogEvent("full_open"); };
    interstitial->handlers.onClosed = [this] { HandleInterstitialClosed(); };
    interstitial->Load();
}

void API::HandleInterstitialClosed() {
    ResumeGameClock();
    // Tells RequestInterstitial that the current object is still inside its own handler, so it is
    // parked rather than destroyed. The flag covers only this synchronous stretch.
    inInterstitialHandler_ = true;
    if (isAutoLoadInterstitial) RequestInterstitial();
    StartRoutine(CompleteMethodInterstitial());
    inInterstitialHandler_ = false;
    if (!retiredInterstitials_.empty()) StartRoutine(DestroyRetiredInterstitials());
}

Routine API::DestroyRetiredInterstitials() {
    // The network is still inside the closed handler of the old object until this returns: it
    // is destroyed a frame later, once that call is over.
    co_await NextFrame();
    // Moved into a local list first, so the loop isn't disturbed if another ad is parked in the
    // member while these are destroyed.
    auto retired = std::move(retiredInterstitials_);
    retiredInterstitials_.clear();
    for (auto& ad : retired) ad->Destroy();
}

void API::ShowFullUnity() {
    // Set before Show, because OnUnityAdsDidFinish reads it and may be called before Show returns.
    unityShowing_ = UnityShow::Interstitial;
    if (UnityAds* u = Unity()) u->Show(apiInfoCurrent_->UNITY_FULL_ID);
}

Routine API::ShowInterstitialAfterLoad() {
    Log(std::string("IsAPIInited") + TrueFalse(IsAdsInited));
    co_await WaitUntil([this] { return IsAdsInited; });
    Log(std::string("AfterLoadShowFull") + TrueFalse(apiInfoCurrent_->IsAfterLoadShowFull));
    if (!apiInfoCurrent_->IsAfterLoadShowFull) co_return;
    // Counts wall-clock seconds across runs, unlike the game-clock gate in CanShowFull.
    if (SecondsSince(lastTimeAfterLoadShow) < apiInfoCurrent_->timeBetweenAfterLoadShowFull) co_return;
    // Stamped when the attempt is decided, not when an advert appears, so an attempt that ends up
    // showing nothing still uses up the interval.
    UpdateLastAfterLoadShow();
    StartRoutine(WaitInitAds());
}

Routine API::WaitInitAds() {
    Log("StartRunWaitShowFull");
    auto* reach = engine().FindService<Reachability>();
    // Offline at this moment means giving up rather than waiting; the after-load advert isn't
    // tried again in this run.
    if (reach && !reach->IsReachable()) co_return;
    co_await WaitUntil([this] { return IsAdsInited; });
    // Waits without a time limit until a network has an interstitial. ShowAdsInterstitial then
    // applies its own clock gate and may still refuse.
    co_await WaitUntil([this] { return IsInterstitialAvailable(); });
    ShowAdsInterstitial("EndLoading", nullptr);
}

// ---------------------------------------------------------------------------------------------
// Rewarded video

bool API::IsRewardVideoAdmobAvailable() const {
    return apiInfoCurrent_ && apiInfoCurrent_->IsUseAdmob && rewardBasedVideo && rewardBasedVideo->IsLoaded();
}

bool API::IsRewardVideoAvailable() const {
    return IsRewardVideoAdmobAvailable() || (apiInfoCurrent_ && UnityReady(apiInfoCurrent_->UNITY_REWARD_ID));
}

void API::ShowRewardedVideo(const std::string& location, std::function<void(bool)> callback) {
    // True means no reward has been reported yet. HandleRewardBasedVideoRewarded clears it, and
    // the closed handlers read it to decide whether to answer false.
    triggerCompleteMethod = true;
    OnCompleteMethod = std::move(callback);
    // Answers in the same call, without the frame's wait of the interstitial path, so the caller's
    // action can run before ShowRewardedVideo returns. The slot is emptied first, so the action
    // may start a new request.
    auto fail = [this] {
        auto action = std::move(OnCompleteMethod);
        OnCompleteMethod = nullptr;
        if (action) action(false);
    };
    if (!apiInfoCurrent_ || !HasAdNetworks()) return fail();
    // A copy, for the same reason as in ShowAdsInterstitial: `entry` below must outlive a change
    // of record during the show.
    const APIInfo info = *apiInfoCurrent_;
    auto admobReady = [&] { return info.IsUseAdmob && rewardBasedVideo && rewardBasedVideo->IsLoaded(); };
    auto unityReady = [&] { return info.IsUseUnityAds && UnityReady(info.UNITY_REWARD_ID); };
    if (info.IsUseWaterFall) {
        for (int type : info.AdNetworkCalls) {
            if (type == 1 && unityReady()) return ShowThrough(AdNetworkType::UNITY, location, true);
            if (type == 0 && admobReady()) return ShowThrough(AdNetworkType::ADMOB, location, true);
        }
        return fail();
    }
    // The same rotation as for interstitials, but with its own list, position and count, so the
    // two kinds don't use up each other's turns.
    const auto& list = info.AdNetworkCallNumsVideo;
    const int n = static_cast<int>(list.size());
    for (int attempt = 0; attempt < n; ++attempt) {
        if (curCallNetworkTypeVideo < 0 || curCallNetworkTypeVideo >= n) curCallNetworkTypeVideo = 0;
        const AdNetworkCall& entry = list[static_cast<size_t>(curCallNetworkTypeVideo)];
        const bool viaAdmob = entry.type == 0 && admobReady();
        const bool viaUnity = entry.type == 1 && unityReady();
        if (viaAdmob || viaUnity) {
            ShowThrough(viaAdmob ? AdNetworkType::ADMOB : AdNetworkType::UNITY, location, true);
            if (++curCallNumVideo >= entry.numShow) {
                curCallNumVideo = 0;
                curCallNetworkTypeVideo = (curCallNetworkTypeVideo + 1) % n;
            }
            return;
        }
        curCallNumVideo = 0;
        curCallNetworkTypeVideo = (curCallNetworkTypeVideo + 1) % n;
    }
    fail();
}

void API::ShowRewardedVideoUnity() {
    unityShowing_ = UnityShow::Rewarded;
    if (UnityAds* u = Unity()) u->Show(apiInfoCurrent_->UNITY_REWARD_ID);
}

void API::RequestRewardBasedVideo() {
    if (!apiInfoCurrent_) return;
    if (countClickVideo() >= apiInfoCurrent_->maxClickVideo || !apiInfoCurrent_->IsUseAdmob) return;
    // The ad object is created once in OnAdmobInitComplete and loaded again for each video, unlike
    // interstitials, which get a new object each time. Before that point it is null and there is
    // nothing to load.
    if (!rewardBasedVideo || rewardBasedVideo->IsLoaded()) {
        Log("video has loaded");
        return;
    }
    rewardBasedVideo->Load();
}

void API::HandleRewardBasedVideoFailedToLoad() {
    // With maxRetryCount 1, the first failure raises the count from 0 to 1 and loads again; a
    // second in a row stops. This ends a loop of failures while offline, and a successful load
    // sets the count back to 0.
    if (currentRetryRewardedVideo < maxRetryCount) {
        ++currentRetryRewardedVideo;
        RequestRewardBasedVideo();
    }
}

void API::HandleRewardBasedVideoRewarded() {
    // Cleared at once rather than in the routine, so that a close in the same frame already sees
    // the reward.
    triggerCompleteMethod = false;
    RequestRewardBasedVideo();
    StartRoutine(CompleteMethodRewardedVideo(true));
}

void API::HandleRewardBasedVideoClosed() {
    ResumeGameClock();
    RequestRewardBasedVideo();
    // Still set means the reward may yet follow in this frame, so the answer false is left to a
    // routine that checks again a frame later.
    if (triggerCompleteMethod) StartRoutine(CompleteRewardedClosed());
}

Routine API::CompleteRewardedClosed() {
    co_await NextFrame();
    // A reward reported in the same frame as the close (before or after it) has cleared the
    // trigger by now: the video was watched to the end and the true completion reaches the caller.
    if (!triggerCompleteMethod) co_return;
    if (OnCompleteMethod) {
        auto action = std::move(OnCompleteMethod);
        OnCompleteMethod = nullptr;
        action(false);
    }
}

Routine API::CompleteMethodRewardedVideo(bool val) {
    co_await NextFrame();
    // Empty when the request has already been answered, for instance by a close some frames before
    // a late reward, so a caller gets at most one answer per request.
    if (OnCompleteMethod) {
        auto action = std::move(OnCompleteMethod);
        OnCompleteMethod = nullptr;
        action(val);
    }
}

void API::OnUnityAdsDidFinish(const std::string& placementId, UnityShowResult result) {
    // Comes before every early return, so a failed show or a missing record can't leave the game
    // frozen.
    ResumeGameClock();
    if (!apiInfoCurrent_) return;
    const bool full = placementId == apiInfoCurrent_->UNITY_FULL_ID;
    const bool reward = placementId == apiInfoCurrent_->UNITY_REWARD_ID;
    // With equal ids (both are empty until set) the id names both kinds: the kind that was
    // shown decides, so a finished rewarded video is never taken for an interstitial.
    const bool asReward = reward && (!full || unityShowing_ == UnityShow::Rewarded);
    unityShowing_ = UnityShow::None;
    if (full && !asReward) {
        if (result == UnityShowResult::Failed) return;
        RequestInterstitial();
        StartRoutine(CompleteMethodInterstitial());
    } else if (asReward) {
        if (result == UnityShowResult::Failed) return;
        // Only a finished video earns the reward; a skipped one answers false.
        const bool value = result == UnityShowResult::Finished;
        Log(value ? "GetGift" : "NotGetGift");
        RequestRewardBasedVideo();
        StartRoutine(CompleteMethodRewardedVideo(value));
    }
}

// ---------------------------------------------------------------------------------------------
// Banner

bool API::CanRequestBanner() { return apiInfoCurrent_ && countClickBanner() < apiInfoCurrent_->maxClickBanner; }

void API::ShowBanner() {
    if (!CanRequestBanner()) return;
    // With ADMOB switched off, the UNITY banner is the one asked for; with it on, that banner
    // comes in only as the fallback when a load fails.
    if (!apiInfoCurrent_->IsUseAdmob) LoadUnityBanner();
    bannerLoaded = false;
    if (!bannerView) {
        RequestBanner();
        return;
    }
    bannerLoaded = true;
    bannerView->Show();
}

void API::RequestBanner() {
    if (!CanRequestBanner()) return;
    MobileAds* m = Admob();
    if (!m) return;
    if (bannerView) bannerView->Destroy();
    const APIInfo& info = *apiInfoCurrent_;
    // Any type other than Banner and SmartBanner becomes an adaptive banner, for which the screen
    // width is passed along.
    const AdSizeKind size = info.Banner() == BannerType::Banner        ? AdSizeKind::Banner
                            : info.Banner() == BannerType::SmartBanner ? AdSizeKind::SmartBanner
                                                                       : AdSizeKind::Adaptive;
    bannerView =
        m->CreateBanner(MyAPIExtention::CheckCorrect(info.ID_BANNER), size, engine().screenWidth, AdPosition::Bottom);
    bannerView->handlers.onLoaded = [this] { bannerLoaded = true; };
    // A failed load falls back to the UNITY banner, provided the record allows both that network
    // and its banner.
    bannerView->handlers.onFailedToLoad = [this](const std::string&) {
        bannerLoaded = false;
        LoadUnityBanner();
    };
    bannerView->handlers.onOpening = [] {};
    bannerView->handlers.onClosed = [] {};
    bannerView->Load();
}

void API::LoadUnityBanner() {
    if (apiInfoCurrent_ && apiInfoCurrent_->IsUseUnityAds && apiInfoCurrent_->IsUseUnityBanner)
        StartRoutine(WaitInitSDK());
}

Routine API::WaitInitSDK() {
    co_await WaitUntil([this] {
        UnityAds* u = Unity();
        return u && u->IsInitialized();
    });
    // Can be used without a null test, since the wait has just ended on this service being present
    // and initialized.
    UnityAds* u = Unity();
    u->SetBannerPosition(UnityBannerPosition::BottomCenter);
    // The placement id is read after the wait, so it comes from the record in force by then. The
    // click call-back is guarded because the banner can outlast this component.
    u->ShowBanner(apiInfoCurrent_->UNITY_BANNER_ID, {Guarded(this, [this] { HandleBannerClick(); })});
    u->SetBannerPosition(UnityBannerPosition::BottomCenter);
}

void API::HideBanner() {
    if (apiInfoCurrent_ && apiInfoCurrent_->IsUseAdmob && bannerView) {
        if (bannerLoaded) {
            bannerView->Hide();
        } else {
            bannerView->Destroy();
            bannerView.reset();  // the next show requests a new one
        }
    }
    // Checked apart from the ADMOB banner, not instead of it: after a failed load the UNITY banner
    // may be up even with ADMOB in use.
    if (apiInfoCurrent_ && apiInfoCurrent_->IsUseUnityBanner)
        if (UnityAds* u = Unity()) u->HideBanner(false);
}

void API::HandleBannerClick() {
    // Raised first, so the event below carries the new count. With maxClickBanner 3, the third
    // click makes CanRequestBanner false and no banner is requested or shown again until the daily
    // reset.
    setCountClickBanner(countClickBanner() + 1);
    IsAdsLeaveApp = true;
    OnAdClickLogEvent("Banner", "Unity", countClickBanner());
}

// ---------------------------------------------------------------------------------------------
// Analytics

void API::LogEvent(const std::string& name) {
    // The two services are independent: each gets the event if present, and with neither the call
    // does nothing.
    if (auto* a = engine().FindService<AnalyticsService>()) a->LogEvent(name);
    if (auto* e = engine().FindService<EngineAnalytics>()) e->CustomEvent(name);
}

void API::OnAdShowLogEvent(const std::string& Location, const std::string& AdsType, const std::string& AdNetworkName) {
    if (auto* t = engine().FindService<AttributionTracker>()) {
        AttributionEvent ev;
        ev.type = AttributionEventType::AdView;
        ev.fields = {{"ad_type", AdsType}, {"ad_network_name", AdNetworkName}, {"ad_placement", Location}};
        t->Send(ev);
    }
    // Builds the event name from its parts: an ADMOB rewarded video at "Shop" gives
    // "show_Admob_Video_ads_at_Shop". A new location text therefore creates a new event name in
    // the reports.
    LogEvent("show_" + AdNetworkName + "_" + AdsType + "_ads_at_" + Location);
}

void API::OnAdClickLogEvent(const std::string& AdsType, const std::string& AdNetworkName, int numClick) {
    if (auto* t = engine().FindService<AttributionTracker>()) {
        AttributionEvent ev;
        ev.type = AttributionEventType::AdClick;
        ev.fields = {{"ad_type", AdsType}, {"ad_network_name", AdNetworkName}};
        ev.numbers = {{"NumClick", numClick}};
        t->Send(ev);
    }
    // The running count is part of the name, so the second UNITY banner click of a day is
    // "click_Unity_Banner_ads_click_time_2".
    LogEvent("click_" + AdNetworkName + "_" + AdsType + "_ads_click_time_" + std::to_string(numClick));
}

void API::OnLevelStartLogEvent(const std::string& levelName) {
    if (auto* t = engine().FindService<AttributionTracker>()) {
        AttributionEvent ev;
        ev.type = AttributionEventType::LevelComplete;
        ev.fields = {{"name", "StartLevel " + levelName}};
        t->Send(ev);
    }
    if (auto* a = engine().FindService<AnalyticsService>()) a->LogEvent("level_" + levelName + "_start");
}

void API::OnLevelCompleteLogEvent(const std::string& levelName, double playDuration,
                                  const std::optional<LevelMeasures>& measures) {
    // The tracker gets only the name and the duration; the measures go to the analytics service
    // alone.
    if (auto* t = engine().FindService<AttributionTracker>()) {
        AttributionEvent ev;
        ev.type = AttributionEventType::LevelComplete;
        ev.fields = {{"name", levelName}};
        ev.numbers = {{"duration", playDuration}};
        t->Send(ev);
    }
    auto* a = engine().FindService<AnalyticsService>();
    if (!a) return;
    const std::string name = "level_" + levelName + "_complete";
    if (!measures) return a->LogEvent(name, "play_time", playDuration);
    // The flag and the counts are sent as doubles, so they fit the same parameter list as the play
    // time.
    a->LogEventWithParameters(name, {{"play_time", playDuration},
                                     {"IsUseHint", measures->IsUseHint ? 1.0 : 0.0},
                                     {"DrawTime", double(measures->DrawTime)},
                                     {"DrawAfterHintTime", double(measures->DrawAfterHintTime)},
                                     {"RefusedStrokes", double(measures->RefusedStrokes)},
                                     {"AlmostStrokes", double(measures->AlmostStrokes)}});
}

void API::OnUseItemLog(const std::string& ItemName, const std::string& levelName) {
    if (auto* a = engine().FindService<AnalyticsService>()) a->LogEvent("use_" + ItemName + "_level_" + levelName);
}

// ---------------------------------------------------------------------------------------------
// Links

std::string API::StorePageLink() const {
    return storeHost + "/store/apps/details?id=" + engine().Service<Device>().applicationIdentifier;
}

void API::ShareApp() {
    if (!IsAndroid()) return;  // the share sheet exists only on the phone
}

void API::RateApp() {
    engine().Service<Device>().OpenURL(StorePageLink());
    // Records that the page was opened; whether the player left a rating is not known here.
    engine().Service<Store>().SetInt(adskeys::IsRate, 1);
}

void API::MoreGame() {
    // Marks the trip as the game's own doing, so OnApplicationFocus doesn't greet the returning
    // player with an interstitial.
    IsAdsLeaveApp = true;
    engine().Service<Device>().OpenURL(URL_MORE_ANDROID);
}
