/*
 * Appends every call to a log and mirrors sends and cancels in a map by id. No time passes here,
 * so a sent entry stays pending until its id is cancelled.
 */
#include "platform/services/LocalNotifications.h"

namespace platform {

int RecordingNotifications::SendNotification(int id, int64_t delaySeconds, const std::string& title,
                                             const std::string& message, const NotificationOptions& options) {
    Call call{Kind::Send, id, delaySeconds < 0 ? 0 : delaySeconds, title, message, options};
    calls.push_back(call);
    // Moves from `call`, so the log's copy must be made first.
    pending[id] = std::move(call);
    return id;
}

void RecordingNotifications::CancelNotification(int id) {
    calls.push_back(Call{Kind::Cancel, id, 0, {}, {}, {}});
    pending.erase(id);
}

void RecordingNotifications::ClearShowedNotifications() { calls.push_back(Call{Kind::ClearShowed, 0, 0, {}, {}, {}}); }

}  // namespace platform
