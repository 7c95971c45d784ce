// A desktop notification server for tests, on whatever session bus it is started in (a private
// one from dbus-run-session). It takes the server's name, runs the command after "--" as its
// child, and exits with that command's status once it ends. Every Notify and CloseNotification
// call is appended as one JSON line to the record file:
//
//   {"call":"Notify","app":"Last Line","icon":"...","summary":"...","body":"...",
//    "actions":["default","Play"],"desktop-entry":"lastline","id":1}
//
// With --invoke ACTION it answers each Notify by invoking ACTION on that notification (as a
// click would), then closing it; without, each notification expires after a moment.
//
//   dbus-run-session -- fake_notification_server --record FILE [--invoke default] -- CMD ARGS...
#include <gio/gio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// GDBus keeps some allocations of its own until exit; under the sanitizers this test tool leaves
// leak checks to the programs it serves.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

// GDBus checks each incoming call against this XML before dispatching it, so OnCall can unpack
// arguments with fixed format strings. Changing a signature here means changing the matching
// g_variant_get or g_variant_new there.
const char* kIntrospection =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
    "<arg type='u' direction='out'/></method>"
    "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
    "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
    "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
    "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
    "<signal name='NotificationClosed'><arg type='u'/><arg type='u'/></signal>"
    "<signal name='ActionInvoked'><arg type='u'/><arg type='s'/></signal>"
    "</interface></node>";

// Lives on main's stack and is handed to the callbacks as a raw pointer. It stays valid because
// they run from the main loop, which main leaves before returning.
struct Server {
    std::string record;
    std::string invoke;
    std::vector<std::string> command;
    GMainLoop* loop = nullptr;
    GDBusConnection* bus = nullptr;
    // Starts at 1 because the notification protocol does not allow 0 as an id.
    guint nextId = 1;
    // Stays 1 when the command could not be started, so that case also ends in a failing exit
    // status.
    int status = 1;
};

// Opens and closes the file for each line, so a test can read finished lines while the server is
// still running.
void Append(const Server& s, const nlohmann::json& line) {
    if (FILE* f = std::fopen(s.record.c_str(), "a")) {
        std::fputs((line.dump() + "\n").c_str(), f);
        std::fclose(f);
    }
}

// The null destination broadcasts the signal. A freshly built args is a floating variant, which
// the emit call consumes, so callers do not unref it.
void Emit(Server* s, const char* signal, GVariant* args) {
    g_dbus_connection_emit_signal(s->bus, nullptr, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                  signal, args, nullptr);
}

// Allocated for each Notify and handed to its timer; InvokeLater frees it.
struct Pending {
    Server* s;
    guint id;
};

gboolean InvokeLater(gpointer data) {
    auto* p = static_cast<Pending*>(data);
    if (!p->s->invoke.empty()) Emit(p->s, "ActionInvoked", g_variant_new("(us)", p->id, p->s->invoke.c_str()));
    // The action goes out before the close, since a client may forget an id once it is closed.
    // Reason 1 means expired, 2 dismissed by the user.
    Emit(p->s, "NotificationClosed", g_variant_new("(uu)", p->id, p->s->invoke.empty() ? 1u : 2u));
    delete p;
    // Makes the timer one-shot; a second run would use the freed Pending.
    return G_SOURCE_REMOVE;
}

