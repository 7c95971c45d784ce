// The reminder commands a closed game runs, against a notification server of the tests' own on
// a private session bus (dbus-run-session). Tests named InsideBus run only when an outer test
// starts this executable again inside such a bus.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/backends/desktop/DesktopNotifications.h"
#include "platform/backends/desktop/NotifyCommand.h"
#include "platform/core/Files.h"
#include "tests/support/TempDir.h"

// POSIX leaves it to the program to declare this; Spawn walks it to copy the inherited
// environment.
extern char** environ;

using namespace platform;
namespace fs = std::filesystem;

namespace {

struct Ran {
    // Stays -1 when the program could not be started, and is -1 as well when a signal ended it, so
    // neither can pass for exit status 0.
    int status = -1;
    std::vector<std::string> errLines;  // stderr, without the bus daemon's own notices
};

// Runs argv with `env` added to this process's environment; stderr is kept.
Ran Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& errFile) {
    // The overrides go in first and an inherited variable of the same name is dropped, so the
    // child sees one value per name. The match includes the equals sign: an override PATH=/x
    // replaces PATH but leaves a variable called PATHS alone.
    std::vector<std::string> envs = env;
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        const std::string name = kv.substr(0, kv.find('='));
        bool replaced = false;
        for (const auto& ours : env) replaced |= ours.rfind(name + "=", 0) == 0;
        if (!replaced) envs.push_back(kv);
    }
    // These arrays only point into the strings of argv and envs, so neither vector may change
    // before the spawn call has returned. Both end in a null pointer, which is how the call finds
    // their length.
    std::vector<char*> a, en;
    for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    for (const auto& s : envs) en.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    en.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Descriptor 2 is the child's stderr. Truncating matters because tests run several commands
    // with the same file, and each must see only its own lines.
    posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    Ran r;
    // The p variant looks a bare name such as dbus-run-session up on PATH; a name with a slash,
    // like the one from SelfPath, is used as it stands.
    if (posix_spawnp(&pid, a[0], &fa, nullptr, a.data(), en.data()) == 0) {
        int st = 0;
        // Blocks until the child ends, with no time limit here, so the file read below is complete
        // as far as the child itself wrote it.
        waitpid(pid, &st, 0);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    posix_spawn_file_actions_destroy(&fa);
    std::ifstream in(errFile);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("dbus-daemon[", 0) != 0) r.errLines.push_back(line);
    return r;
}

// Expects one JSON document per line, in the order the calls arrived. A missing file gives an
// empty list, which the callers' size checks then report; a malformed line throws.
std::vector<nlohmann::json> Record(const fs::path& file) {
    std::vector<nlohmann::json> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

DesktopNotifications::Pending Reminder(int id, DateTime due, const std::string& message) {
    return {id, due, "Last Line", message, {}};
}

// ASSERT_TRUE needs a function that returns void, and on failure it leaves only this helper: the
// calling test carries on.
void WriteSchedule(const fs::path& data, std::vector<DesktopNotifications::Pending> pending) {
    DesktopNotifications::Schedule s;
    s.pending = std::move(pending);
    ASSERT_TRUE(WriteFileAtomically(data / DesktopNotifications::FileName, DesktopNotifications::ToJson(s)));
}

// An unreadable schedule is recorded as a failure, yet an empty one is returned so that the caller
// can go on to its own checks without touching an empty optional.
DesktopNotifications::Schedule ReadBack(const fs::path& data) {
    std::string error;
    auto s = DesktopNotifications::ReadSchedule(data / DesktopNotifications::FileName, nullptr, &error);
    EXPECT_TRUE(s) << error;
    return s.value_or(DesktopNotifications::Schedule{});
}

// Gives the path of the running test executable on Linux, or an empty string if the link cannot be
// read.
std::string SelfPath() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).string();
}

// A private session bus that starts no installed service on demand, so that a desktop's own
// notification daemon never answers in place of (or beside) the test's.
std::string BusConfig(const fs::path& dir) {
    const fs::path file = dir / "bus.conf";
    std::ofstream(file) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
                           "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    return "--config-file=" + file.string();
}

bool HaveBus() { return std::system("command -v dbus-run-session > /dev/null 2>&1") == 0; }

