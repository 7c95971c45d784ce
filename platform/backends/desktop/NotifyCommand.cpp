/*
 * Carries out the reminder commands by reading the schedule file, changing it in memory and
 * writing it back. RunNotify and RunNotifyDue take reminders off the pending list first, then
 * ShowAndWait puts them on the screen, stores the schedule and only then blocks in a GLib main
 * loop. The libnotify callbacks share one Waiting on that function's stack and end the loop when
 * an action is taken, when the last notification closes or when time runs out.
 */
#include "platform/backends/desktop/NotifyCommand.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/backends/desktop/DesktopNotifications.h"
#include "platform/backends/desktop/LibnotifyCommon.h"
#include "platform/core/Files.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

using Schedule = DesktopNotifications::Schedule;
using Pending = DesktopNotifications::Pending;

fs::path SchedulePath(const NotifyCommandSetup& s) { return s.dataFolder / DesktopNotifications::FileName; }

// On failure prints one line and leaves `out` as it was, so callers that go on regardless work
// with a default-made Schedule.
bool Load(const NotifyCommandSetup& s, Schedule& out, std::ostream& err) {
    std::string error;
    auto loaded = DesktopNotifications::ReadSchedule(SchedulePath(s), nullptr, &error);
    if (!loaded) {
        err << "lastline: reminders: " << error << "\n";
        return false;
    }
    out = std::move(*loaded);
    return true;
}

bool Store(const NotifyCommandSetup& s, const Schedule& schedule, std::ostream& err) {
    std::string error;
    if (WriteFileAtomically(SchedulePath(s), DesktopNotifications::ToJson(schedule), &error)) return true;
    err << "lastline: reminders: " << error << "\n";
    return false;
}

NotificationUnits Units(const NotifyCommandSetup& s) { return NotificationUnits(s.command, s.configHome, s.runner); }

void Report(const NotificationUnits::Result& r, std::ostream& err) {
    for (const auto& e : r.errors) err << "lastline: " << e << "\n";
}

// The notifications on the screen and the loop that waits for their action or their close.
struct Waiting {
    const NotifyCommandSetup* setup = nullptr;
    GMainLoop* loop = nullptr;
    // Notifications shown and not yet closed; OnClosed ends the loop when this reaches zero.
    int open = 0;
    // Keeps the game from being started twice when the action arrives from more than one
    // notification.
    bool launched = false;
};

void OnAction(NotifyNotification* n, char*, gpointer data) {
    auto* w = static_cast<Waiting*>(data);
    if (!w->launched) {
        w->launched = true;
        if (w->setup->launchGame) {
            w->setup->launchGame();
        } else {
            std::vector<std::string> argv = {w->setup->command.executable.string()};
            argv.insert(argv.end(), w->setup->command.args.begin(), w->setup->command.args.end());
            StartDetached(argv);
        }
    }
    notify_notification_close(n, nullptr);
    g_main_loop_quit(w->loop);
}

void OnClosed(NotifyNotification*, gpointer data) {
    auto* w = static_cast<Waiting*>(data);
    // With three notifications shown, the first two closings leave 2 and then 1 open and the loop
    // runs on; the third brings the count to 0 and ends it.
    if (--w->open <= 0) g_main_loop_quit(w->loop);
}

gboolean OnWaitOver(gpointer data) {
    g_main_loop_quit(static_cast<GMainLoop*>(data));
    return G_SOURCE_REMOVE;
}

// Shows `due` and records them in `schedule` (written by the caller); returns false, with one
// line on `err`, when the notification server cannot be reached.
bool ShowAndWait(const NotifyCommandSetup& s, const std::vector<Pending>& due, Schedule& schedule, std::ostream& err) {
    if (!notify_init(s.appName.c_str())) {
        err << "lastline: cannot show reminders: notify_init failed\n";
        // The caller has already taken the due reminders off the list, so storing here keeps them
        // from coming back on the next run.
        Store(s, schedule, err);
        return false;
    }
    Waiting w;
    w.setup = &s;
    w.loop = g_main_loop_new(nullptr, FALSE);
    std::vector<NotifyNotification*> shown;
    bool ok = true;
    for (const auto& p : due) {
        NotifyNotification* n = libnotify::Build(s.appName, p.id, p.title, p.message, p.options, s.icon);
        notify_notification_set_timeout(n, NOTIFY_EXPIRES_DEFAULT);
        // Notification servers run the action with the key "default" when the notification itself
        // is clicked.
        notify_notification_add_action(n, "default", "Play", OnAction, &w, nullptr);
        g_signal_connect(n, "closed", G_CALLBACK(OnClosed), &w);
        GError* error = nullptr;
        if (!notify_notification_show(n, &error)) {
            err << "lastline: cannot show reminder " << p.id << ": " << libnotify::TakeMessage(error, "no reason given")
                << "\n";
            g_object_unref(n);
            ok = false;
            break;  // the server is not there: the others would fail the same way
        }
        if (auto who = libnotify::Identify(n)) schedule.shown.push_back(*who);
        shown.push_back(n);
        ++w.open;
    }
    // Stored before the wait, which can last hours: a write afterwards would put this old copy
    // over whatever another process saved in the meantime.
    Store(s, schedule, err);
    // With nothing on the screen no callback could end the loop, so it is not entered.
    if (w.open > 0) {
        // Whole seconds and at least one: 0.2 becomes 1, and the default gives 21600.
        g_timeout_add_seconds(static_cast<guint>(std::max(1.0, s.waitSeconds)), OnWaitOver, w.loop);
        g_main_loop_run(w.loop);
    }
    for (NotifyNotification* n : shown) {
        // `w` lives on this stack frame, so the "closed" handler must be gone before the function
        // returns, even if something else still holds the notification.
        g_signal_handlers_disconnect_by_data(n, &w);
        g_object_unref(n);
    }
    g_main_loop_unref(w.loop);
    notify_uninit();
    return ok;
}

}  // namespace

