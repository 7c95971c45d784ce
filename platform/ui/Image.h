#pragma once
// A picture (sprite) drawn in its RectTransform, tinted by `color`. A filled image shows
// only the part `fillAmount` says, growing left to right, bottom to top, or clockwise from
// the top for Radial360. The sprite is named by `spritePath` in settings and bound to a
// texture by the assets room (see BindUiSprites in UiComponents.h); code may set `sprite`
// directly.
#include <iosfwd>
#include <string>

#include "platform/assets/Texture.h"
#include "platform/ui/Graphic.h"

namespace platform {

// A float that stays within 0..1: every assignment clamps (NaN reads as 0).
class Clamped01 {
public:
    Clamped01(float v = 0) : v_(Clamp(v)) {}
    Clamped01& operator=(float v) {
        v_ = Clamp(v);
        return *this;
    }
    Clamped01& operator+=(float d) { return *this = v_ + d; }
    Clamped01& operator-=(float d) { return *this = v_ - d; }
    operator float() const { return v_; }
    friend std::ostream& operator<<(std::ostream& o, Clamped01 c);

private:
    static float Clamp(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }  // NaN fails v > 0
    float v_;
};

class Image : public Graphic {
public:
    std::string spritePath;  // resource path of the sprite ("" = none)
    TextureRef sprite;       // empty: a plain rectangle of `color`
    enum class Type { Simple, Filled } type = Type::Simple;
    enum class FillMethod { Horizontal, Vertical, Radial360 } fillMethod = FillMethod::Horizontal;
    Clamped01 fillAmount = 1;  // clamped 0..1; used when type is Filled
    // Drawn over the whole window, letterbox bars included, instead of its rectangle (a
    // popup's backdrop). Only how it is drawn changes: it is hit in its rectangle as before.
    bool fillsWindow = false;

    // Sets the RectTransform's sizeDelta to the sprite's pixel size. Without a sprite or a
    // RectTransform: a logged warning and nothing changes.
    void SetNativeSize();

    // Settings: "sprite" (path), "type" ("Simple", "Filled"), "fillMethod" ("Horizontal",
    // "Vertical", "Radial360"), "fillAmount", "fillsWindow", and the graphic's.
    void LoadSettings(const SettingsReader& s) override;
    void SaveSettings(SettingsWriter& w) const override;
};

}  // namespace platform
