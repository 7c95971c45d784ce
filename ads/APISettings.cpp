// The ads manager's settings: read from and written to scene and settings files.
#include "ads/API.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"
#include "platform/core/Settings.h"

using namespace platform;

namespace {

// Replaces the record as a whole: members the setting leaves out take a new record's defaults, not
// what `out` held before. When the key is absent or its value is not an object, `out` stays as it
// was.
void ReadRecordSetting(const SettingsReader& s, const char* key, APIInfo& out, Log& log) {
    if (!s.Has(key)) return;
    std::string error;
    std::vector<std::string> warnings;
    // FromJson takes text, so the parsed value is dumped and parsed again, which puts it under the
    // record's own limits and member checks.
    if (auto info = APIInfo::FromJson(s.Raw()[key].dump(), &error, &warnings))
        out = std::move(*info);
    else
        log.Error(std::string("API setting ") + key + " is not a record (" + error + "); the defaults serve");
    // An accepted record can still have bad members. After a failure the list is empty, since
    // FromJson returns before it reads any member.
    for (auto& w : warnings) log.Warning(std::string("API setting ") + key + ": " + w);
}

}  // namespace

// Each call passes the member's current value as the fallback. The keys have to match those in
// SaveSettings.
void API::LoadSettings(const SettingsReader& s) {
    homeScene = s.String("homeScene", homeScene);
    isStartBanner = s.Bool("isStartBanner", isStartBanner);
    isAutoLoadInterstitial = s.Bool("isAutoLoadInterstitial", isAutoLoadInterstitial);
    isUsingUnityRemoteConfig = s.Bool("isUsingUnityRemoteConfig", isUsingUnityRemoteConfig);
    isUsingFirebaseRemoteConfig = s.Bool("isUsingFirebaseRemoteConfig", isUsingFirebaseRemoteConfig);
    enableLog = s.Bool("enableLog", enableLog);
    KeyAndroid = s.String("KeyAndroid", KeyAndroid);
    KeyIOS = s.String("KeyIOS", KeyIOS);
    VerKeyAndroid = s.String("VerKeyAndroid", VerKeyAndroid);
    VerKeyIOS = s.String("VerKeyIOS", VerKeyIOS);
    firstInterstitialDelaySeconds = s.Float("firstInterstitialDelaySeconds", firstInterstitialDelaySeconds);
    storeHost = s.String("storeHost", storeHost);
    URL_MORE_ANDROID = s.String("URL_MORE_ANDROID", URL_MORE_ANDROID);
    ReadRecordSetting(s, "apiAndroidInfo", apiAndroidInfo, engine().log());
    ReadRecordSetting(s, "apiIOSInfo", apiIOSInfo, engine().log());
}

void API::SaveSettings(SettingsWriter& w) const {
    w.Set("homeScene", homeScene);
    w.Set("isStartBanner", isStartBanner);
    w.Set("isAutoLoadInterstitial", isAutoLoadInterstitial);
    w.Set("isUsingUnityRemoteConfig", isUsingUnityRemoteConfig);
    w.Set("isUsingFirebaseRemoteConfig", isUsingFirebaseRemoteConfig);
    w.Set("enableLog", enableLog);
    w.Set("KeyAndroid", KeyAndroid);
    w.Set("KeyIOS", KeyIOS);
    w.Set("VerKeyAndroid", VerKeyAndroid);
    w.Set("VerKeyIOS", VerKeyIOS);
    w.Set("firstInterstitialDelaySeconds", firstInterstitialDelaySeconds);
    w.Set("storeHost", storeHost);
    w.Set("URL_MORE_ANDROID", URL_MORE_ANDROID);
    // Parsed back so that the record is stored as a nested object. Stored as a string, it would be
    // refused by ReadRecordSetting on the next load as not being a JSON object.
    w.Set("apiAndroidInfo", ParseJson(apiAndroidInfo.ToJson()).value);
    w.Set("apiIOSInfo", ParseJson(apiIOSInfo.ToJson()).value);
}

void RegisterAdsComponents(Engine& engine) { engine.componentTypes().Register<API>("API"); }

GameObject* CreateAPI(Engine& engine, const SettingsReader& settings) {
    GameObject* go = engine.CreateObject("API");
    // Settings go in before the component wakes, as a scene file would give them.
    go->SetActive(false);
    auto* api = go->AddComponent<API>();
    api->LoadSettings(settings);
    go->SetActive(true);
    return go;
}
