#pragma once
// The base of drawn components.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

class Renderer : public Component {
public:
    int sortingOrder = 0;  // drawn from low to high
    Color color{1, 1, 1, 1};

    // What a front end draws it as, without a cast per renderer and frame.
    enum class Shape { Other, Sprite, Line };
    virtual Shape Kind() const { return Shape::Other; }

    void OnEnable() override;
    void OnDisable() override;

protected:
    // "color" and "sortingOrder", shared by every renderer's settings.
    void LoadRendererSettings(const SettingsReader& s);
    void SaveRendererSettings(SettingsWriter& w) const;
};

}  // namespace platform
