#pragma once
// What wakes a closed game for its reminders. Every pending reminder of the schedule file
// becomes a systemd user timer and service pair in <config>/systemd/user:
//
//   lastline-reminder-<id>.timer    OnCalendar= the local fire time, Persistent=false
//   lastline-reminder-<id>.service  runs `lastline --notify <id>`
//   timers.target.wants/lastline-reminder-<id>.timer  (enabled, so a reboot keeps it)
//
// The units are derived from the schedule, never the other way round: Reconcile removes the
// units of reminders the schedule no longer has, writes the missing or changed ones, reloads
// the user's service manager and starts the timers. Where no user service manager answers,
// the units are removed and one autostart entry (<config>/autostart/lastline-reminders.desktop)
// runs `lastline --notify-due` at the next login instead; so does a game whose path holds a
// quote, backslash or dollar sign, which systemd does not take in the executable's name. Forget removes everything
// written.
//
// Programs are run by fork/exec with an argument vector (never a shell), found on PATH, and
// waited for at most a few seconds; Reconcile blocks for that long, so the game runs it off
// the frame (see DesktopNotifications).
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/DateTime.h"

namespace platform {

// Runs argv[0] (searched on PATH) with the rest as arguments; returns its exit status, or -1
// when it could not be started or was stopped after `timeoutSeconds` (reason in `error`).
int RunProgram(const std::vector<std::string>& argv, std::string* error, double timeoutSeconds = 10);

// The command that reminders run: the game's executable and the options that lead it to the
// same data folder.
struct ReminderCommand {
    std::filesystem::path executable;  // absolute
    std::vector<std::string> args;     // e.g. {"--data", "/home/me/games/lastline"}
};

// One reminder as the units see it.
struct UnitReminder {
    int id = 0;
    DateTime due;
};

class NotificationUnits {
public:
    // How Reconcile left things.
    enum class Mode { Timers, Autostart, Nothing };
    struct Result {
        Mode mode = Mode::Nothing;
        std::vector<std::string> errors;  // one line each, for the log
        std::string notice;               // the one line that says the fallback is in use
    };

    // `configHome` empty: ConfigHome(). `runner` null: RunProgram. `prefix` starts every unit
    // name; only units with it are ever touched.
    NotificationUnits(ReminderCommand command, std::filesystem::path configHome = {},
                      std::function<int(const std::vector<std::string>&, std::string*)> runner = nullptr,
                      std::string prefix = "lastline-reminder-");

    // Brings the units in line with `reminders` (only those due after `now` get units).
    Result Reconcile(const std::vector<UnitReminder>& reminders, DateTime now);
    // Stops and removes every unit and the autostart entry this game wrote.
    Result Forget();
    // Removes the unit files of one reminder, without asking the service manager anything
    // (its elapsed timer never fires again; the next reconcile reloads the manager).
    Result RemoveFiles(int id) const {
        Result r;
        RemoveUnit(id, r);
        return r;
    }

    // The unit and entry texts, for a reminder and the command.
    std::string TimerText(const UnitReminder& r) const;
    std::string ServiceText(int id) const;
    std::string AutostartText() const;

    std::filesystem::path UnitFolder() const { return configHome_ / "systemd" / "user"; }
    std::filesystem::path AutostartFile() const { return configHome_ / "autostart" / "lastline-reminders.desktop"; }
    std::string UnitName(int id, const char* kind) const;  // "lastline-reminder-3.timer"

    // $XDG_CONFIG_HOME when absolute, else ~/.config when HOME is absolute; empty otherwise.
    static std::filesystem::path ConfigHome();
    // The OnCalendar= value: the local wall-clock time, rounded up to the second, with the
    // zone's name when TZ names one.
    static std::string CalendarText(DateTime due);
    // ExecStart= quoting: every argument in double quotes with \, " escaped and %, $ doubled.
    // nullopt when an argument holds a control character, which no unit line can carry.
    static std::optional<std::string> UnitCommandLine(const std::vector<std::string>& argv);
    // Exec= quoting of a desktop entry, with the same refusal.
    static std::optional<std::string> DesktopCommandLine(const std::vector<std::string>& argv);

private:
    int Run(const std::vector<std::string>& argv, std::string* error);
    bool ManagerAnswers(std::string* why);
    // The ids of the reminder units on disk.
    std::vector<int> UnitsOnDisk() const;
    void RemoveUnit(int id, Result& r) const;
    void SystemctlUser(const std::vector<std::string>& args, Result& r);

    ReminderCommand command_;
    std::filesystem::path configHome_;
    std::function<int(const std::vector<std::string>&, std::string*)> runner_;
    std::string prefix_;
};

}  // namespace platform
