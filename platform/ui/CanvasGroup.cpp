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

namespace {

// Calls `f` with every enabled CanvasGroup on `go` and its ancestors, nearest first, until it
// returns false; no list is built (these run for every widget in every frame).
template <class F>
void ForEachGroupUp(const GameObject& go, F&& f) {
    for (const GameObject* g = &go; g; g = g->Parent())
        for (const auto& c : g->Components())
            if (auto* cg = dynamic_cast<const CanvasGroup*>(c.get()); cg && cg->Enabled() && !f(*cg)) return;
}

}  // namespace

float EffectiveAlpha(const GameObject& go) {
    float a = 1;
    ForEachGroupUp(go, [&a](const CanvasGroup& cg) {
        a *= cg.alpha;
        return true;
    });
    return a;
}

bool GroupsAllowInteraction(const GameObject& go) {
    bool ok = true;
    ForEachGroupUp(go, [&ok](const CanvasGroup& cg) { return ok = cg.interactable; });
    return ok;
}

bool GroupsAllowRaycasts(const GameObject& go) {
    bool ok = true;
    ForEachGroupUp(go, [&ok](const CanvasGroup& cg) { return ok = cg.blocksRaycasts; });
    return ok;
}

}  // namespace platform
