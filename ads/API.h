#pragma once
// The ads manager: adverts from two networks under one configuration record, the analytics
// reports, and the links that take the player out of the game.
//
// Lifecycle. Created with the loading scene and kept across scene loads (one instance, in
// `Ins`; a later one destroys its own object). On its first frame it chooses the record in
// force (stored, remote-configuration service or engine remote settings), waits until the
// device has a network and starts the networks (`InitAds`). It then answers the game's
// requests: `ShowAdsInterstitial` (game-clock gate, waterfall or rotation, closing action one
// frame later), `ShowRewardedVideo` (true only for a video watched to the end), the banner,
// an interstitial when the app regains focus and one after the home scene first loads.
//
// Every outside service is an engine service (platform/services); one that is missing counts
// as unavailable, so a bare engine plays on without adverts and reports.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/APIInfo.h"
#include "platform/core/Component.h"
#include "platform/core/DateTime.h"
#include "platform/core/Event.h"
#include "platform/core/Routine.h"
#include "platform/services/AdNetworks.h"

// What a win gathers about its level besides the play time: the hint, the strokes begun (all,
// and after the hint), and the strokes refused before the winning one (of them, "almost": on
// the target all the way, wrong only in length).
struct LevelMeasures {
    bool IsUseHint = false;
    int DrawTime = 0;
    int DrawAfterHintTime = 0;
    int RefusedStrokes = 0;
    int AlmostStrokes = 0;
};

class API : public platform::Component, public platform::UnityAdsListener {
public:
    static API* Ins;

    // Settings ------------------------------------------------------------------------------
    std::string homeScene;
    bool isStartBanner = false;
    bool isAutoLoadInterstitial = true;
    bool isUsingUnityRemoteConfig = false;
    bool isUsingFirebaseRemoteConfig = false;
    bool enableLog = true;
    std::string KeyAndroid = "APIInfo_android";
    std::string KeyIOS = "APIInfo_ios";
    std::string VerKeyAndroid = "APIInfo_Ver_android";
    std::string VerKeyIOS = "APIInfo_Ver_ios";
    APIInfo apiAndroidInfo;
    APIInfo apiIOSInfo;
    // Game-clock seconds after the ad networks start before the first interstitial may show;
    // 0: at once. Later ones keep `timeInterstitial` apart as usual.
    float firstInterstitialDelaySeconds = 0;
    // The store's web address for app pages; the page link is this + "/store/apps/details?id=" + app id.
    std::string storeHost = "https://play.google.com";
    std::string URL_MORE_ANDROID = "https://play.google.com/store/apps/dev?id=";

    // State read by other parts ------------------------------------------------------------------
    bool IsAdsLeaveApp = false;
    bool IsFirebaseFetchCompleted = false;
    bool IsAdsInited = false;
    bool IsAfterLoadShowAds = false;
    double lastTimeShowInterstitial = 0;  // game-clock seconds
    std::optional<platform::DateTime> lastTimeRefocusShow;
    std::optional<platform::DateTime> lastTimeAfterLoadShow;
    int curCallNetworkTypeFull = 0, curCallNumFull = 0;
    int curCallNetworkTypeVideo = 0, curCallNumVideo = 0;
    std::shared_ptr<platform::FullScreenAd> interstitial;
    std::shared_ptr<platform::FullScreenAd> rewardBasedVideo;
    std::shared_ptr<platform::BannerAd> bannerView;

    // The record in force; null until start-up has chosen one.
    const APIInfo* Current() const { return apiInfoCurrent_.get(); }
    std::string GetKey() const { return KeyAndroid; }
    static bool IsAndroid() { return false; }  // the desktop build
    static bool IsIOS() { return false; }
    bool IsPortrail() const;
    // Whether this edition has an ad network at all. An edition without one shows no advert,
    // starts nothing and reports no advert event; its rewarded requests answer false at once.
    bool HasAdNetworks() const;

    // Component ---------------------------------------------------------------------------------
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnApplicationFocus(bool hasFocus) override;
    void LoadSettings(const platform::SettingsReader& s) override;
    void SaveSettings(platform::SettingsWriter& w) const override;

    // Start-up -------------------------------------------------------------------------------
    void InitFirebase();
    void OnFirebaseInitCompleted();
    void InitDefault();
    void FetchData();
    void FetchComplete();
    void InitAPI();
    void UnityRemoteConfigInit(bool, bool, int);
    void InitAds();
    void OnAdmobInitComplete();
    void UpdateLastRefocusTime();
    void UpdateLastAfterLoadShow();
    void CheckResetClick();

    // Interstitial ------------------------------------------------------------------------------
    // `callback` may be empty; it runs one frame after the advert closes or after nothing showed.
    void ShowAdsInterstitial(const std::string& location, std::function<void()> callback);
    void ShowInterstitial(const std::string& location, std::function<void()> callback) {
        ShowAdsInterstitial(location, std::move(callback));
    }
    bool CanShowFull() const;
    bool IsInterstitialAvailable() const;
    void RequestInterstitial();
    void ShowFullUnity();

