/*
 * Reads one settings file and hands it on twice: whole to the simulated services, and its
 * "analytics" part to the event collector.
 */
#include "app/AdsSetup.h"

#include "platform/backends/collector/EventCollector.h"
#include "platform/backends/simulated/DesktopServices.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"

void InstallAdsServices(platform::Engine& e, const std::filesystem::path& settingsFile,
                        const std::filesystem::path& dataFolder) {
    platform::JsonResult r = platform::ReadJsonFile(settingsFile, {.maxBytes = 256 * 1024, .maxDepth = 16});
    if (!r) e.log().Error("ads settings: " + r.error + "; the defaults serve");
    const nlohmann::json j = r && r.value.is_object() ? r.value : nlohmann::json::object();
    platform::InstallSimulatedServices(e, j.dump());
    platform::CollectorSettings collector;
    if (j.contains("analytics")) collector.Read(j["analytics"].dump(), e.log());
    // An empty folder is passed on empty, because joining "analytics" to it would name a relative
    // folder.
    platform::InstallEventCollector(e, dataFolder.empty() ? dataFolder : dataFolder / "analytics", collector);
}
