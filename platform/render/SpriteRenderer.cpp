/*
 * Loads and saves a sprite's path and size together with the settings shared by renderers, leaving
 * the texture reference itself untouched.
 */
#include "platform/render/SpriteRenderer.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Settings.h"
#include "platform/render/RenderSettings.h"

namespace platform {

void SpriteRenderer::LoadSettings(const SettingsReader& s) {
    LoadRendererSettings(s);
    spritePath = s.String("sprite", spritePath);
    const Vec3 v = s.Vector("size", {size.x, size.y, 0});
    // Both sides must pass or the former size stays whole: [2, -1] changes neither width nor
    // height.
    if (v.x >= 0 && v.y >= 0 && std::isfinite(v.x) && std::isfinite(v.y)) {
        size = {v.x, v.y};
    } else {
        engine().log().Error("SpriteRenderer on '" + gameObject().Name() + "': size is not a size; using [" +
                             std::to_string(size.x) + ", " + std::to_string(size.y) + "]");
    }
}

void SpriteRenderer::SaveSettings(SettingsWriter& w) const {
    w.Set("sprite", spritePath);
    w.Set("size", {render_settings::Tidy(size.x), render_settings::Tidy(size.y)});
    SaveRendererSettings(w);
}

}  // namespace platform
