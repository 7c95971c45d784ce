#pragma once
// The rate prompt: rate, not now, never. Rate and never end the prompting for good.
#include "platform/core/Component.h"

class RatePopupController : public platform::Component {
public:
    platform::Handle<platform::GameObject> box;
    bool IsAnimRuning = false;

    void Show();
    void OnRateButtonClick();
    void OnNotNowButtonClick();
    void OnNeverButtonClick();
    void OnClose();
};