// A fixed instant instead of the clock, so the schedules and units built from it are the same in
// every run.
const DateTime kNow = DateTime::FromUtcTicks(1'800'000'000LL * DateTime::TicksPerSecond);

// Every test gets its own temporary folder, with the schedule under data and the units under
// config. A skip in SetUp also skips the test body, so a machine without dbus-run-session reports
// these tests as skipped, not failed.
class NotifyCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveBus()) GTEST_SKIP() << "dbus-run-session is not installed (package dbus-daemon)";
        fs::create_directories(data());
        fs::create_directories(config());
    }
    fs::path data() const { return dir / "data"; }
    fs::path config() const { return dir / "config"; }
    // Nests three programs: dbus-run-session starts the server, which in turn gets cmd to run.
    // Each "--" ends the options of the program before it, so --invoke has to go in ahead of the
    // second one; after it, it would become part of cmd.
    std::vector<std::string> UnderServer(const std::vector<std::string>& cmd, const std::string& invoke = "") const {
        std::vector<std::string> argv = {
            "dbus-run-session", BusConfig(dir.Path()),    "--", LASTLINE_FAKE_NOTIFICATION_SERVER,
            "--record",         (dir / "record").string()};
        if (!invoke.empty()) argv.insert(argv.end(), {"--invoke", invoke});
        argv.push_back("--");
        argv.insert(argv.end(), cmd.begin(), cmd.end());
        return argv;
    }
    // Points the child at the test's own config folder, where the units are written and looked
    // for, in place of the user's.
    std::vector<std::string> Env() const { return {"XDG_CONFIG_HOME=" + config().string()}; }
    TempDir dir;
};

}  // namespace

TEST_F(NotifyCommandTest, ShowsTheReminderWithItsActionAndTakesItOffTheSchedule) {
    WriteSchedule(data(), {Reminder(3, kNow, "\u2B50 come back \u2B50"), Reminder(4, kNow.AddDays(1), "later")});
    // The runner answers 0 to every command line, so the unit files are written as if a service
    // manager were there, without running systemctl from this process.
    NotificationUnits units({LASTLINE_GAME, {"--data", data().string()}}, config(),
                            [](const std::vector<std::string>&, std::string*) { return 0; });
    // Reminder 3 is planned one second after kNow because a time already past would get no unit,
    // and the test needs files that the command can remove.
    units.Reconcile({{3, kNow.AddSeconds(1)}, {4, kNow.AddDays(1)}}, kNow);
    ASSERT_TRUE(fs::exists(units.UnitFolder() / "lastline-reminder-3.timer"));

    const Ran r =
        Spawn(UnderServer({LASTLINE_GAME, "--notify", "3", "--data", data().string()}), Env(), dir / "stderr");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.errLines.empty()) << ::testing::PrintToString(r.errLines);

    const auto rec = Record(dir / "record");
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0]["call"], "Notify");
    EXPECT_EQ(rec[0]["summary"], "Last Line");
    EXPECT_EQ(rec[0]["body"], "\u2B50 come back \u2B50");
    EXPECT_EQ(rec[0]["app"], "Last Line");
    EXPECT_EQ(rec[0]["actions"], nlohmann::json::array({"default", "Play"}));
    EXPECT_EQ(rec[0]["desktop-entry"], "lastline");
    // Both forms are accepted: the icon's theme name, or a path to an image file, which then has
    // to exist.
    const std::string icon = rec[0]["icon"];
    EXPECT_TRUE(icon == "lastline" || (icon.ends_with("/UI/icon.png") && fs::exists(icon))) << icon;

    const auto after = ReadBack(data());
    ASSERT_EQ(after.pending.size(), 1u);
    EXPECT_EQ(after.pending[0].id, 4);
    ASSERT_EQ(after.shown.size(), 1u);  // for the next launch to close
    // The id kept under shown is the notification's id from the server's record, not the
    // reminder's id 3.
    EXPECT_EQ(after.shown[0].id, rec[0]["id"].get<uint32_t>());
    EXPECT_FALSE(fs::exists(units.UnitFolder() / "lastline-reminder-3.timer"));
    EXPECT_FALSE(fs::exists(units.UnitFolder() / "lastline-reminder-3.service"));
    EXPECT_TRUE(fs::exists(units.UnitFolder() / "lastline-reminder-4.timer"));
}

