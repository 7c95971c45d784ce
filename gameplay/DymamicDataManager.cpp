#include "gameplay/DymamicDataManager.h"

#include "gameplay/GameKeys.h"
#include "gameplay/LevelSequence.h"
#include "platform/core/Engine.h"
#include "platform/store/Store.h"

DymamicDataManager* DymamicDataManager::Ins = nullptr;

void DymamicDataManager::Awake() { Ins = this; }

void DymamicDataManager::OnDestroy() {
    if (Ins == this) Ins = nullptr;
}

void DymamicDataManager::OnEnable() {
    auto& store = engine().Service<platform::Store>();
    curLevel = store.GetInt(keys::CurLevel, 1);
    // A value changed from outside would name a level that does not exist.
    if (!LevelSequence::Exists(curLevel)) {
        engine().log().Warning("stored CurLevel " + std::to_string(curLevel) + " is out of range; starting at level 1");
        curLevel = 1;
    }
    IsRate = store.GetInt(keys::IsRate, 0) == 1;
    IsDataLoaded = true;
}

void DymamicDataManager::OnLevelComplete(int levelNum) {
    curLevel = LevelSequence::Next(levelNum);
    engine().log().Info("Curlevel: " + std::to_string(curLevel));
    auto& store = engine().Service<platform::Store>();
    store.SetInt(keys::CurLevel, curLevel);
    // The log is tiny here: folding it into the main file keeps a nearly full disk from being
    // filled by the log and leaves no change behind in it.
    store.Save();
}

void DymamicDataManager::OnRateOrNever() {
    IsRate = true;
    engine().Service<platform::Store>().SetInt(keys::IsRate, 1);
}
