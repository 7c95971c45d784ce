#pragma once
// A component's settings written to JSON and read back, without a prefab around them.
#include <nlohmann/json.hpp>

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"

inline nlohmann::json SaveSettingsOf(const platform::Component& c) {
    nlohmann::json j = nlohmann::json::object();
    platform::SettingsWriter w(j, nullptr);
    c.SaveSettings(w);
    return j;
}

inline void LoadSettingsInto(platform::Component& c, const nlohmann::json& j, platform::Log& log) {
    c.LoadSettings(platform::SettingsReader(j, nullptr, &log));
}
