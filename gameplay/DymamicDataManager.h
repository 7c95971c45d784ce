#pragma once
// The player's stored progress: the level to play next and the rate answer. Reads both when
// enabled (then IsDataLoaded), writes each back the moment it changes.
#include "platform/core/Component.h"

class DymamicDataManager : public platform::Component {
public:
    static DymamicDataManager* Ins;  // the game scene's one instance (when to test it: app/GameSceneParts.h)

    int curLevel = 1;  // 1..165
    bool IsRate = false;
    bool IsDataLoaded = false;

    // Stores the level after `levelNum` (165 is followed by 1).
    void OnLevelComplete(int levelNum);
    // The player rated or declined for good.
    void OnRateOrNever();

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;
};
