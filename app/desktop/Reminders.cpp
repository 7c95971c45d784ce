/*
 * Carries out the reminder commands and builds the notification backend of a running game. Both
 * take their command from GameCommand, so the two ways of setting reminders up start the same
 * executable on the given folders. The folders are made absolute there, since a timer or a login
 * need not start in the directory they were typed in.
 */
#include "app/desktop/Reminders.h"

#include <chrono>
#include <iostream>
#include <system_error>

#include "app/desktop/AppPaths.h"
#include "platform/backends/desktop/DesktopNotifications.h"
#include "platform/backends/desktop/NotifyCommand.h"
#include "platform/store/DataFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kAppName = "Last Line";

fs::path SelfExecutable() {
    std::error_code ec;
    std::string exe = fs::read_symlink("/proc/self/exe", ec).string();
    // The binary was replaced while running (an upgrade): its path is still the one to run.
    constexpr std::string_view deleted = " (deleted)";
    // "/usr/bin/lastline (deleted)" is cut to "/usr/bin/lastline". An unreadable link leaves the
    // string empty, and the result is then an empty path.
    if (exe.size() > deleted.size() && exe.ends_with(deleted)) exe.resize(exe.size() - deleted.size());
    return exe;
}

// Normalizing works on the text alone, so "/a/../b" becomes "/b" without a look at the disk. If no
// absolute path can be made, the path is returned as given.
fs::path Absolute(const std::string& p) {
    std::error_code ec;
    fs::path a = fs::absolute(p, ec);
    return ec ? fs::path(p) : a.lexically_normal();
}

// The game's own command: this executable, the data folder, and the folders given by hand.
platform::ReminderCommand GameCommand(const Options& o, const fs::path& dataFolder) {
    platform::ReminderCommand c;
    c.executable = SelfExecutable();
    c.args = {"--data", Absolute(dataFolder.string()).string()};
    if (!o.resources.empty()) c.args.insert(c.args.end(), {"--resources", Absolute(o.resources).string()});
    if (!o.settings.empty()) c.args.insert(c.args.end(), {"--settings", Absolute(o.settings).string()});
    return c;
}

// The game's icon as a file when the build or install has it, else the icon theme's name.
std::string GameIcon(const Options& o) {
    const fs::path icon = FindDataDir(o.resources, "LASTLINE_RESOURCES", "resources") / "UI" / "icon.png";
    std::error_code ec;
    return fs::is_regular_file(icon, ec) ? Absolute(icon.string()).string() : "lastline";
}

// The cast goes through a duration built from TicksPerSecond, so the count passed on is in
// DateTime's own unit.
platform::DateTime SystemNow() {
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, platform::DateTime::TicksPerSecond>>;
    const auto since = std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch());
    return platform::DateTime::FromUtcTicks(since.count());
}

}  // namespace

bool IsReminderCommand(const Options& o) {
    return o.notifyId >= 0 || o.notifyDue || o.forgetReminders || !o.reminders.empty();
}

int RunReminderCommand(const Options& o) {
    std::string error;
    const fs::path folder = platform::UserDataFolder(o.data, &error);
    if (folder.empty()) {
        std::cerr << "lastline: " << error << "\n";
        // Without a data folder, the two commands that a timer or the login runs report the error
        // but exit with 0; the two a player types exit with 1.
        return o.notifyId >= 0 || o.notifyDue ? 0 : 1;
    }
    platform::NotifyCommandSetup s;
    s.dataFolder = folder;
    s.command = GameCommand(o, folder);
    s.appName = kAppName;
    s.icon = GameIcon(o);
    if (o.notifyId >= 0) return platform::RunNotify(s, o.notifyId, std::cerr);
    if (o.notifyDue) return platform::RunNotifyDue(s, SystemNow(), std::cerr);
    if (o.forgetReminders) return platform::RunForgetReminders(s, std::cout, std::cerr);
    // Only --reminders is left here. The parser lets through just "on" and "off", so anything
    // other than "on" means off.
    return platform::RunSetReminders(s, o.reminders == "on", std::cout, std::cerr);
}

std::unique_ptr<platform::LocalNotifications> MakeDesktopReminders(platform::Engine& e, const Options& o,
                                                                   const fs::path& dataFolder, bool withUnits) {
    std::unique_ptr<platform::NotificationUnits> units;
    // `units` stays null for runs that must not leave timers behind.
    if (withUnits) units = std::make_unique<platform::NotificationUnits>(GameCommand(o, dataFolder));
    return std::make_unique<platform::DesktopNotifications>(
        e, dataFolder, platform::MakeLibnotifyPresenter(kAppName, GameIcon(o)), kAppName, std::move(units));
}
