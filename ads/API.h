#pragma once
// The ads manager. The game reaches it only through `API::Ins`, and only when that is set;
// this build has no ad networks yet, so no instance is ever created and `Ins` stays empty.
// The operations below are the calls the game scene makes; the ads issue gives them their
// behaviour.
#include <functional>
#include <string>

#include "platform/core/Component.h"

class API : public platform::Component {
public:
    static API* Ins;

    // Rewarded video at `location`; `callback(true)` when the reward was earned.
    void ShowRewardedVideo(const std::string& location, std::function<void(bool)> callback);
    // Interstitial at `location`; `callback` runs one frame after it closes or was not shown.
    void ShowAdsInterstitial(const std::string& location, std::function<void()> callback);
    void OnLevelStartLogEvent(const std::string& levelName);
    void OnLevelCompleteLogEvent(const std::string& levelName, double playDuration);
    void OnUseItemLog(const std::string& itemName, const std::string& levelName);
    // Opens the store page of the game and stores "IsRate" = 1.
    void RateApp();
};
