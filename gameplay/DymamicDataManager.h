#pragma once
// The player's stored progress: the level to play next and the rate answer. Reads both when
// enabled (then IsDataLoaded), writes each back the moment it changes.
#include "platform/core/Component.h"

class DymamicDataManager : public platform::Component {
public:
    // The instance while the game scene exists. The scene's own components use it without a
    // test: the scene wires every manager before any of them wakes and they go together, so
    // none of their call-backs runs without it. Code from outside the scene tests it.
    static DymamicDataManager* Ins;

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
