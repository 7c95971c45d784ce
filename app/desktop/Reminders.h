#pragma once
// The desktop reminders as the command line sets them up: the commands a timer or the login
// runs (`--notify ID`, `--notify-due`, `--forget-reminders`, `--reminders on|off`) and the
// notification backend of a played game, whose units run this same executable on the same data
// folder.
#include <filesystem>
#include <memory>

#include "app/desktop/CommandLine.h"

namespace platform {
class Engine;
class LocalNotifications;
}  // namespace platform

// True when `o` asks for one of the reminder commands.
bool IsReminderCommand(const Options& o);
// Runs that command; its exit status.
int RunReminderCommand(const Options& o);

// The notification backend for a game on `dataFolder`. `withUnits`: timers (or the autostart
// entry) wake the closed game; off for headless and scripted runs, which are not a player's.
std::unique_ptr<platform::LocalNotifications> MakeDesktopReminders(platform::Engine& e, const Options& o,
                                                                   const std::filesystem::path& dataFolder,
                                                                   bool withUnits);
