#include "platform/ui/CanvasGroup.h"

#include "platform/core/Settings.h"

namespace platform {

void CanvasGroup::LoadSettings(const SettingsReader& s) {
    alpha = s.Float("alpha", alpha);
    interactable = s.Bool("interactable", interactable);
    blocksRaycasts = s.Bool("blocksRaycasts", blocksRaycasts);
}

void CanvasGroup::SaveSettings(SettingsWriter& w) const {
    w.Set("alpha", alpha);
    w.Set("interactable", interactable);
    w.Set("blocksRaycasts", blocksRaycasts);
}

float EffectiveAlpha(const GameObject& go) {
    float a = 1;
    for (const GameObject* g = &go; g; g = g->Parent())
        for (const CanvasGroup* cg : g->GetComponents<CanvasGroup>())
            if (cg->Enabled()) a *= cg->alpha;
    return a;
}

bool GroupsAllowInteraction(const GameObject& go) {
    for (const GameObject* g = &go; g; g = g->Parent())
        for (const CanvasGroup* cg : g->GetComponents<CanvasGroup>())
            if (cg->Enabled() && !cg->interactable) return false;
    return true;
}

bool GroupsAllowRaycasts(const GameObject& go) {
    for (const GameObject* g = &go; g; g = g->Parent())
        for (const CanvasGroup* cg : g->GetComponents<CanvasGroup>())
            if (cg->Enabled() && !cg->blocksRaycasts) return false;
    return true;
}

}  // namespace platform
