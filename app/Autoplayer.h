#pragma once
// The autoplayer: plays levels of the real game scene through the drawing input, as a player
// would — it traces each level's hint line as touches at screen positions with a small
// wobble, presses the next button, and reports one line per level and a summary.
#include <ostream>
#include <vector>

#include "platform/core/Math.h"

namespace platform {
class Engine;
class GameObject;
class HeadlessDriver;
}  // namespace platform
class LevelController;

struct AutoplayResult {
    int passed = 0;
    int failed = 0;
};

// Expects "GameScene" to be loaded with the first level of the range created. Prints
// "level N passed" or "level N failed: <why>" per level and "P passed, F failed" last.
AutoplayResult RunAutoplay(platform::HeadlessDriver& driver, int from, int to, std::ostream& out);

// Pieces the autoplayer and the simulated players share.

// Level `n` exists, drawing is on and the level-change cover has lifted: a player can draw.
bool IsLevelPlayable(int n);
// The level's hint line in screen pixels, resampled to about one point per `step` pixels;
// empty when the level has no hint line.
std::vector<platform::Vec2> HintScreenPath(platform::Engine& e, LevelController& level, float step);
// Taps the centre of an interface object; nothing for a missing one.
void TapObject(platform::HeadlessDriver& d, platform::GameObject* button);
// Closes the rate prompt with "not now" when it is up.
void DismissRatePrompt(platform::HeadlessDriver& d);
