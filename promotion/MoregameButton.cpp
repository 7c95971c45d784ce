/*
 * Compares the manager's readiness with the target's state on enable and each update, switching it
 * only when they differ; clicks pass on the placement.
 */
#include "promotion/MoregameButton.h"

#include "platform/core/GameObject.h"
#include "promotion/MoregameManager.h"

void MoregameButton::Refresh() {
    const bool ready =
        MoregameManager::Ins && MoregameManager::IsMoregameLoaded && MoregameManager::Ins->IsFullAvailable();
    if (target && target->ActiveSelf() != ready) target->SetActive(ready);
}

void MoregameButton::OnMoreGamesClick() {
    if (MoregameManager::Ins) MoregameManager::Ins->ShowMoreGameFull(location);
}
