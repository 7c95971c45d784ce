#pragma once
// A group of interface elements with a shared alpha and shared switches. Groups nest: the
// alphas multiply down the tree, and a false switch anywhere above an element holds for it.
// A disabled CanvasGroup component has no effect.
#include "platform/core/Component.h"

namespace platform {

class CanvasGroup : public Component {
public:
    float alpha = 1;             // 0..1, multiplied into every graphic below
    bool interactable = true;    // false: buttons and toggles below ignore presses
    bool blocksRaycasts = true;  // false: graphics below are not hit at all

    void LoadSettings(const SettingsReader& s) override;
    void SaveSettings(SettingsWriter& w) const override;
};

// Product of the enabled CanvasGroup alphas on the object and its ancestors (1 when none).
float EffectiveAlpha(const GameObject& go);
// False when an enabled CanvasGroup on the object or an ancestor has interactable false.
bool GroupsAllowInteraction(const GameObject& go);
// False when an enabled CanvasGroup on the object or an ancestor has blocksRaycasts false.
bool GroupsAllowRaycasts(const GameObject& go);

}  // namespace platform
