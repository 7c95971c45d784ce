#include "ads/API.h"

API* API::Ins = nullptr;

// Without ad networks nothing can be shown: report "no advert" the way the game expects.
void API::ShowRewardedVideo(const std::string&, std::function<void(bool)> callback) {
    if (callback) callback(false);
}
void API::ShowAdsInterstitial(const std::string&, std::function<void()> callback) {
    if (callback) callback();
}
void API::OnLevelStartLogEvent(const std::string&) {}
void API::OnLevelCompleteLogEvent(const std::string&, double) {}
void API::OnUseItemLog(const std::string&, const std::string&) {}
void API::RateApp() {}
