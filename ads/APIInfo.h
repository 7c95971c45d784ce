#pragma once
// The ad configuration record: which networks are used and their ids, the order they are
// tried in, the time gates between full-screen adverts, the daily click caps and the banner
// size. Its JSON text is compact, one member per field in declaration order, enums as
// integers. Reading starts from a new record's defaults and sets each member the text names
// with a value of the right kind and range; anything else keeps its default.
#include <optional>
#include <string>
#include <vector>

enum class AdNetworkType { ADMOB = 0, UNITY = 1, FB = 2 };
// Any stored integer other than 0 and 1 means Adaptive.
enum class BannerType { Banner = 0, SmartBanner = 1, Adaptive = 2 };

struct AdNetworkCall {
    int type = 0;  // an AdNetworkType as stored; values other than 0 and 1 are passed over
    int numShow = 0;
    bool operator==(const AdNetworkCall&) const = default;
    AdNetworkType Type() const { return static_cast<AdNetworkType>(type); }
};

struct APIInfo {
    bool IsUseAdmob = false;
    int bannerType = 0;  // a BannerType as stored
    std::string ID_APP;
    std::string ID_BANNER;
    std::string ID_FULL;
    std::string ID_REWARD;
    bool IsUseUnityAds = false;
    std::string UNITY_ID;
    std::string UNITY_BANNER_ID;
    std::string UNITY_FULL_ID;
    std::string UNITY_REWARD_ID;
    bool IsUseFacebookAds = false;
    std::string FB_ID_BANNER;
    std::string FB_ID_FULL;
    std::string FB_ID_REWARD;
    bool IsUseWaterFall = true;
    std::vector<int> AdNetworkCalls;  // AdNetworkType values as stored
    std::vector<AdNetworkCall> AdNetworkCallNumsFull;
    std::vector<AdNetworkCall> AdNetworkCallNumsVideo;
    bool IsRefocusShowAds = true;
    int timeBetweenRefocusShow = 5;  // seconds of wall-clock time
    bool IsAfterLoadShowFull = true;
    int timeBetweenAfterLoadShowFull = 5;  // seconds of wall-clock time
    int timeInterstitial = 20;             // seconds of game time
    int maxClickBanner = 3;
    int maxClickFull = 3;
    int maxClickVideo = 3;
    float ChanceShowAdsRefocus = 0.5f;
    float ChanceShowAdsAfterLoad = 0.5f;
    float ChanceShowAdsFull = 0.5f;
    std::string MoreGameId = "1vK3pQ7xZr9Lm2Tg5Hw8Nc4Yb6Df0Ja_Se-Ru1Xo3Pi7";
    std::string MoreGameGridId = "0";
    bool IsFirstTimeOpenShow = true;
    bool IsUseUnityBanner = true;

    bool operator==(const APIInfo&) const = default;

    BannerType Banner() const {
        return bannerType == 0 ? BannerType::Banner : bannerType == 1 ? BannerType::SmartBanner : BannerType::Adaptive;
    }

    // The compact JSON text.
    std::string ToJson() const;
    // A new record read from `text`; nullopt when the text is not a JSON object (too long,
    // too deep or not JSON at all; `error` says which). Bad members are named in `warnings`.
    static std::optional<APIInfo> FromJson(const std::string& text, std::string* error = nullptr,
                                           std::vector<std::string>* warnings = nullptr);
};

// Helpers of static operations on ad texts.
struct MyAPIExtention {
    // The text with every carriage return removed; a null text gives "".
    static std::string CheckCorrect(const char* input);
    static std::string CheckCorrect(const std::string& input);
};
