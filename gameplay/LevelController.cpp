/*
 * Switches a level between its views: puzzle at the start, hint line on request, solved picture on
 * a win. It keeps no state of its own about which view is on; that lives in the active flags of
 * the child objects. The length bounds are merely stored here, and GameManager reads them when it
 * judges a stroke.
 */
#include "gameplay/LevelController.h"

#include <string>

#include "gameplay/MapTool.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"

using platform::GameObject;

void LevelController::SetChildActive(int index, bool on) {
    // With a single child, index 0 is switched normally, while index 1 is logged as the missing
    // solved view and play goes on.
    if (index < gameObject().ChildCount()) {
        gameObject().Child(index)->SetActive(on);
        return;
    }
    engine().log().Error("level " + gameObject().Name() + " has no child " + std::to_string(index) + " (" +
                         (index == 0 ? "puzzle" : "solved") + " view)");
}

void LevelController::OnLevelStart() {
    if (GameObject* hint = hintParent.Get()) hint->SetActive(false);
    SetChildActive(0, true);
    SetChildActive(1, false);
}

void LevelController::OnHintButtonClick() {
    if (GameObject* hint = hintParent.Get()) hint->SetActive(true);
}

void LevelController::OnWin() {
    if (GameObject* hint = hintParent.Get()) hint->SetActive(false);
    SetChildActive(0, false);
    SetChildActive(1, true);
}

void LevelController::LoadSettings(const platform::SettingsReader& s) {
    minLength = s.Float("minLength", minLength);
    maxLength = s.Float("maxLength", maxLength);
    s.ObjectRef("hintParent", hintParent);
}

void LevelController::SaveSettings(platform::SettingsWriter& w) const {
    // The keys must match those in LoadSettings, or a saved level loses its values.
    w.Set("minLength", minLength);
    w.Set("maxLength", maxLength);
    w.SetRef("hintParent", hintParent.Get());
}

void RegisterLevelComponents(platform::Engine& engine) {
    engine.componentTypes().Register<LevelController>("LevelController");
    engine.componentTypes().Register<MapTool>("MapTool");
}
