#pragma once
// The full-screen promotion panel: presents one game of the full catalogue at a time (picture
// or clip) with its name and the store badge, and moves on after each game's time on the real
// clock until it is closed.
//
//   TurnOn       -> "TurnOnShowFull", shown with picture and backdrop hidden; asks for a game
//                   (the first show: on its first frame)
//   apply        -> "ApplyChange"; rotation wait of TimeChangeFull (picture) or the clip's length
//   wait over    -> "Change", the manager's next choice
//   close        -> OnClose, hidden, routines end, the shared player stops
#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"
#include "promotion/MoregameInfor.h"

class MoregameFull : public platform::Component {
public:
    bool UseNativeSize = false;
    platform::Handle<platform::RawImage> IconView;
    MoregameInforRef Infor;  // null until the first choice
    bool IsLoading = false;
    bool isAutoRandom = false;
    std::function<void()> OnClose;
    platform::Handle<platform::GameObject> imgBlack;
    platform::Handle<platform::Text> GameName;
    platform::Handle<platform::Image> platformStore;
    std::vector<platform::TextureRef> platformStoreSprites;  // must not be empty; the first is used

    void TurnOn(std::function<void()> onClose);
    void LoadMoregame();
    platform::Routine DelayGetMore();
    void ApplyMoregameInfor(const platform::TextureRef& texture, float WaitTime);
    void OnClick();
    void OnClickClose();

    void Start() override;

private:
    void IAutoChangeGetMore();
    platform::Routine WaitChange(float WaitTime);
    bool _isInited = false;
    platform::RoutineHandle change_;
};
