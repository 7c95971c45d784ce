/*
 * Thin forwarding to the ads manager through API::Ins, a pointer tested anew on each call and not
 * kept, so these functions can run before a manager exists; without one, a square screen counts as
 * landscape.
 */
#include "promotion/PromotionReports.h"

#include "ads/API.h"
#include "platform/core/Engine.h"

namespace promotion {

void ReportShow(const std::string& location, const std::string& adsType, const std::string& network) {
    if (API::Ins) API::Ins->OnAdShowLogEvent(location, adsType, network);
}

void ReportClick(const std::string& adsType, const std::string& network, int count) {
    if (API::Ins) API::Ins->OnAdClickLogEvent(adsType, network, count);
}

void SetLeaveApp() {
    if (API::Ins) API::Ins->IsAdsLeaveApp = true;
}

bool IsPortrait(platform::Engine& engine) {
    return API::Ins ? API::Ins->IsPortrail() : engine.screenWidth < engine.screenHeight;
}

}  // namespace promotion
