#pragma once
// A control that opens the full-screen promotion ("more games"). Its `target` (the visible
// button) is shown only while the catalogue is ready and has a game to show.
#include <string>

#include "platform/core/Component.h"

class MoregameButton : public platform::Component {
public:
    platform::Handle<platform::GameObject> target;
    std::string location = "SettingPopup";  // the placement reported with the show

    void OnMoreGamesClick();
    void OnEnable() override { Refresh(); }
    void Update() override { Refresh(); }

private:
    void Refresh();
};
