/*
 * Runs the full-screen panel as a loop of asking the manager for a game, showing what comes back,
 * waiting and asking again. The manager sets Infor and then calls ApplyMoregameInfor, at once when
 * the picture is already held or from a routine after a download, and each apply on an active
 * panel starts the wait that leads to the next request. While IsLoading is set, LoadMoregame asks
 * for nothing.
 */
#include "promotion/MoregameFull.h"

#include "platform/core/Engine.h"
#include "platform/ui/RectTransform.h"
#include "promotion/Catalogue.h"
#include "promotion/MoregameManager.h"
#include "promotion/MyExtension.h"

using namespace platform;

void MoregameFull::TurnOn(std::function<void()> onClose) {
    engine().log().Info("TurnOnShowFull");
    gameObject().SetActive(true);
    OnClose = std::move(onClose);
    if (IconView) IconView->SetEnabled(false);
    if (imgBlack) imgBlack->SetActive(false);
    // Before Start has run, _isInited is false and Start makes the first request itself, so the
    // first show asks once and not twice.
    if (_isInited) LoadMoregame();
}

void MoregameFull::Start() {
    _isInited = true;
    if (platformStore && !platformStoreSprites.empty()) platformStore->sprite = platformStoreSprites.front();
    LoadMoregame();
}

void MoregameFull::LoadMoregame() {
    if (!MoregameManager::Ins || IsLoading) return;
    if (MoregameManager::IsFullMoregameLoaded)
        IAutoChangeGetMore();
    else
        StartRoutine(DelayGetMore());
}

Routine MoregameFull::DelayGetMore() {
    co_await WaitUntil([] { return MoregameManager::IsFullMoregameLoaded; });
    IAutoChangeGetMore();
}

void MoregameFull::IAutoChangeGetMore() {
    engine().log().Info("Change");
    if (MoregameManager::Ins) MoregameManager::Ins->GetGame(this);
}

void MoregameFull::ApplyMoregameInfor(const TextureRef& texture, float WaitTime) {
    // A download can finish after the panel was closed; clearing IsLoading here lets the next
    // TurnOn ask again.
    if (!gameObject().ActiveInHierarchy()) {
        IsLoading = false;
        return;
    }
    engine().log().Info("ApplyChange");
    IsLoading = false;
    if (IconView) {
        IconView->texture = texture;
        IconView->SetEnabled(true);
    }
    if (imgBlack) imgBlack->SetActive(true);
    if (GameName && Infor) GameName->text = MyExtension::ToUpper(Infor->GameName);
    // An apply can come while an earlier wait still runs, as when a clip becomes ready after its
    // poster; stopping the old wait keeps a single rotation.
    change_.Stop();
    change_ = StartRoutine(WaitChange(WaitTime));
    if (UseNativeSize && texture && IconView)
        if (auto* rt = IconView->GetComponent<RectTransform>())
            rt->sizeDelta = {static_cast<float>(texture->width), static_cast<float>(texture->height)};
}

Routine MoregameFull::WaitChange(float WaitTime) {
    // Sheet times are raised when read; a clip can still be shorter than the floor.
    co_await WaitRealSeconds(RotationSeconds(WaitTime, &engine().log(), "the rotation time"));
    IAutoChangeGetMore();
}

void MoregameFull::OnClick() {
    if (MoregameManager::Ins) MoregameManager::Ins->OnClick(this);
}

void MoregameFull::OnClickClose() {
    if (OnClose) OnClose();
    gameObject().SetActive(false);
    StopAllRoutines();
    if (MoregameManager::Ins && MoregameManager::Ins->fullMoreGameVideos &&
        MoregameManager::Ins->fullMoreGameVideos->videoPlayer)
        MoregameManager::Ins->fullMoreGameVideos->videoPlayer->Stop();
}
