/*
 * Polls the manager on enable and on each update and writes to the target and box only what
 * differs; a click hands `location` to the manager.
 */
#include "promotion/MoregameButton.h"

#include "platform/core/GameObject.h"
#include "promotion/MoregameManager.h"

void MoregameButton::Refresh() {
    // Without a manager, nothing counts as ready.
    const bool ready =
        MoregameManager::Ins && MoregameManager::IsMoregameLoaded && MoregameManager::Ins->IsFullAvailable();
    if (target && target->ActiveSelf() != ready) target->SetActive(ready);
    if (box) {
        const float height = ready ? boxHeightShown : boxHeightHidden;
        if (box->sizeDelta.y != height) box->sizeDelta.y = height;
    }
}

void MoregameButton::OnMoreGamesClick() {
    if (MoregameManager::Ins) MoregameManager::Ins->ShowMoreGameFull(location);
}
