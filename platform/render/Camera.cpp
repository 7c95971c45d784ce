/*
 * Maps points between screen pixels and the world for an orthographic view, and loads and saves
 * the view's settings. Both conversions read the screen size, the transform and the half extents
 * at the time of the call, so a resized window or a moved camera takes effect at once. Enabling
 * puts the camera in the RenderRegistry, which is where Main looks for its answer.
 */
#include "platform/render/Camera.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Settings.h"
#include "platform/render/RenderRegistry.h"
#include "platform/render/RenderSettings.h"

namespace platform {

namespace {
// A degenerate screen (zero or negative size) maps as the design screen would.
void ScreenSize(const Engine& e, float& w, float& h) {
    w = e.screenWidth > 0 ? float(e.screenWidth) : 720.f;
    h = e.screenHeight > 0 ? float(e.screenHeight) : 1280.f;
}
}  // namespace

Camera* Camera::Main(Engine& engine) {
    auto* reg = engine.FindService<RenderRegistry>();
    // Null covers both an engine without a registry and a registry without a live camera.
    return reg ? reg->FirstCamera() : nullptr;
}

float Camera::HalfWidth() const {
    float w, h;
    ScreenSize(engine(), w, h);
    return orthographicSize * w / h;
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    float w, h;
    ScreenSize(engine(), w, h);
    const Transform& t = transform();
    const Vec3 pos = t.Position();
    const float rad = t.Rotation() * kDegToRad, cs = std::cos(rad), sn = std::sin(rad);
    // Pixels first become offsets from the view's centre, then the camera's rotation is applied.
    // On a screen 720 wide, x = 540 gives 540 / 720 * 2 - 1 = 0.5, half of HalfWidth to the right.
    const float vx = (screen.x / w * 2 - 1) * HalfWidth();
    const float vy = (screen.y / h * 2 - 1) * orthographicSize;
    return {pos.x + cs * vx - sn * vy, pos.y + sn * vx + cs * vy, pos.z + screen.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    float w, h;
    ScreenSize(engine(), w, h);
    const Transform& t = transform();
    const Vec3 pos = t.Position();
    const float rad = t.Rotation() * kDegToRad, cs = std::cos(rad), sn = std::sin(rad);
    const float dx = world.x - pos.x, dy = world.y - pos.y;
    // Turns by the opposite angle to ScreenToWorldPoint, so a round trip gives the same point up
    // to rounding.
    const float vx = cs * dx + sn * dy, vy = -sn * dx + cs * dy;
    const float hw = HalfWidth();
    // A zero extent cannot be divided by, so the point lands mid-screen on that axis.
    const float sx = hw > 0 ? (vx / hw + 1) * 0.5f * w : w * 0.5f;
    const float sy = orthographicSize > 0 ? (vy / orthographicSize + 1) * 0.5f * h : h * 0.5f;
    return {sx, sy, world.z - pos.z};
}

void Camera::OnEnable() { engine().Service<RenderRegistry>().Add(this); }

void Camera::OnDisable() {
    if (auto* reg = engine().FindService<RenderRegistry>()) reg->Remove(this);
}

void Camera::LoadSettings(const SettingsReader& s) {
    const float size = s.Float("orthographicSize", orthographicSize);
    // NaN fails the first test and infinity the second.
    if (size > 0 && std::isfinite(size)) {
        orthographicSize = size;
    } else {
        engine().log().Error("Camera on '" + gameObject().Name() + "': orthographicSize " + std::to_string(size) +
                             " is not positive; using " + std::to_string(orthographicSize));
    }
    backgroundColor = s.Colour("backgroundColor", backgroundColor);
}

void Camera::SaveSettings(SettingsWriter& w) const {
    w.Set("orthographicSize", render_settings::Tidy(orthographicSize));
    w.Set("backgroundColor", render_settings::Colour(backgroundColor));
}

}  // namespace platform
