#pragma once
// The promotion tile: shows one promoted game at a time (icon or clip) with its name plate
// and a close button, and moves on by itself after the game's time, on the real clock.
//
//   enable       -> "TurnOnMoreGame", hidden; asks for a game (first enable: on its first frame)
//   apply        -> shown; rotation wait of TimeChangeSmall (icon) or the clip's length
//   wait over    -> the manager's next choice
//   close button -> hidden and no longer rotating until disabled and enabled again
//   disable      -> routines end; a clip's video item goes back to the pool
#include "platform/core/Component.h"
#include "platform/ui/Button.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"
#include "promotion/MoregameInfor.h"
#include "promotion/MoregameVideoItem.h"

class MoregameItemUi : public platform::Component {
public:
    bool UseNativeSize = false;
    platform::Handle<platform::RawImage> IconView;
    MoregameInforRef Infor;  // null until the first choice
    platform::Handle<platform::Button> CloseButton;
    platform::Handle<platform::Text> GameName;                               // its parent object is the name plate
    MoregameVideoItemRef videoItem = std::make_shared<MoregameVideoItem>();  // blank at first
    bool IsLoading = false;
    bool isAutoRandom = false;

    void LoadMoregame();
    platform::Routine DelayGetMore();
    void ApplyMoregameInfor(const platform::TextureRef& texture);
    void ApplyMoregameInfor(const MoregameVideoItemRef& item, float WaitTime);
    void OnClick();
    void OnClickClose();

    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

private:
    void IAutoChangeGetMore();
    platform::Routine WaitChange(float WaitTime);
    void Present(const platform::TextureRef& texture, float WaitTime);
    void SetShown(bool on);
    bool _isInited = false;
    platform::RoutineHandle change_;
};
