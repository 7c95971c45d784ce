// The systemd user units and the autostart entry derived from the reminder schedule.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/backends/desktop/NotificationUnits.h"
#include "platform/core/Files.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/ScratchMount.h"
#include "tests/support/TempDir.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The service manager as a test sees it: every command line, and whether it answers.
struct FakeManager {
    std::vector<std::string> calls;
    bool answers = true;
    std::function<int(const std::vector<std::string>&, std::string*)> Runner() {
        return [this](const std::vector<std::string>& argv, std::string* error) {
            std::string line;
            for (const auto& a : argv) line += (line.empty() ? "" : " ") + a;
            calls.push_back(line);
            if (!answers) {
                if (error) *error = "Failed to connect to bus: No medium found";
                return 1;
            }
            return 0;
        };
    }
    std::vector<std::string> Take() { return std::exchange(calls, {}); }
};

const ReminderCommand kGame{"/usr/games/last line", {"--data", "/home/ann/.local/share/lastline"}};

}  // namespace

TEST(NotificationUnitText, TimerAndServiceByteForByte) {
    ScopedTimeZone tz("Europe/Berlin");
    NotificationUnits units(kGame, "/cfg");
    EXPECT_EQ(units.TimerText({3, DateTime::FromLocal(2026, 12, 22, 19)}),
              "# Written by Last Line for one reminder; `lastline --forget-reminders` removes it.\n"
              "[Unit]\n"
              "Description=Last Line reminder 3\n"
              "\n"
              "[Timer]\n"
              "OnCalendar=2026-12-22 19:00:00 Europe/Berlin\n"
              "AccuracySec=1s\n"
              "Persistent=false\n"
              "Unit=lastline-reminder-3.service\n"
              "\n"
              "[Install]\n"
              "WantedBy=timers.target\n");
    EXPECT_EQ(units.ServiceText(3),
              "# Written by Last Line for one reminder; `lastline --forget-reminders` removes it.\n"
              "[Unit]\n"
              "Description=Last Line reminder 3\n"
              "\n"
              "[Service]\n"
              "Type=exec\n"
              "KillMode=process\n"
              "ExecStart=\"/usr/games/last line\" \"--notify\" \"3\" \"--data\" \"/home/ann/.local/share/lastline\"\n");
    EXPECT_EQ(units.AutostartText(),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Last Line reminders\n"
              "Comment=Shows the Last Line reminder that fell due while the game was closed\n"
              "Exec=\"/usr/games/last line\" \"--notify-due\" \"--data\" \"/home/ann/.local/share/lastline\"\n"
              "Icon=lastline\n"
              "NoDisplay=true\n"
              "X-GNOME-Autostart-enabled=true\n");
}

