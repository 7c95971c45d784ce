#pragma once
// Local notifications: the phone's notification package, reduced to its three operations.
// A notification is scheduled once under an id and fires after a delay in whole seconds;
// scheduling an id that is still pending replaces it; a pending one can be cancelled by id;
// the ones already shown can be cleared.
//
// The game reaches it as engine.Service<LocalNotifications>(). The app sets a backend with
// engine.SetService<LocalNotifications>(...) before the first scene; when none was set, the
// first use installs RecordingNotifications, which shows nothing. The desktop backend
// (platform/backends/desktop/DesktopNotifications.h) keeps the pending ones in a file and
// shows them through the desktop's notification service while the game runs.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Math.h"

namespace platform {

// A button on a notification.
struct NotificationAction {
    std::string identifier;
    std::string title;
    bool operator==(const NotificationAction&) const = default;
};

// How a notification presents itself. The defaults are the plain reminder: white, with sound,
// vibration and lights, no big icon, the default sound, channel "default", no buttons.
struct NotificationOptions {
    Color backgroundColor{1, 1, 1, 1};
    bool sound = true;
    bool vibrate = true;
    bool lights = true;
    std::string bigIcon;    // "" for none
    std::string soundName;  // "" for the channel's sound
    std::string channelId = "default";
    std::vector<NotificationAction> actions;
    bool operator==(const NotificationOptions&) const = default;
};

class LocalNotifications : public EngineService {
public:
    // Schedules a one-shot notification `delaySeconds` from now (a negative delay counts as 0),
    // replacing a pending one with the same id. Returns the id.
    virtual int SendNotification(int id, int64_t delaySeconds, const std::string& title, const std::string& message,
                                 const NotificationOptions& options) = 0;
    // Cancels the pending notification with `id`; an unknown id does nothing.
    virtual void CancelNotification(int id) = 0;
    // Removes the notifications this app has shown; pending ones stay scheduled.
    virtual void ClearShowedNotifications() = 0;
};

// Keeps every call in order and the pending set, for tests and the default headless run.
class RecordingNotifications : public LocalNotifications {
public:
    enum class Kind { Send, Cancel, ClearShowed };
    struct Call {
        Kind kind;
        int id = 0;  // Send and Cancel
        int64_t delaySeconds = 0;
        std::string title;
        std::string message;
        NotificationOptions options;
    };

    int SendNotification(int id, int64_t delaySeconds, const std::string& title, const std::string& message,
                         const NotificationOptions& options) override;
    void CancelNotification(int id) override;
    void ClearShowedNotifications() override;

    std::vector<Call> calls;      // every call, oldest first
    std::map<int, Call> pending;  // by id: what a real package would still fire
};

// The engine's notification service; installs RecordingNotifications when the app set none.
template <>
inline LocalNotifications& Engine::Service<LocalNotifications>() {
    if (auto* n = FindService<LocalNotifications>()) return *n;
    return SetService<LocalNotifications>(std::make_unique<RecordingNotifications>());
}

}  // namespace platform
