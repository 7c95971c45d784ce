#pragma once
// The desktop build's outside services for the ads manager: web requests over curl, the
// simulated ad networks and their screen, remote configuration, engine remote settings,
// reachability, the social SDK and analytics (queue and collector, or local files), all from
// one settings file (app/settings/ads-desktop.json; ads-failing.json makes every advert fail).
#include <filesystem>

namespace platform {
class Engine;
}

// A missing or bad file is logged and the defaults serve. Analytics keep their queue or files
// in `dataFolder`/analytics; with no data folder they go to the log.
void InstallAdsServices(platform::Engine& e, const std::filesystem::path& settingsFile,
                        const std::filesystem::path& dataFolder);
