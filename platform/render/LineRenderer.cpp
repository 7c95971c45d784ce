/*
 * Holds the points of a polyline, gives checked access to them by index and hands them out in
 * world space. SetPositionCount fixes the length before SetPosition can write into it, while
 * loading may replace the whole list at once. Points are stored as given: the transform is applied
 * on each call to WorldPositions, so moving the object needs no update here.
 */
#include "platform/render/LineRenderer.h"

#include <cmath>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Settings.h"
#include "platform/render/RenderSettings.h"

namespace platform {

void LineRenderer::SetPositionCount(int count) {
    if (count < 0) {
        engine().log().Error("LineRenderer.SetPositionCount(" + std::to_string(count) + "): negative count, using 0");
        count = 0;
    }
    // Copied by value before the storage changes. With points A and B, a count of 4 gives A, B, B,
    // B.
    const Vec3 fill = positions_.empty() ? Vec3{} : positions_.back();
    positions_.resize(static_cast<size_t>(count), fill);
}

Vec3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= PositionCount()) {
        engine().log().Error("LineRenderer.GetPosition(" + std::to_string(index) + "): out of range (" +
                             std::to_string(PositionCount()) + " points)");
        return {};
    }
    return positions_[static_cast<size_t>(index)];
}

void LineRenderer::SetPosition(int index, Vec3 p) {
    if (index < 0 || index >= PositionCount()) {
        engine().log().Error("LineRenderer.SetPosition(" + std::to_string(index) + "): out of range (" +
                             std::to_string(PositionCount()) + " points); call SetPositionCount first");
        return;
    }
    positions_[static_cast<size_t>(index)] = p;
}

std::vector<Vec3> LineRenderer::WorldPositions() const {
    // The caller gets a copy on either path, so changing it leaves the line as it was.
    if (useWorldSpace) return positions_;
    const Matrix m = transform().LocalToWorld();
    std::vector<Vec3> out;
    out.reserve(positions_.size());
    for (const Vec3& p : positions_) out.push_back(m.MultiplyPoint(p));
    return out;
}

void LineRenderer::LoadSettings(const SettingsReader& s) {
    LoadRendererSettings(s);
    // Without the key, the points already held stay.
    if (s.Has("points")) positions_ = s.Vectors("points");  // logs and yields none when malformed
    const float w = s.Float("width", width);
    // Zero passes as a width; a negative, NaN or infinite one leaves the present value.
    if (w >= 0 && std::isfinite(w)) {
        width = w;
    } else {
        engine().log().Error("LineRenderer on '" + gameObject().Name() + "': width " + std::to_string(w) +
                             " is not a size; using " + std::to_string(width));
    }
    useWorldSpace = s.Bool("useWorldSpace", useWorldSpace);
    dashed = s.Bool("dashed", dashed);
}

void LineRenderer::SaveSettings(SettingsWriter& w) const {
    auto points = nlohmann::json::array();
    for (const Vec3& p : positions_) points.push_back(render_settings::Point(p));
    w.Set("points", std::move(points));
    w.Set("width", render_settings::Tidy(width));
    w.Set("useWorldSpace", useWorldSpace);
    w.Set("dashed", dashed);
    SaveRendererSettings(w);
}

}  // namespace platform