// The fire time stays 19:00 local in each zone, also on the days the clocks change, and is
// rounded up to the second so that a timer never fires early.
TEST(NotificationUnitText, CalendarIsLocalTimeInTheZone) {
    struct Case {
        const char* tz;
        DateTime (*due)();
        const char* calendar;
    };
    const Case cases[] = {
        {"Europe/Berlin", [] { return DateTime::FromLocal(2026, 12, 22, 19); }, "2026-12-22 19:00:00 Europe/Berlin"},
        {"America/New_York", [] { return DateTime::FromLocal(2026, 12, 22, 19); },
         "2026-12-22 19:00:00 America/New_York"},
        // The day the clocks go forward (New York) and back (Berlin).
        {"America/New_York", [] { return DateTime::FromLocal(2026, 3, 8, 19); },
         "2026-03-08 19:00:00 America/New_York"},
        {"Europe/Berlin", [] { return DateTime::FromLocal(2026, 10, 25, 19); }, "2026-10-25 19:00:00 Europe/Berlin"},
        {":Europe/Berlin", [] { return DateTime::FromLocal(2026, 12, 22, 18, 59, 59, 1); },
         "2026-12-22 19:00:00 Europe/Berlin"},
        {"Etc/GMT+5", [] { return DateTime::FromLocal(2026, 12, 22, 19); }, "2026-12-22 19:00:00 Etc/GMT+5"},
        // A POSIX rule is no zone name the service manager knows: left out.
        {"CET-1CEST,M3.5.0,M10.5.0/3", [] { return DateTime::FromLocal(2026, 12, 22, 19); }, "2026-12-22 19:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tz);
        ScopedTimeZone tz(c.tz);
        EXPECT_EQ(NotificationUnits::CalendarText(c.due()), c.calendar);
    }
    // Across the change, the same 19:00 on either side is 23 hours apart in New York.
    ScopedTimeZone ny("America/New_York");
    EXPECT_EQ(DateTime::FromLocal(2026, 3, 7, 19).SecondsUntil(DateTime::FromLocal(2026, 3, 8, 19)), 23 * 3600);
}

TEST(NotificationUnitText, CommandLinesQuoteEverythingAndRefuseControlCharacters) {
    const std::vector<std::string> odd = {"/opt/a b/last\"line", "100%", "$HOME", "back\\slash", "`x`"};
    EXPECT_EQ(NotificationUnits::UnitCommandLine(odd), R"("/opt/a b/last\"line" "100%%" "$$HOME" "back\\slash" "`x`")");
    EXPECT_EQ(NotificationUnits::DesktopCommandLine(odd),
              R"("/opt/a b/last\\"line" "100%%" "\\$HOME" "back\\\\slash" "\\`x\\`")");
    for (const char* bad : {"a\nExecStart=/bin/sh", "tab\there", "\x7f"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(NotificationUnits::UnitCommandLine({"/g", bad}));
        EXPECT_FALSE(NotificationUnits::DesktopCommandLine({"/g", bad}));
    }
    // A data folder with a new line in its name gets no units at all: one error, nothing written.
    TempDir dir;
    FakeManager m;
    NotificationUnits units({"/g", {"--data", "/x\n[Service]"}}, dir.Path(), m.Runner());
    const auto r = units.Reconcile({{1, DateTime::FromUtcTicks(0).AddDays(30000)}}, DateTime::FromUtcTicks(0));
    EXPECT_EQ(r.errors.size(), 1u);
    EXPECT_TRUE(m.calls.empty());
    EXPECT_FALSE(fs::exists(units.UnitFolder()));
}

class UnitsReconcile : public ::testing::Test {
protected:
    fs::path Timer(int id) const { return units.UnitFolder() / ("lastline-reminder-" + std::to_string(id) + ".timer"); }
    fs::path Service(int id) const {
        return units.UnitFolder() / ("lastline-reminder-" + std::to_string(id) + ".service");
    }
    fs::path Link(int id) const {
        return units.UnitFolder() / "timers.target.wants" / ("lastline-reminder-" + std::to_string(id) + ".timer");
    }
    bool Installed(int id) const {
        std::error_code ec;
        return fs::exists(Timer(id)) && fs::exists(Service(id)) && fs::read_symlink(Link(id), ec) == Timer(id);
    }
    bool NoneOf(int id) const {
        return !fs::exists(Timer(id)) && !fs::exists(Service(id)) && !fs::is_symlink(Link(id));
    }

    ScopedTimeZone tz{"Europe/Berlin"};
    const DateTime now = DateTime::FromLocal(2026, 12, 22, 10);
    TempDir dir;
    FakeManager m;
    NotificationUnits units{kGame, dir.Path(), m.Runner()};
};

TEST_F(UnitsReconcile, WritesCancelsAndRepairs) {
    const std::string probe = "systemctl --user show --property=Version";
    // A past one gets no unit; the others are written, the manager reloaded, the timers started.
    auto r = units.Reconcile({{0, now.AddSeconds(-5)}, {1, now.AddSeconds(60)}, {2, now.AddDays(1)}}, now);
    EXPECT_EQ(r.mode, NotificationUnits::Mode::Timers);
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(m.Take(), (std::vector<std::string>{probe, "systemctl --user daemon-reload",
                                                  "systemctl --user start lastline-reminder-1.timer "
                                                  "lastline-reminder-2.timer"}));
    EXPECT_TRUE(NoneOf(0));
    EXPECT_TRUE(Installed(1) && Installed(2));
    EXPECT_EQ(Read(Timer(1)), units.TimerText({1, now.AddSeconds(60)}));

    // Unchanged: no reload, the timers only started again (a no-op for running ones).
    units.Reconcile({{1, now.AddSeconds(60)}, {2, now.AddDays(1)}}, now);
    EXPECT_EQ(m.Take(), (std::vector<std::string>{probe,
                                                  "systemctl --user start lastline-reminder-1.timer "
                                                  "lastline-reminder-2.timer"}));

    // Cancel 1, move 2: both stopped first, 1 removed, 2 rewritten.
    units.Reconcile({{2, now.AddDays(2)}}, now);
    EXPECT_EQ(m.Take(), (std::vector<std::string>{
                            probe, "systemctl --user stop lastline-reminder-1.timer lastline-reminder-2.timer",
                            "systemctl --user daemon-reload", "systemctl --user start lastline-reminder-2.timer"}));
    EXPECT_TRUE(NoneOf(1));
    EXPECT_EQ(Read(Timer(2)), units.TimerText({2, now.AddDays(2)}));

    // Repair: a unit that lost its service file gets it back; one the schedule does not know
    // goes; files that are not ours stay.
    fs::remove(Service(2));
    std::ofstream(Timer(7)) << "stray";
    fs::create_symlink(Timer(7), Link(7));
    std::ofstream(units.UnitFolder() / "other.timer") << "someone else's";
    units.Reconcile({{2, now.AddDays(2)}}, now);
    EXPECT_EQ(m.Take(), (std::vector<std::string>{
                            probe, "systemctl --user stop lastline-reminder-7.timer lastline-reminder-2.timer",
                            "systemctl --user daemon-reload", "systemctl --user start lastline-reminder-2.timer"}));
    EXPECT_TRUE(Installed(2));
    EXPECT_TRUE(NoneOf(7));
    EXPECT_TRUE(fs::exists(units.UnitFolder() / "other.timer"));

    // Forget takes every one of ours and nothing else.
    r = units.Forget();
    EXPECT_TRUE(r.errors.empty());
    EXPECT_TRUE(NoneOf(2));
    EXPECT_EQ(m.Take(), (std::vector<std::string>{probe, "systemctl --user stop lastline-reminder-2.timer",
                                                  "systemctl --user daemon-reload"}));
    EXPECT_TRUE(fs::exists(units.UnitFolder() / "other.timer"));
}

TEST(UnitsExecutable, APathSystemdCannotRunGetsTheAutostartEntryAndOneLine) {
    ScopedTimeZone tz{"Europe/Berlin"};
    const DateTime now = DateTime::FromLocal(2026, 12, 22, 10);
    for (const char* path :
         {"/opt/last\"line/lastline", "/home/o'neil/lastline", "/opt/back\\slash/lastline", "/opt/$HOME/lastline"}) {
        SCOPED_TRACE(path);
        TempDir dir;
        FakeManager m;
        // Units an earlier version wrote for this path: stopped and removed.
        NotificationUnits plain({"/usr/games/lastline", {}}, dir.Path(), m.Runner());
        plain.Reconcile({{1, now.AddSeconds(60)}}, now);
        m.Take();
        NotificationUnits units({path, {"--data", "/d"}}, dir.Path(), m.Runner());
        const auto r = units.Reconcile({{1, now.AddSeconds(60)}, {2, now.AddDays(1)}}, now);
        EXPECT_EQ(r.mode, NotificationUnits::Mode::Autostart);
        EXPECT_TRUE(r.errors.empty());
        EXPECT_EQ(r.notice, "reminders: the game's path " + std::string(path) +
                                " holds a quote, backslash or dollar sign, which a systemd unit cannot run; reminders "
                                "that fall due while the game is closed are shown at the next login");
        EXPECT_EQ(Read(units.AutostartFile()), units.AutostartText());
        std::set<std::string> left;
        for (const auto& e : fs::recursive_directory_iterator(units.UnitFolder()))
            if (!e.is_directory()) left.insert(e.path().filename().string());
        EXPECT_TRUE(left.empty());
        const auto calls = m.Take();
        EXPECT_EQ(calls.front(), "systemctl --user show --property=Version");
        EXPECT_EQ(calls.back(), "systemctl --user daemon-reload");
        // Nothing of the path's own reaches the manager again once the old units are gone.
        units.Reconcile({{1, now.AddSeconds(60)}}, now);
        EXPECT_TRUE(m.Take().empty());
    }
}

TEST_F(UnitsReconcile, WithoutServiceManagerOneAutostartEntryInstead) {
    units.Reconcile({{1, now.AddSeconds(60)}}, now);
    ASSERT_TRUE(Installed(1));
    m.Take();
    m.answers = false;
    auto r = units.Reconcile({{1, now.AddSeconds(60)}, {2, now.AddDays(1)}}, now);
    EXPECT_EQ(r.mode, NotificationUnits::Mode::Autostart);
    EXPECT_EQ(r.notice,
              "reminders: no user service manager (Failed to connect to bus: No medium found); reminders that fall due "
              "while the game is closed are shown at the next login");
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(m.Take().size(), 1u);  // only the probe
    EXPECT_TRUE(NoneOf(1));          // a manager that comes back must not fire them on top
    EXPECT_EQ(Read(units.AutostartFile()), units.AutostartText());

    // Nothing pending: the entry goes too.
    units.Reconcile({}, now);
    EXPECT_FALSE(fs::exists(units.AutostartFile()));

    // The manager is back: units again, no entry.
    units.Reconcile({{2, now.AddDays(1)}}, now);
    m.answers = true;
    r = units.Reconcile({{2, now.AddDays(1)}}, now);
    EXPECT_EQ(r.mode, NotificationUnits::Mode::Timers);
    EXPECT_TRUE(Installed(2));
    EXPECT_FALSE(fs::exists(units.AutostartFile()));
    EXPECT_TRUE(units.Forget().errors.empty());
}

TEST_F(UnitsReconcile, UnwritableConfigFolderIsReportedNotFatal) {
    // A file where the folder should be.
    std::ofstream(dir / "systemd") << "in the way";
    auto r = units.Reconcile({{1, now.AddSeconds(60)}}, now);
    EXPECT_FALSE(r.errors.empty());
    EXPECT_NE(r.mode, NotificationUnits::Mode::Timers);
    EXPECT_EQ(Read(dir / "systemd"), "in the way");

    // A read-only file system: new units cannot be written, old ones cannot be removed; both are
    // reported and the run goes on.
    ScratchMount ro;
    if (!ro.Ok()) GTEST_SKIP() << ro.Why();
    NotificationUnits locked(kGame, ro.Path(), m.Runner());
    ASSERT_EQ(locked.Reconcile({{1, now.AddSeconds(60)}}, now).mode, NotificationUnits::Mode::Timers);
    ASSERT_TRUE(ro.SetReadOnly(true));
    r = locked.Reconcile({{2, now.AddSeconds(60)}}, now);
    EXPECT_FALSE(r.errors.empty());
    EXPECT_NE(r.mode, NotificationUnits::Mode::Timers);
    EXPECT_TRUE(fs::exists(ro / "systemd/user/lastline-reminder-1.timer"));
    EXPECT_FALSE(fs::exists(ro / "systemd/user/lastline-reminder-2.timer"));
    EXPECT_FALSE(locked.Forget().errors.empty());
    ASSERT_TRUE(ro.SetReadOnly(false));
}

// The service manager faked by a program on PATH that records its arguments, run for real by
// fork/exec.
TEST_F(UnitsReconcile, RunsSystemctlFromPathByForkExec) {
    TempDir bin;
    const fs::path log = bin / "calls";
    {
        std::ofstream script(bin / "systemctl");
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\" >> '" << log.string() << "'; done\necho >> '"
               << log.string() << "'\n";
    }
    fs::permissions(bin / "systemctl", fs::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.Path().string() + ":" + oldPath).c_str(), 1);
    NotificationUnits real(kGame, dir.Path());
    const auto r = real.Reconcile({{4, now.AddDays(1)}}, now);
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(r.mode, NotificationUnits::Mode::Timers);
    EXPECT_EQ(
        Read(log),
        "[--user][show][--property=Version]\n[--user][daemon-reload]\n[--user][start][lastline-reminder-4.timer]\n");

    std::string error;
    EXPECT_EQ(RunProgram({"sh", "-c", "echo 'Unit x not found.' >&2; exit 5"}, &error), 5);
    EXPECT_EQ(error, "Unit x not found.");
    EXPECT_EQ(RunProgram({"sh", "-c", "echo refused >&2; exit 1"}, &error), 1);
    EXPECT_EQ(error, "refused");
    EXPECT_EQ(RunProgram({"sleep", "5"}, &error, 0.2), -1);
    EXPECT_EQ(error, "sleep did not finish in time");
    EXPECT_EQ(RunProgram({"lastline-no-such-program"}, &error), -1);
}

// Against the machine's own user service manager, where there is one: the timer is loaded and
// waiting, and Forget takes it away. Units carry a prefix of the test's own, so a player's
// reminders on the same machine are never touched.
TEST(UnitsRealManager, TimerIsLoadedAndForgotten) {
    std::string why;
    if (RunProgram({"systemctl", "--user", "show", "--property=Version"}, &why) != 0)
        GTEST_SKIP() << "no user service manager here (" << why << ")";
    const std::string prefix = "lastline-test-" + std::to_string(::getpid()) + "-";
    NotificationUnits units({"/bin/true", {}}, {}, nullptr, prefix);
    const DateTime now = DateTime::FromUtcTicks(0).AddSeconds(static_cast<double>(std::time(nullptr)));
    const auto r = units.Reconcile({{1, now.AddSeconds(3600)}}, now);
    EXPECT_EQ(r.mode, NotificationUnits::Mode::Timers);
    EXPECT_TRUE(r.errors.empty()) << r.errors.front();
    EXPECT_EQ(RunProgram({"systemctl", "--user", "is-active", "--quiet", prefix + "1.timer"}, &why), 0);
    EXPECT_TRUE(units.Forget().errors.empty());
    EXPECT_NE(RunProgram({"systemctl", "--user", "is-active", "--quiet", prefix + "1.timer"}, &why), 0);
    EXPECT_FALSE(fs::exists(units.UnitFolder() / (prefix + "1.timer")));
}

TEST(NotificationUnitFolder, ConfigHomeTakesOnlyAbsolutePaths) {
    struct Case {
        const char* xdg;
        const char* home;
        fs::path expected;
    } cases[] = {
        {"/x/config", "/h", "/x/config"},
        {"rel", "/h", "/h/.config"},
        {"", "/h", "/h/.config"},
        {"", "h", ""},
        {"rel", "./h", ""},
        {"", "", ""},
    };
    const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
    const char* savedHome = std::getenv("HOME");
    const std::string xdgBefore = savedXdg ? savedXdg : "", homeBefore = savedHome ? savedHome : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xdg) + " / " + c.home);
        ::setenv("XDG_CONFIG_HOME", c.xdg, 1);
        ::setenv("HOME", c.home, 1);
        EXPECT_EQ(NotificationUnits::ConfigHome(), c.expected);
    }
    auto put = [](const char* name, const char* saved, const std::string& value) {
        if (saved)
            ::setenv(name, value.c_str(), 1);
        else
            ::unsetenv(name);
    };
    put("XDG_CONFIG_HOME", savedXdg, xdgBefore);
    put("HOME", savedHome, homeBefore);
}
