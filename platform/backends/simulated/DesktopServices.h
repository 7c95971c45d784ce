#pragma once
// The desktop's stand-ins for phone services, and one call that installs every ads-related
// service of the desktop build from its settings file (see app/settings/ads-desktop.json):
//
//   {"networks": "none" | "simulated",                  (absent: "none", an ad-free edition)
//    "admob": {SimulatedAdSettings}, "unity": {SimulatedAdSettings},
//    "remoteConfig": {"url": "", "timeoutSeconds": 10, "maxBytes": 65536},
//    "remoteSettings": {"url": ""},
//    "reachability": "" | "online" | "offline",
//    "analytics": {"collectorUrl": "", ...}}           (read by the collector backend)
#include <string>

#include "platform/backends/simulated/HttpRemoteConfig.h"
#include "platform/backends/simulated/SimulatedAds.h"
#include "platform/services/Analytics.h"
#include "platform/services/Reachability.h"

namespace platform {

// Reachability from the machine's interfaces: one that is up and running with an address that
// is not loopback. `forced` ("online" or "offline") overrides that, for tests and trials.
class DesktopReachability : public Reachability {
public:
    explicit DesktopReachability(Engine& engine, std::string forced = "")
        : engine_(engine), forced_(std::move(forced)) {}
    NetworkReachability Current() override;
    void Force(std::string forced) { forced_ = std::move(forced); }

private:
    Engine& engine_;
    std::string forced_;
    double checkedAt_ = -1;  // the interfaces are read at most once a second of real time
    NetworkReachability last_ = NetworkReachability::NotReachable;
};

// True when the machine has an interface that is up and running with a non-loopback address.
bool HasNonLoopbackInterface();

class SimulatedSocialSdk : public SocialSdk {
public:
    explicit SimulatedSocialSdk(Engine& engine) : engine_(engine) {}
    bool IsInitialized() const override { return initialized_; }
    void Init() override;

private:
    Engine& engine_;
    bool initialized_ = false;
};

// Installs remote configuration, engine remote settings, reachability and the social SDK, and
// with "networks": "simulated" the simulated networks and the screen they draw on, as
// `settingsJson` says. A bad text is logged and the defaults serve (no ad network).
void InstallSimulatedServices(Engine& engine, const std::string& settingsJson);

}  // namespace platform
