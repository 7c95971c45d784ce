/*
 * Shared behaviour of drawn components: they join the render registry when enabled and leave it
 * when disabled, and their colour and sorting order are read and written here. It also holds the
 * number, point and colour conversions for saved settings.
 */
#include "platform/render/Renderer.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/FloatText.h"
#include "platform/core/Settings.h"
#include "platform/render/RenderRegistry.h"
#include "platform/render/RenderSettings.h"

namespace platform {

namespace render_settings {

double Tidy(float f) { return ShortDouble(f); }

nlohmann::json Point(Vec3 p) { return {Tidy(p.x), Tidy(p.y), Tidy(p.z)}; }

nlohmann::json Colour(Color c) {
    const float ch[4] = {c.r, c.g, c.b, c.a};
    unsigned bytes[4];
    for (int i = 0; i < 4; ++i) {
        const float v = ch[i] * 255.f;
        const long r = std::lround(v);
        // The negated test also catches NaN. One inexact channel turns the whole colour into a
        // list: 0.5 rounds to 128, and 128/255 is not 0.5.
        if (!(ch[i] >= 0 && ch[i] <= 1) || float(r) / 255.f != ch[i])
            return {Tidy(c.r), Tidy(c.g), Tidy(c.b), Tidy(c.a)};
        bytes[i] = static_cast<unsigned>(r);
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", bytes[0], bytes[1], bytes[2], bytes[3]);
    return std::string(buf);
}

}  // namespace render_settings

void Renderer::OnEnable() { engine().Service<RenderRegistry>().Add(this); }

void Renderer::OnDisable() {
    // Looks the registry up and tests the result, so disabling does nothing when there is none.
    if (auto* reg = engine().FindService<RenderRegistry>()) reg->Remove(this);
}

void Renderer::LoadRendererSettings(const SettingsReader& s) {
    color = s.Colour("color", color);
    sortingOrder = s.Int("sortingOrder", sortingOrder);
}

void Renderer::SaveRendererSettings(SettingsWriter& w) const {
    w.Set("color", render_settings::Colour(color));
    w.Set("sortingOrder", sortingOrder);
}

}  // namespace platform