// No server on the bus, or no bus at all: one line, status 0, and the reminder is still taken
// off the schedule (its moment has passed).
TEST_F(NotifyCommandTest, WithoutServerOneErrorLineAndExitZero) {
    struct Case {
        const char* name;
        bool privateBus;
    };
    for (const Case c : {Case{"bus without a server", true}, Case{"no bus", false}}) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, since the run before has already taken reminder 3 off.
        WriteSchedule(data(), {Reminder(3, kNow, "m"), Reminder(4, kNow.AddDays(1), "later")});
        std::vector<std::string> cmd = {LASTLINE_GAME, "--notify", "3", "--data", data().string()};
        std::vector<std::string> env = Env();
        // The first case wraps the command in a bus on which nothing offers notifications. The
        // second overrides any inherited bus address with a socket that does not exist, so the
        // connection itself fails.
        if (c.privateBus)
            cmd.insert(cmd.begin(), {"dbus-run-session", BusConfig(dir.Path()), "--"});
        else
            env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/lastline-test-bus");
        const Ran r = Spawn(cmd, env, dir / "stderr");
        EXPECT_EQ(r.status, 0);
        ASSERT_EQ(r.errLines.size(), 1u);
        // Only the start of the line is compared, as the reason after it may differ between the
        // two cases.
        EXPECT_EQ(r.errLines[0].rfind("lastline: cannot show reminder 3: ", 0), 0u) << r.errLines[0];
        const auto after = ReadBack(data());
        ASSERT_EQ(after.pending.size(), 1u);
        EXPECT_EQ(after.pending[0].id, 4);
        EXPECT_TRUE(after.shown.empty());
    }
}

TEST_F(NotifyCommandTest, UnknownIdOrUnreadableScheduleIsOneLineAndExitZero) {
    WriteSchedule(data(), {Reminder(4, kNow.AddDays(1), "later")});
    Ran r = Spawn({LASTLINE_GAME, "--notify", "9", "--data", data().string()}, Env(), dir / "stderr");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.errLines, std::vector<std::string>{"lastline: reminder 9 is not in the schedule; nothing to show"});
    std::ofstream(data() / DesktopNotifications::FileName) << "{not json";
    r = Spawn({LASTLINE_GAME, "--notify", "4", "--data", data().string()}, Env(), dir / "stderr");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.errLines.size(), 1u);
}

// The click and the login run, in this process on the private bus (started by the outer tests
// below): the action starts the game once; --notify-due shows only what fell due today.
TEST(InsideBus, ActionStartsTheGame) {
    // The variable is both the switch and the message: unset in a normal run, so the test skips,
    // and otherwise it names the outer test's temporary folder.
    const char* dir = std::getenv("LASTLINE_TEST_INSIDE_BUS");
    if (!dir) GTEST_SKIP() << "runs inside a private bus only";
    NotifyCommandSetup s;
    s.dataFolder = fs::path(dir) / "data";
    s.configHome = fs::path(dir) / "config";
    int launches = 0;
    // Counts instead of starting a game, so the test can tell one launch from none or two.
    s.launchGame = [&] { ++launches; };
    s.waitSeconds = 20;
    EXPECT_EQ(RunNotify(s, 3, std::cerr), 0);
    EXPECT_EQ(launches, 1);
}

TEST(InsideBus, NotifyDueShowsTodaysOnly) {
    const char* dir = std::getenv("LASTLINE_TEST_INSIDE_BUS");
    if (!dir) GTEST_SKIP() << "runs inside a private bus only";
    NotifyCommandSetup s;
    s.dataFolder = fs::path(dir) / "data";
    s.configHome = fs::path(dir) / "config";
    s.launchGame = [] {};
    s.waitSeconds = 1;  // nothing clicks; the wait ends by itself
    // Must match the outer test's schedule: at 21:00 on the 23rd, the reminder of 19:00 that day
    // is two hours past due.
    const DateTime now = DateTime::FromLocal(2026, 12, 23, 21);
    EXPECT_EQ(RunNotifyDue(s, now, std::cerr), 0);
}

