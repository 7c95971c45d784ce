#pragma once
// The command-line side of the desktop reminders, run while the game is closed:
//
//   lastline --notify ID        a timer fired: show reminder ID, take it off the schedule
//   lastline --notify-due       at login (autostart): show what fell due today
//   lastline --forget-reminders remove every unit and entry the game wrote, empty the schedule
//   lastline --reminders off|on turn reminders off for good (after a forget), or on again
//
// A shown reminder carries the game's icon and a "Play" action that starts the game; the
// command waits for the action until the notification is closed or `waitSeconds` pass. Failure
// to reach the notification server is one line on `err` and exit status 0: a reminder that
// cannot be shown is not the service's failure.
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/backends/desktop/NotificationUnits.h"
#include "platform/core/DateTime.h"

namespace platform {

struct NotifyCommandSetup {
    std::filesystem::path dataFolder;  // where the schedule file is
    ReminderCommand command;           // the game's own command, for the units and the launch
    std::filesystem::path configHome;  // empty: NotificationUnits::ConfigHome()
    std::string appName = "Last Line";
    std::string icon;                  // a file path or an icon name
    std::function<void()> launchGame;  // the action; null: start `command` detached
    double waitSeconds = 6 * 3600;     // how long the action can still be taken
    // How the units run programs; null: RunProgram.
    std::function<int(const std::vector<std::string>&, std::string*)> runner;
};

int RunNotify(const NotifyCommandSetup& setup, int id, std::ostream& err);
int RunNotifyDue(const NotifyCommandSetup& setup, DateTime now, std::ostream& err);
int RunForgetReminders(const NotifyCommandSetup& setup, std::ostream& out, std::ostream& err);
// `on` false: forget, and keep reminders off until turned on again.
int RunSetReminders(const NotifyCommandSetup& setup, bool on, std::ostream& out, std::ostream& err);

// Starts `argv` as a process of its own session that outlives the caller; false when it
// could not be started.
bool StartDetached(const std::vector<std::string>& argv);

}  // namespace platform
