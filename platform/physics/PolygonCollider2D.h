#pragma once
// A polygon collider of one or more closed paths (the last point joins the first). Concave and
// self-crossing paths are allowed. Fill rule: nonzero winding over all paths together, so paths
// wound the same way add up (overlapping pieces form their union) and a path wound against its
// surrounding path cuts a hole. Paths of fewer than 3 points cover nothing.
//
// The world-space polygon and its bounding box are cached and rebuilt only when the object's
// world transform, the paths or `offset` change.
#include <cstdint>
#include <vector>

#include "platform/physics/Collider2D.h"

namespace platform {

class PolygonCollider2D : public Collider2D {
public:
    int PathCount() const { return static_cast<int>(paths_.size()); }
    // Grows with empty paths or drops paths from the end; a negative count is logged and taken as 0.
    void SetPathCount(int count);
    // A copy of the path in local space; out of range: logged error, empty.
    std::vector<Vec2> GetPath(int index) const;
    // Replaces a path (local space of the object). Out of range: logged error, nothing changes.
    void SetPath(int index, std::vector<Vec2> points);

    bool OverlapPoint(Vec2 world) const override;
    std::optional<float> RayDistance(Vec2 origin, Vec2 u, float length) const override;
    Bounds2D WorldBounds() const override;

    // {"offset":[x,y],"paths":[[[x,y],...],...]}; a malformed path is logged and skipped.
    void LoadSettings(const SettingsReader& s) override;
    void SaveSettings(SettingsWriter& w) const override;

private:
    struct WorldCache {
        bool valid = false;
        Matrix matrix;
        Vec2 offset;
        uint64_t version = 0;
        std::vector<Vec2> points;     // all paths, one after another
        std::vector<int> pathStarts;  // index of each path's first point, plus the end
        Bounds2D bounds;
    };
    const WorldCache& World() const;
    int Winding(const WorldCache& w, Vec2 p) const;

    std::vector<std::vector<Vec2>> paths_;
    uint64_t version_ = 1;
    mutable WorldCache cache_;
};

}  // namespace platform
