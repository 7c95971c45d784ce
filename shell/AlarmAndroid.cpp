/*
 * Turns the registry's absolute fire times into the delays the notification service takes, and
 * passes cancelling and clearing straight on. It keeps no state: the registry's id is the
 * notification's id, so cancelling needs the same number.
 */
#include "shell/AlarmAndroid.h"

#include <cmath>

void AlarmAndroid::Register(platform::Engine& e, int index, const std::string& title, const std::string& message,
                            platform::DateTime date) {
    // The clock is read anew here, so time spent planning shortens the delay; 90.9 seconds left
    // become 90.
    const double seconds = e.Service<platform::WallClock>().Now().SecondsUntil(date);
    const auto delay = static_cast<int64_t>(std::trunc(seconds));
    e.Service<platform::LocalNotifications>().SendNotification(index, delay, title, message, Options());
}

void AlarmAndroid::Unregister(platform::Engine& e, int index) {
    e.Service<platform::LocalNotifications>().CancelNotification(index);
}

void AlarmAndroid::AllUnregister(platform::Engine& e) {
    e.Service<platform::LocalNotifications>().ClearShowedNotifications();
}

platform::NotificationOptions AlarmAndroid::Options() {
    platform::NotificationOptions o;
    o.backgroundColor = {1, 1, 1, 1};
    o.sound = true;
    o.vibrate = true;
    o.lights = true;
    o.bigIcon = "";
    o.soundName = "";
    o.channelId = "default";
    o.actions.clear();
    return o;
}
