#include "promotion/PromotionReports.h"

#include "ads/API.h"
#include "platform/core/Engine.h"

namespace promotion {

// The ads manager's analytics and leave flag arrive with the ads room; until then a show or a
// click is only written to the log of the engine that owns the ads manager.
void ReportShow(const std::string& location, const std::string& adsType, const std::string& network) {
    if (!API::Ins) return;
    API::Ins->engine().log().Info("show_" + network + "_" + adsType + "_ads_at_" + location);
}

void ReportClick(const std::string& adsType, const std::string& network, int count) {
    if (!API::Ins) return;
    API::Ins->engine().log().Info("click_" + network + "_" + adsType + "_ads_click_time_" + std::to_string(count));
}

void SetLeaveApp() {}

bool IsPortrait(platform::Engine& engine) { return engine.screenWidth < engine.screenHeight; }

}  // namespace promotion