bool StartDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    std::vector<char*> args;
    // The pointers refer to the strings in `argv`, and the array ends in the null that execv
    // requires. It is built before the fork, so the children need no allocation.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // A session of its own, and a grandchild that init adopts: the game outlives us.
        ::setsid();
        const pid_t game = ::fork();
        if (game == 0) {
            const int devnull = ::open("/dev/null", O_RDWR);
            if (devnull >= 0) ::dup2(devnull, 0);
            ::execv(args[0], args.data());
            // _exit, not exit: the child must not run the parent's exit handlers or flush its
            // copied stdio buffers.
            _exit(127);
        }
        _exit(game < 0 ? 1 : 0);
    }
    int status = 0;
    // The first child exits right after its own fork, so this wait is short; a signal that
    // interrupts it only causes another try.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int RunNotify(const NotifyCommandSetup& s, int id, std::ostream& err) {
    Schedule schedule;
    if (!Load(s, schedule, err)) return 0;
    // Done before the lookup, so the files for this id go away even when the reminder is no longer
    // in the schedule.
    Report(Units(s).RemoveFiles(id), err);
    auto it = std::find_if(schedule.pending.begin(), schedule.pending.end(), [&](auto& p) { return p.id == id; });
    if (it == schedule.pending.end()) {
        err << "lastline: reminder " << id << " is not in the schedule; nothing to show\n";
        return 0;
    }
    // A copy, because the erase below invalidates `it`.
    const Pending reminder = *it;
    schedule.pending.erase(it);
    // While reminders are off, a fired one is still taken off the schedule; it is just not shown.
    if (!schedule.enabled) {
        Store(s, schedule, err);
        return 0;
    }
    ShowAndWait(s, {reminder}, schedule, err);
    return 0;
}

int RunNotifyDue(const NotifyCommandSetup& s, DateTime now, std::ostream& err) {
    Schedule schedule;
    if (!Load(s, schedule, err)) return 0;
    const auto today = now.Local();
    std::vector<Pending> show;
    // What fell due before today is moot; what falls due later stays for its timer or login.
    std::erase_if(schedule.pending, [&](const Pending& p) {
        // In a run at 09:00, a reminder due yesterday at 20:00 is dropped, one due today at 08:00
        // is copied to `show` and dropped, and one due today at 18:00 stays pending.
        if (now < p.due) return false;
        const auto day = p.due.Local();
        if (day.year == today.year && day.month == today.month && day.day == today.day) show.push_back(p);
        return true;
    });
    if (schedule.pending.empty()) {
        std::error_code ec;
        fs::remove(Units(s).AutostartFile(), ec);  // nothing left to wake for
    }
    // The schedule is written even when there is nothing to show, since the loop above may have
    // dropped old reminders.
    if (show.empty() || !schedule.enabled) {
        Store(s, schedule, err);
        return 0;
    }
    ShowAndWait(s, show, schedule, err);
    return 0;
}

int RunForgetReminders(const NotifyCommandSetup& s, std::ostream& out, std::ostream& err) {
    NotificationUnits units = Units(s);
    const auto r = units.Forget();
    Report(r, err);
    std::error_code ec;
    // A schedule file that does not exist is not created just to be empty. The `enabled` flag is
    // left alone here; RunSetReminders changes it.
    if (fs::exists(SchedulePath(s), ec)) {
        Schedule schedule;
        Load(s, schedule, err);  // an unreadable one is replaced by an empty one
        schedule.pending.clear();
        Store(s, schedule, err);
    }
    // Two levels up from the unit folder: for cfg/x/y the line names cfg.
    out << "reminders: removed the timers and the autostart entry under "
        << units.UnitFolder().parent_path().parent_path().string() << (r.errors.empty() ? "" : " (with errors)")
        << "\n";
    return 0;
}

int RunSetReminders(const NotifyCommandSetup& s, bool on, std::ostream& out, std::ostream& err) {
    // The forget runs first and stores an emptied schedule, which the Load below reads back before
    // the flag is changed. In the other order the flag would be set on a list that is about to be
    // rewritten.
    if (!on) RunForgetReminders(s, out, err);
    Schedule schedule;
    Load(s, schedule, err);
    schedule.enabled = on;
    // The one failure that changes the exit status: without the write the new setting would be
    // lost.
    if (!Store(s, schedule, err)) return 1;
    out << (on ? "reminders: on; the next start of the game plans them\n"
               : "reminders: off until `lastline --reminders on`\n");
    return 0;
}

}  // namespace platform
