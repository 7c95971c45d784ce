#pragma once
// The device: vibration, opening addresses with the system, and the app's identity. The
// backends are functions the front end sets (gamepad rumble, the system's URL opener); without
// them a vibration does nothing and an accepted address counts as opened. Every vibration and
// opened address is recorded, for tests and logs.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"

namespace platform {

class Device : public EngineService {
public:
    explicit Device(Engine& engine) : engine_(engine) {}

    // One default vibration; the backend decides how (rumble or nothing).
    void Vibrate();
    // Opens an http, https or market address with the system. Anything else, or an address
    // with spaces, quotes or control characters, is refused with a logged error and never
    // reaches the backend. False when refused by this check or by the backend.
    bool OpenURL(const std::string& url);
    // True when `url` is an address OpenURL passes on.
    static bool IsOpenableUrl(const std::string& url);
    // Whether the app with this package name is installed, as the backend finds it; false
    // without a backend (a browser knows no installed apps).
    bool IsAppInstalled(const std::string& package) const;

    std::string applicationIdentifier = "com.lastline.game";
    std::string productName = "Last Line";
    int vibrateCount = 0;
    std::vector<std::string> openedUrls;  // addresses the backend accepted, in order

    void SetVibrateBackend(std::function<void()> backend) { vibrateBackend_ = std::move(backend); }
    // The backend returns false when the system could not open the address.
    void SetUrlBackend(std::function<bool(const std::string&)> backend) { urlBackend_ = std::move(backend); }
    void SetInstalledAppBackend(std::function<bool(const std::string&)> backend) {
        installedBackend_ = std::move(backend);
    }

private:
    Engine& engine_;
    std::function<void()> vibrateBackend_;
    std::function<bool(const std::string&)> urlBackend_;
    std::function<bool(const std::string&)> installedBackend_;
};

}  // namespace platform
