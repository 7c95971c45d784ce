/*
 * Loads and saves a label's text, font size and alignment on top of the settings of its Graphic
 * base.
 */
#include "platform/ui/Text.h"

#include "platform/core/Engine.h"
#include "platform/ui/UiSettings.h"

namespace platform {

namespace {
// The order must match Text::Align, since names are read and written by index.
const char* const kAlignNames[] = {"Left", "Center", "Right"};
}

void Text::LoadSettings(const SettingsReader& s) {
    Graphic::LoadSettings(s);
    text = s.String("text", text);
    fontSize = s.Int("fontSize", fontSize);
    align = ui_detail::ReadEnum(s, "align", kAlignNames, align, Align::Center, engine().log());
}

void Text::SaveSettings(SettingsWriter& w) const {
    Graphic::SaveSettings(w);
    w.Set("text", text);
    w.Set("fontSize", fontSize);
    w.Set("align", kAlignNames[static_cast<int>(align)]);
}

}  // namespace platform
