#pragma once
// The autoplayer: plays levels of the real game scene through the drawing input, as a player
// would — it traces each level's hint line as touches at screen positions with a small
// wobble, presses the next button, and reports one line per level and a summary.
#include <ostream>

namespace platform {
class HeadlessDriver;
}

struct AutoplayResult {
    int passed = 0;
    int failed = 0;
};

// Expects "GameScene" to be loaded with the first level of the range created. Prints
// "level N passed" or "level N failed: <why>" per level and "P passed, F failed" last.
AutoplayResult RunAutoplay(platform::HeadlessDriver& driver, int from, int to, std::ostream& out);
