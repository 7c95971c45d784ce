#pragma once
// What the in-game presenter and the `--notify` commands share over libnotify: building a
// reminder notification, telling which server showed it, and closing one by its server id.
// Blocking calls on the session bus: callers run them off the frame.
#include <libnotify/notify.h>

#include <optional>
#include <string>

#include "platform/backends/desktop/DesktopNotifications.h"

namespace platform::libnotify {

// A new notification with the reminder's title, text and options; `icon` is a file path or an
// icon name ("" for none). The caller owns it (g_object_unref).
NotifyNotification* Build(const std::string& appName, int reminderId, const std::string& title,
                          const std::string& message, const NotificationOptions& options, const std::string& icon);

// Who holds notification `n` after a successful show: its server id, the bus and the server.
std::optional<ShownNotification> Identify(NotifyNotification* n);

// Closes `shown` when the server that showed it is still the one on this bus; false when it
// is not (nothing is sent then) or the close failed.
bool CloseIfSameServer(const ShownNotification& shown);

// The message of `error` (or `fallback`), and frees it.
std::string TakeMessage(GError* error, const char* fallback);

}  // namespace platform::libnotify
