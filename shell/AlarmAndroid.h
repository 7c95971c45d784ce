#pragma once
// The adapter from the reminder registry to the platform's local-notification service
// (engine.Service<platform::LocalNotifications>()), with the options every reminder uses.
#include <string>

#include "platform/core/DateTime.h"
#include "platform/services/LocalNotifications.h"

class AlarmAndroid {
public:
    // Schedules notification `index` for `date`; the delay is counted in whole seconds from
    // now, rounded toward zero.
    static void Register(platform::Engine& e, int index, const std::string& title, const std::string& message,
                         platform::DateTime date);
    // Cancels the pending notification `index`.
    static void Unregister(platform::Engine& e, int index);
    // Clears the notifications currently shown by the app.
    static void AllUnregister(platform::Engine& e);

    // White, sound, vibration and lights on, no big icon, no sound name, channel "default",
    // no buttons.
    static platform::NotificationOptions Options();
};
