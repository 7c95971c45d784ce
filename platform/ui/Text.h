#pragma once
// A label: one text drawn in the interface font inside its RectTransform.
#include <string>

#include "platform/ui/Graphic.h"

namespace platform {

class Text : public Graphic {
public:
    std::string text;   // UTF-8
    int fontSize = 40;  // canvas units
    enum class Align { Left, Center, Right } align = Align::Center;

    // Settings: "text", "fontSize", "align" ("Left", "Center", "Right"), and the graphic's.
    void LoadSettings(const SettingsReader& s) override;
    void SaveSettings(SettingsWriter& w) const override;
};

}  // namespace platform