    // Rewarded video ------------------------------------------------------------------------------
    // `callback(true)` only for a video watched to the end; false at once when none can show.
    void ShowRewardedVideo(const std::string& location, std::function<void(bool)> callback);
    void RequestRewardBasedVideo();
    void ShowRewardedVideoUnity();
    bool IsRewardVideoAvailable() const;
    bool IsRewardVideoAdmobAvailable() const;

    // Banner --------------------------------------------------------------------------------------
    void ShowBanner();
    void RequestBanner();
    void HideBanner();
    bool CanRequestBanner();
    void LoadUnityBanner();
    void HandleBannerClick();

    // Analytics -----------------------------------------------------------------------------------
    void LogEvent(const std::string& name);
    void OnAdShowLogEvent(const std::string& Location, const std::string& AdsType, const std::string& AdNetworkName);
    void OnAdClickLogEvent(const std::string& AdsType, const std::string& AdNetworkName, int numClick);
    void OnLevelStartLogEvent(const std::string& levelName);
    // With `measures` the analytics event also carries them after "play_time" ("IsUseHint" as 1
    // or 0, "DrawTime", "DrawAfterHintTime", "RefusedStrokes", "AlmostStrokes").
    void OnLevelCompleteLogEvent(const std::string& levelName, double playDuration,
                                 const std::optional<LevelMeasures>& measures = std::nullopt);
    void OnUseItemLog(const std::string& ItemName, const std::string& levelName);

    // Links -----------------------------------------------------------------------------------------
    std::string StorePageLink() const;
    void ShareApp();
    // Opens the store page of the game and stores "IsRate" = 1.
    void RateApp();
    void MoreGame();

    // Daily click counters, read and written straight through the store.
    int countClickBanner() const;
    void setCountClickBanner(int v);
    int countClickInterstitial() const;
    void setCountClickInterstitial(int v);
    int countClickVideo() const;
    void setCountClickVideo(int v);

    // The secondary network's end of a show (interstitial or rewarded placement).
    void OnUnityAdsDidFinish(const std::string& placementId, platform::UnityShowResult result) override;

private:
    platform::Routine DelayInitAPI();
    platform::Routine WaitInternet();
    platform::Routine WaitInternet2();
    platform::Routine ShowInterstitialAfterLoad();
    platform::Routine WaitInitAds();
    platform::Routine CompleteMethodInterstitial();
    platform::Routine DestroyRetiredInterstitials();
    platform::Routine CompleteMethodRewardedVideo(bool val);
    platform::Routine CompleteRewardedClosed();
    platform::Routine WaitInitSDK();

    void UseRecord(std::shared_ptr<const APIInfo> record);
    void UseBuiltIn();
    // The stored record (the last good one), else the built-in one.
    void UseStoredOrBuiltIn();
    // A new record from a stored or remote text; null (and one error line naming `fallback`,
    // what serves instead) when it is not a record.
    std::shared_ptr<const APIInfo> ReadRecord(const std::string& text, const char* source, const char* fallback);
    // The game clock stands still from a full-screen show until the network reports its end,
    // so an advert's seconds count neither towards the interstitial gate nor towards play time.
    void PauseGameClock();
    void ResumeGameClock();
    std::optional<platform::DateTime> ReadStoredTime(const char* key);
    // Seconds of wall-clock time since `t`; a missing time or one in the future counts as long past.
    double SecondsSince(const std::optional<platform::DateTime>& t) const;
    void StartWaitInternet();
    void ShowThrough(AdNetworkType network, const std::string& location, bool video);
    void HandleInterstitialClosed();
    void HandleRewardBasedVideoRewarded();
    void HandleRewardBasedVideoClosed();
    void HandleRewardBasedVideoFailedToLoad();
    platform::MobileAds* Admob() const;
    platform::UnityAds* Unity() const;
    bool UnityReady(const std::string& placement) const;
    void Log(const std::string& text) const;

    std::shared_ptr<const APIInfo> apiInfoCurrent_;
    std::function<void()> OnInterstitialClosed;
    std::function<void(bool)> OnCompleteMethod;
    bool triggerCompleteMethod = false;
    int maxRetryCount = 1;
    int currentRetryRewardedVideo = 0;
    bool bannerLoaded = false;
    bool inInterstitialHandler_ = false;
    enum class UnityShow { None, Interstitial, Rewarded };
    UnityShow unityShowing_ = UnityShow::None;  // the kind last shown through the UNITY network
    bool clockPaused_ = false;
    float timeScaleBeforeAdvert_ = 1;
    std::vector<std::shared_ptr<platform::FullScreenAd>> retiredInterstitials_;
    int sceneChangeConnection_ = 0;
    int remoteSettingsConnection_ = 0;
    bool unityListening_ = false;
};

// Registers "API" for settings and scene files.
void RegisterAdsComponents(platform::Engine& engine);

// Adds a surviving "API" object with `settings` (the component's fields, as in
// app/settings/API.json) to the active scene. Returns the object.
platform::GameObject* CreateAPI(platform::Engine& engine, const platform::SettingsReader& settings);
