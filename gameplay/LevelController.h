#pragma once
// The root component of every level resource ("Level/Level<N>"). Child 0 is the puzzle view,
// child 1 the solved view; `hintParent` holds the hint line as its first child; the target
// colliders sit on the "DrawCollider" layer outside the hint and the solved view so they stay
// active during play. The game manager creates the instance, calls OnLevelStart at once,
// OnHintButtonClick when the hint is used and OnWin on a win, and destroys it with the next
// level.
#include "platform/core/Component.h"

namespace platform {
class Engine;
}

class LevelController : public platform::Component {
public:
    float minLength = 0.5f;  // world units as drawn; strokes win from 0.75 x minLength on
    float maxLength = 1.f;   // world units as drawn, inclusive
    platform::Handle<platform::GameObject> hintParent;

    // Puzzle on, hint and solved view off.
    void OnLevelStart();
    // Shows the hint parent with its hint line.
    void OnHintButtonClick();
    // Hint and puzzle off, solved view on.
    void OnWin();

    void LoadSettings(const platform::SettingsReader& s) override;
    void SaveSettings(platform::SettingsWriter& w) const override;

private:
    // Switches the root's child `index`; a resource without it gets a logged error.
    void SetChildActive(int index, bool on);
};

// Registers "LevelController" (and the authoring "MapTool") for prefabs.
void RegisterLevelComponents(platform::Engine& engine);
