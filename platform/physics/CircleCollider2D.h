#pragma once
// A circle collider around `offset` in local space. Under a non-uniform scale it stays a circle
// whose radius follows the larger of the two world scales.
#include "platform/physics/Collider2D.h"

namespace platform {

class CircleCollider2D : public Collider2D {
public:
    float radius = 0.5f;  // local units; negative is taken as 0

    Vec2 WorldCenter() const;
    float WorldRadius() const;

    bool OverlapPoint(Vec2 world) const override;
    std::optional<float> RayDistance(Vec2 origin, Vec2 u, float length) const override;
    Bounds2D WorldBounds() const override;

    // {"offset":[x,y],"radius":r}; a negative radius is logged and the default kept.
    void LoadSettings(const SettingsReader& s) override;
    void SaveSettings(SettingsWriter& w) const override;
};

}  // namespace platform
