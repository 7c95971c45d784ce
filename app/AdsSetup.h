#pragma once
// The outside services for the ads manager, as every front end sets them up: remote
// configuration, engine remote settings, reachability, the social SDK, analytics (queue and
// collector, or local files) and, when the file's "networks" is "simulated", the simulated ad
// networks and their screen, all from one settings file (app/settings/ads-desktop.json, the
// ad-free default; ads-simulated.json has the networks on; ads-failing.json makes every advert fail).
#include <filesystem>

namespace platform {
class Engine;
}

// Requests go through the engine's WebClient: the front end gives it its backend first (curl on
// the desktop, fetch in the browser); without one they fail and the fallbacks serve.
// A missing or bad file is logged and the defaults serve. Analytics keep their queue or files
// in `dataFolder`/analytics; with no data folder they go to the log.
void InstallAdsServices(platform::Engine& e, const std::filesystem::path& settingsFile,
                        const std::filesystem::path& dataFolder);
