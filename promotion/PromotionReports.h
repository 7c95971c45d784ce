#pragma once
// What the promotion tells the ads manager: shows and clicks for analytics, the leave flag
// before the player leaves the app, and the screen's orientation. Each call is skipped when
// there is no ads manager; the orientation then comes from the engine's screen size.
#include <string>

namespace platform {
class Engine;
}

namespace promotion {

void ReportShow(const std::string& location, const std::string& adsType, const std::string& network);
void ReportClick(const std::string& adsType, const std::string& network, int count);
void SetLeaveApp();
bool IsPortrait(platform::Engine& engine);

}  // namespace promotion
