#pragma once
// A control that opens the full-screen promotion ("more games"). Its `target` (the visible
// button) is shown only while the catalogue is ready and has a game to show. The box it sits
// in, when given, is as tall as `boxHeightShown` with the control and `boxHeightHidden`
// without it, so a box with no control leaves no empty room where it would be.
#include <string>

#include "platform/core/Component.h"
#include "platform/ui/RectTransform.h"

class MoregameButton : public platform::Component {
public:
    platform::Handle<platform::GameObject> target;
    std::string location = "SettingPopup";  // the placement reported with the show
    platform::Handle<platform::RectTransform> box;
    float boxHeightShown = 0, boxHeightHidden = 0;  // design pixels

    void OnMoreGamesClick();
    void OnEnable() override { Refresh(); }
    void Update() override { Refresh(); }

private:
    void Refresh();
};
