/*
 * Builds reminder notifications and ties each shown one to the server that showed it. After a
 * successful show, Identify pairs the notification's id with the bus guid and the server's unique
 * name; CloseIfSameServer later compares that identity with the current one before it sends a
 * close. Both get it from ServerIdentity, which asks the bus afresh on each call, so nothing is
 * cached here.
 */
#include "platform/backends/desktop/LibnotifyCommon.h"

#include <gio/gio.h>

namespace platform::libnotify {
namespace {

constexpr const char* kServerName = "org.freedesktop.Notifications";

// The bus guid and the server's unique name, or nullopt when the bus or server is not there.
std::optional<std::pair<std::string, std::string>> ServerIdentity() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return std::nullopt;
    std::optional<std::pair<std::string, std::string>> out;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
        g_variant_new("(s)", kServerName), G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (reply) {
        const gchar* owner = nullptr;
        // The &s form lends a pointer into the reply, so the text is copied into out before the
        // reply is released.
        g_variant_get(reply, "(&s)", &owner);
        const gchar* guid = g_dbus_connection_get_guid(bus);
        out = std::pair<std::string, std::string>(guid ? guid : "", owner ? owner : "");
        g_variant_unref(reply);
    }
    g_object_unref(bus);
    return out;
}

}  // namespace

std::string TakeMessage(GError* error, const char* fallback) {
    std::string text = error && error->message ? error->message : fallback;
    if (error) g_error_free(error);
    return text;
}

NotifyNotification* Build(const std::string& appName, int reminderId, const std::string& title,
                          const std::string& message, const NotificationOptions& options, const std::string& icon) {
    NotifyNotification* n =
        notify_notification_new(title.c_str(), message.c_str(), icon.empty() ? nullptr : icon.c_str());
    notify_notification_set_app_name(n, appName.c_str());
    notify_notification_set_hint(n, "x-lastline-id", g_variant_new_int32(reminderId));
    // Lets the server put the game's name and icon from its desktop entry beside it.
    notify_notification_set_hint(n, "desktop-entry", g_variant_new_string("lastline"));
    if (!options.channelId.empty()) notify_notification_set_category(n, options.channelId.c_str());
    // With sound off the sound name is dropped, even when one is set.
    if (!options.sound)
        notify_notification_set_hint(n, "suppress-sound", g_variant_new_boolean(TRUE));
    else if (!options.soundName.empty())
        notify_notification_set_hint(n, "sound-name", g_variant_new_string(options.soundName.c_str()));
    return n;
}

std::optional<ShownNotification> Identify(NotifyNotification* n) {
    gint id = 0;
    g_object_get(n, "id", &id, nullptr);
    auto server = ServerIdentity();
    // An id of 0 or less counts as not shown, and without a server there is nothing to tie the id
    // to.
    if (id <= 0 || !server) return std::nullopt;
    return ShownNotification{static_cast<uint32_t>(id), server->first, server->second};
}

bool CloseIfSameServer(const ShownNotification& shown) {
    auto server = ServerIdentity();
    // A server id means something only to the server that gave it out: if id 7 came from :1.20 and
    // the name now belongs to :1.95, 7 may be another program's notification.
    if (!server || server->first != shown.bus || server->second != shown.owner) return false;
    NotifyNotification* n = notify_notification_new("", nullptr, nullptr);
    // A blank local object that carries only the id is enough for the close call; it is never
    // shown.
    g_object_set(n, "id", static_cast<gint>(shown.id), nullptr);
    GError* error = nullptr;
    const bool ok = notify_notification_close(n, &error);
    if (error) g_error_free(error);
    g_object_unref(n);
    return ok;
}

}  // namespace platform::libnotify
