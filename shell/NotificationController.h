#pragma once
// The daily reminders' component. It lives across scene changes (one instance, in Ins; a later
// one destroys its own object) and on its first frame plans the reminders anew
// (AlarmManager::RegisterAlarm). Its settings are the four reminder texts and the product name
// that titles them:
//
//   { "productName": "Last Line", "lstNoti": ["text 0", "text 1", "text 2", "text 3"] }
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/core/Component.h"

class NotificationController : public platform::Component {
public:
    static NotificationController* Ins;

    // The reminder texts; items 0 to 3 are used, so it must hold at least four.
    std::vector<std::string> lstNoti;
    // The title of every reminder; "" means the app's product name (platform::Device).
    std::string productName;

    std::string ProductName() const;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void LoadSettings(const platform::SettingsReader& s) override;
    void SaveSettings(platform::SettingsWriter& w) const override;
};

// Registers "NotificationController" for settings and scene files.
void RegisterNotificationComponents(platform::Engine& engine);

// Adds a surviving "NotificationController" object with `settings` (see above) to the active
// scene; it plans the reminders on its first frame. Returns the object, which is already
// marked for destruction when an instance existed before.
platform::GameObject* CreateNotificationController(platform::Engine& engine, const nlohmann::json& settings);
