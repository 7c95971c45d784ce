/*
 * Loads and saves an image's settings and can size its rectangle to its sprite's pixels. Settings
 * carry only the sprite's path, so loading leaves the texture in sprite as it was.
 */
#include "platform/ui/Image.h"

#include <ostream>

#include "platform/core/Engine.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSettings.h"

namespace platform {

namespace {
// Indexed by enum value for both reading and writing, so the order must match Image::Type, and
// that of kFillNames must match Image::FillMethod.
const char* const kTypeNames[] = {"Simple", "Filled"};
const char* const kFillNames[] = {"Horizontal", "Vertical", "Radial360"};
}  // namespace

std::ostream& operator<<(std::ostream& o, Clamped01 c) { return o << static_cast<float>(c); }

void Image::SetNativeSize() {
    RectTransform* rt = GetComponent<RectTransform>();
    if (!sprite || !rt) {
        engine().log().Warning("Image '" + gameObject().Name() + "' cannot take its native size: " +
                               (sprite ? "it has no RectTransform" : "it has no sprite"));
        return;
    }
    rt->sizeDelta = {static_cast<float>(sprite->width), static_cast<float>(sprite->height)};
}

void Image::LoadSettings(const SettingsReader& s) {
    Graphic::LoadSettings(s);
    spritePath = s.String("sprite", spritePath);
    Log& log = engine().log();
    type = ui_detail::ReadEnum(s, "type", kTypeNames, type, Type::Simple, log);
    fillMethod = ui_detail::ReadEnum(s, "fillMethod", kFillNames, fillMethod, FillMethod::Horizontal, log);
    // Goes through Clamped01's assignment, so a setting of 1.5 is stored as 1.
    fillAmount = s.Float("fillAmount", fillAmount);
    fillsWindow = s.Bool("fillsWindow", fillsWindow);
}

void Image::SaveSettings(SettingsWriter& w) const {
    Graphic::SaveSettings(w);
    w.Set("sprite", spritePath);
    w.Set("type", kTypeNames[static_cast<int>(type)]);
    w.Set("fillMethod", kFillNames[static_cast<int>(fillMethod)]);
    w.Set("fillAmount", static_cast<float>(fillAmount));
    // Left out when false; loading then keeps the current value, which is false on a fresh Image.
    if (fillsWindow) w.Set("fillsWindow", true);
}

}  // namespace platform
