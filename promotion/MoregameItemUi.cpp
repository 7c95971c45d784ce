/*
 * Takes one tile through asking, showing and waiting, while the manager chooses the game and
 * answers through one of the two ApplyMoregameInfor overloads. Both end in Present, which fills
 * the view, shows it and restarts the wait whose end asks for the next game. A clip's video item
 * stays with the tile while it is shown and goes back in OnDisable, or through the manager at the
 * next choice.
 */
#include "promotion/MoregameItemUi.h"

#include "platform/core/Engine.h"
#include "platform/ui/RectTransform.h"
#include "promotion/Catalogue.h"
#include "promotion/MoregameManager.h"
#include "promotion/MyExtension.h"

using namespace platform;

void MoregameItemUi::OnEnable() {
    engine().log().Info("TurnOnMoreGame");
    SetShown(false);
    // On the first enable Start has not run yet and will ask by itself; later enables have to ask
    // here.
    if (_isInited) LoadMoregame();
}

void MoregameItemUi::Start() {
    _isInited = true;
    LoadMoregame();
}

void MoregameItemUi::OnDisable() {
    StopAllRoutines();
    // The blank item a tile begins with has no player and is left alone. An item with a player is
    // handed back, and clearing the pointer keeps it from being returned again later.
    if (videoItem && videoItem->videoPlayer) {
        if (MoregameManager::Ins) MoregameManager::Ins->OnSmallDisable(videoItem);
        videoItem = nullptr;
    }
}

void MoregameItemUi::LoadMoregame() {
    if (!MoregameManager::Ins || IsLoading) return;
    if (MoregameManager::IsMoregameLoaded)
        IAutoChangeGetMore();
    else
        StartRoutine(DelayGetMore());
}

Routine MoregameItemUi::DelayGetMore() {
    co_await WaitUntil([] { return MoregameManager::IsMoregameLoaded; });
    IAutoChangeGetMore();
}

void MoregameItemUi::IAutoChangeGetMore() {
    if (MoregameManager::Ins) MoregameManager::Ins->GetGame(this);
}

// Picture view, close button and name plate go together.
void MoregameItemUi::SetShown(bool on) {
    if (IconView) IconView->SetEnabled(on);
    if (CloseButton) CloseButton->gameObject().SetActive(on);
    if (GameName && GameName->gameObject().Parent()) GameName->gameObject().Parent()->SetActive(on);
}

void MoregameItemUi::Present(const TextureRef& texture, float WaitTime) {
    IsLoading = false;
    if (IconView) IconView->texture = texture;
    if (GameName && Infor) GameName->text = MyExtension::ToUpper(Infor->GameName);
    SetShown(true);
    change_.Stop();
    // An icon can arrive while the tile is inactive; it is filled in but starts no wait, and the
    // next enable asks afresh.
    if (gameObject().ActiveInHierarchy()) change_ = StartRoutine(WaitChange(WaitTime));
    if (UseNativeSize && texture && IconView)
        if (auto* rt = IconView->GetComponent<RectTransform>())
            rt->sizeDelta = {static_cast<float>(texture->width), static_cast<float>(texture->height)};
}

void MoregameItemUi::ApplyMoregameInfor(const TextureRef& texture) {
    IsLoading = false;
    Present(texture, Infor ? Infor->TimeChangeSmall : 0);
}

void MoregameItemUi::ApplyMoregameInfor(const MoregameVideoItemRef& item, float WaitTime) {
    if (!gameObject().ActiveInHierarchy()) return;
    engine().log().Info("SetMoreGameInfo");
    videoItem = item;
    Present(item ? item->texture : nullptr, WaitTime);
}

Routine MoregameItemUi::WaitChange(float WaitTime) {
    // Sheet times are raised when read; a clip can still be shorter than the floor.
    co_await WaitRealSeconds(RotationSeconds(WaitTime, &engine().log(), "the rotation time"));
    IAutoChangeGetMore();
}

void MoregameItemUi::OnClick() {
    if (MoregameManager::Ins) MoregameManager::Ins->OnClick(this);
}

void MoregameItemUi::OnClickClose() {
    SetShown(false);
    StopAllRoutines();
}