void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* params,
            GDBusMethodInvocation* call, gpointer data) {
    auto* s = static_cast<Server*>(data);
    if (std::strcmp(method, "Notify") == 0) {
        const gchar *app, *icon, *summary, *body;
        guint32 replaces;
        GVariant *actions, *hints;
        gint32 timeout;
        // "&s" borrows strings owned by params, while "@" yields new references, which is why only
        // actions and hints are unreferenced below. The replaced id and the timeout are unpacked
        // but do not affect the result.
        g_variant_get(params, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary, &body, &actions, &hints,
                      &timeout);
        nlohmann::json line = {{"call", "Notify"}, {"app", app}, {"icon", icon}, {"summary", summary}, {"body", body}};
        line["actions"] = nlohmann::json::array();
        GVariantIter it;
        const gchar* a;
        g_variant_iter_init(&it, actions);
        while (g_variant_iter_next(&it, "&s", &a)) line["actions"].push_back(a);
        const gchar* entry = nullptr;
        // The member is left out of the record when the hint is absent or not a string.
        if (g_variant_lookup(hints, "desktop-entry", "&s", &entry)) line["desktop-entry"] = entry;
        const guint id = s->nextId++;
        line["id"] = id;
        // Written before the reply, so a caller that has its id can already find the line in the
        // record.
        Append(*s, line);
        g_variant_unref(actions);
        g_variant_unref(hints);
        g_dbus_method_invocation_return_value(call, g_variant_new("(u)", id));
        // The signals wait for a timer so that the reply carrying the id goes out first.
        g_timeout_add(s->invoke.empty() ? 200 : 50, InvokeLater, new Pending{s, id});
    } else if (std::strcmp(method, "CloseNotification") == 0) {
        guint32 id;
        g_variant_get(params, "(u)", &id);
        Append(*s, {{"call", "CloseNotification"}, {"id", id}});
        g_dbus_method_invocation_return_value(call, nullptr);
        // Reason 3 means closed by a CloseNotification call.
        Emit(s, "NotificationClosed", g_variant_new("(uu)", id, 3u));
    } else if (std::strcmp(method, "GetCapabilities") == 0) {
        // "^as" reads a null-terminated array, so the final nullptr must stay.
        const gchar* caps[] = {"actions", "body", nullptr};
        g_dbus_method_invocation_return_value(call, g_variant_new("(^as)", caps));
    } else {
        // Only GetServerInformation reaches this branch, as GDBus rejects methods missing from the
        // XML.
        g_dbus_method_invocation_return_value(call, g_variant_new("(ssss)", "fake", "lastline-tests", "1", "1.2"));
    }
}

void OnChildExit(GPid, gint status, gpointer data) {
    auto* s = static_cast<Server*>(data);
    // The raw wait status must be decoded: an exit code of 3 arrives as 768 and becomes 3 again. A
    // command killed by a signal counts as 1.
    s->status = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    g_main_loop_quit(s->loop);
}

// Runs once the bus name is acquired, so the command cannot start before the server is reachable
// under it.
void OnName(GDBusConnection*, const gchar*, gpointer data) {
    auto* s = static_cast<Server*>(data);
    std::vector<char*> argv;
    // These pointers refer to the strings in s->command, which must not change until the spawn
    // call returns.
    for (auto& a : s->command) argv.push_back(a.data());
    argv.push_back(nullptr);
    GPid pid;
    GError* error = nullptr;
    // The child watch needs DO_NOT_REAP_CHILD to collect the exit status itself. PATH is not
    // searched, so CMD has to be a path.
    if (!g_spawn_async(nullptr, argv.data(), nullptr,
                       GSpawnFlags(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_CHILD_INHERITS_STDIN), nullptr, nullptr, &pid,
                       &error)) {
        std::fprintf(stderr, "fake_notification_server: %s\n", error->message);
        g_error_free(error);
        g_main_loop_quit(s->loop);
        return;
    }
    g_child_watch_add(pid, OnChildExit, s);
}

}  // namespace

int main(int argc, char** argv) {
    Server s;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--record") == 0 && i + 1 < argc)
            s.record = argv[++i];
        else if (std::strcmp(argv[i], "--invoke") == 0 && i + 1 < argc)
            s.invoke = argv[++i];
    }
    // Steps over the "--": with "--record f -- cmd x", i stops at 3 and the command starts at 4.
    // Without a "--" the command stays empty and the usage text is printed.
    for (++i; i < argc; ++i) s.command.push_back(argv[i]);
    if (s.record.empty() || s.command.empty()) {
        std::fprintf(stderr, "usage: fake_notification_server --record FILE [--invoke ACTION] -- CMD ARGS...\n");
        return 2;
    }
    GError* error = nullptr;
    s.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!s.bus) {
        std::fprintf(stderr, "fake_notification_server: no session bus: %s\n", error->message);
        return 2;
    }
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    GDBusInterfaceVTable vtable = {OnCall, nullptr, nullptr, {}};
    // The object is registered before the name is requested, so calls find it as soon as the name
    // is owned.
    g_dbus_connection_register_object(s.bus, "/org/freedesktop/Notifications", info->interfaces[0], &vtable, &s,
                                      nullptr, nullptr);
    s.loop = g_main_loop_new(nullptr, FALSE);
    g_bus_own_name_on_connection(s.bus, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE, OnName, nullptr,
                                 &s, nullptr);
    // Blocks until OnChildExit, or a failed spawn in OnName, quits the loop.
    g_main_loop_run(s.loop);
    g_dbus_node_info_unref(info);
    return s.status;
}
