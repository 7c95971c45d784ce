#pragma once
// A polyline through its points, drawn `width` world units wide. With `useWorldSpace` the
// points are world positions; otherwise they are in the object's local space and move, turn
// and scale with it. `dashed` draws it as dashes (the hint line).
#include <vector>

#include "platform/render/Renderer.h"

namespace platform {

class LineRenderer : public Renderer {
public:
    Shape Kind() const override { return Shape::Line; }
    float width = 0.14f;  // world units
    bool useWorldSpace = true;
    bool dashed = false;

    int PositionCount() const { return static_cast<int>(positions_.size()); }
    // Shrinking drops points from the end; growing appends copies of the last point (the origin
    // when there is none). A negative count is logged and taken as 0.
    void SetPositionCount(int count);
    // Out of range: logged error, the origin.
    Vec3 GetPosition(int index) const;
    // Out of range: logged error, nothing changes.
    void SetPosition(int index, Vec3 p);
    const std::vector<Vec3>& Positions() const { return positions_; }
    void SetPositions(std::vector<Vec3> points) { positions_ = std::move(points); }
    // The points in world space, whatever `useWorldSpace` says.
    std::vector<Vec3> WorldPositions() const;

    // {"points":[[x,y,z],...],"width":w,"color":"#RRGGBBAA","useWorldSpace":false,
    //  "dashed":true,"sortingOrder":n}; a bad "points" list is logged and leaves no points.
    void LoadSettings(const SettingsReader& s) override;
    void SaveSettings(SettingsWriter& w) const override;

private:
    std::vector<Vec3> positions_;
};

}  // namespace platform