TEST_F(NotifyCommandTest, ActionOnTheReminderStartsTheGame) {
    WriteSchedule(data(), {Reminder(3, kNow, "m")});
    // The second argument has the server invoke the action "default", standing in for a click. The
    // outer test must check the record too, because an inner test that skipped itself would also
    // exit with 0.
    const Ran inner = Spawn(UnderServer({SelfPath(), "--gtest_filter=InsideBus.ActionStartsTheGame"}, "default"),
                            {"LASTLINE_TEST_INSIDE_BUS=" + dir.Path().string()}, dir / "stderr");
    EXPECT_EQ(inner.status, 0) << "the inner test failed";
    const auto rec = Record(dir / "record");
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec[0]["call"], "Notify");
    EXPECT_EQ(rec[1]["call"], "CloseNotification");
    EXPECT_TRUE(ReadBack(data()).pending.empty());
}

TEST_F(NotifyCommandTest, AtLoginOnlyWhatFellDueTodayIsShown) {
    // With the inner test's clock at 21:00 on the 23rd, id 0 is a day old and is dropped unshown,
    // id 1 is shown, and id 2 is still ahead and stays pending.
    WriteSchedule(data(), {Reminder(0, DateTime::FromLocal(2026, 12, 22, 19), "yesterday"),
                           Reminder(1, DateTime::FromLocal(2026, 12, 23, 19), "today"),
                           Reminder(2, DateTime::FromLocal(2026, 12, 24, 19), "tomorrow")});
    const Ran inner = Spawn(UnderServer({SelfPath(), "--gtest_filter=InsideBus.NotifyDueShowsTodaysOnly"}),
                            {"LASTLINE_TEST_INSIDE_BUS=" + dir.Path().string()}, dir / "stderr");
    EXPECT_EQ(inner.status, 0) << "the inner test failed";
    const auto rec = Record(dir / "record");
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0]["body"], "today");
    const auto after = ReadBack(data());
    ASSERT_EQ(after.pending.size(), 1u);
    EXPECT_EQ(after.pending[0].id, 2);
    EXPECT_EQ(after.shown.size(), 1u);
}

// Forgetting takes every unit, the autostart entry and the pending reminders; off keeps them
// off across a forget, on lets the next start plan them again. No bus is needed for either.
TEST(ReminderCommands, ForgetAndOffLeaveNothingBehind) {
    TempDir dir;
    fs::create_directories(dir / "data");
    NotifyCommandSetup s;
    s.dataFolder = dir / "data";
    s.configHome = dir / "config";
    s.command = {"/usr/games/lastline", {}};
    s.runner = [](const std::vector<std::string>&, std::string*) { return 0; };
    // Built from the same command, config folder and runner as the setup, so both work on the same
    // files.
    NotificationUnits units(s.command, s.configHome, s.runner);
    units.Reconcile({{1, kNow.AddDays(1)}, {2, kNow.AddDays(2)}}, kNow);
    // Reconcile leaves no autostart entry when it uses timers, so one is written by hand; this way
    // a single forget has both kinds to remove.
    fs::create_directories(units.AutostartFile().parent_path());
    std::ofstream(units.AutostartFile()) << units.AutostartText();
    WriteSchedule(s.dataFolder, {Reminder(1, kNow.AddDays(1), "a"), Reminder(2, kNow.AddDays(2), "b")});

    std::ostringstream out, err;
    EXPECT_EQ(RunForgetReminders(s, out, err), 0);
    EXPECT_EQ(err.str(), "");
    std::vector<std::string> left;
    // Empty folders may remain; only what is not a directory counts as left behind.
    for (const auto& f : fs::recursive_directory_iterator(s.configHome))
        if (!f.is_directory()) left.push_back(f.path().string());
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(left.empty()) << left.front();
    EXPECT_TRUE(ReadBack(s.dataFolder).pending.empty());
    EXPECT_TRUE(ReadBack(s.dataFolder).enabled);

    EXPECT_EQ(RunSetReminders(s, false, out, err), 0);
    EXPECT_FALSE(ReadBack(s.dataFolder).enabled);
    EXPECT_EQ(RunSetReminders(s, true, out, err), 0);
    EXPECT_TRUE(ReadBack(s.dataFolder).enabled);
    EXPECT_EQ(err.str(), "");
}
