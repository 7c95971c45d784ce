#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "platform/backends/desktop/DesktopNotifications.h"
#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/core/Files.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// What the fake desktop saw; owned by the test, outliving the backend.
struct Screen {
    std::vector<std::pair<int, std::string>> shown;  // id, message
    int closes = 0;
    std::string failNext;                   // reported once by the next Show
    std::vector<ShownNotification> closed;  // closed by record (shown by other runs)
};

class FakePresenter : public NotificationPresenter {
public:
    explicit FakePresenter(Screen& s) : s_(s) {}
    void Show(int id, const std::string&, const std::string& message, const NotificationOptions&) override {
        if (!s_.failNext.empty()) error_ = std::exchange(s_.failNext, {});
        s_.shown.push_back({id, message});
    }
    void CloseShown() override { ++s_.closes; }
    void CloseRecorded(const std::vector<ShownNotification>& shown) override {
        s_.closed.insert(s_.closed.end(), shown.begin(), shown.end());
    }
    std::string TakeError() override { return std::exchange(error_, {}); }

private:
    Screen& s_;
    std::string error_;
};

class DesktopNotificationsTest : public ::testing::Test {
protected:
    DesktopNotificationsTest() {
        static int n = 0;
        dir = fs::temp_directory_path() / ("lastline-notify-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        fs::create_directories(dir);
    }
    ~DesktopNotificationsTest() override {
        backend = nullptr;
        driver.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // A fresh run of the game at wall-clock time `now`, with the schedule in `folder`.
    DesktopNotifications& Run(DateTime now, std::optional<fs::path> folder = std::nullopt,
                              std::unique_ptr<NotificationUnits> units = nullptr) {
        backend = nullptr;
        driver.reset();
        driver = std::make_unique<HeadlessDriver>();
        driver->engine().Service<WallClock>().SetNow(now);
        backend = &static_cast<DesktopNotifications&>(
            driver->engine().SetService<LocalNotifications>(std::make_unique<DesktopNotifications>(
                driver->engine(), folder.value_or(dir), std::make_unique<FakePresenter>(screen), "Last Line",
                std::move(units))));
        return *backend;
    }
    // A run whose units go to `config`, with a service manager that answers or not.
    DesktopNotifications& RunWithUnits(DateTime now, bool managerAnswers) {
        auto units = std::make_unique<NotificationUnits>(
            ReminderCommand{"/usr/games/lastline", {}}, dir / "config",
            [this, managerAnswers](const std::vector<std::string>& argv, std::string* error) {
                managerCalls.push_back(argv.size() > 2 ? argv[2] : "");
                if (!managerAnswers && error) *error = "no bus";
                return managerAnswers ? 0 : 1;
            });
        return Run(now, std::nullopt, std::move(units));
    }
    std::vector<std::string> managerCalls;  // the systemctl verb of each call
    nlohmann::json File() const {
        std::ifstream in(dir / "notifications.json");
        std::stringstream ss;
        ss << in.rdbuf();
        return nlohmann::json::parse(ss.str());
    }
    std::vector<int> FileIds() const {
        std::vector<int> ids;
        const nlohmann::json file = File();
        for (const auto& p : file["pending"]) ids.push_back(p["id"].get<int>());
        return ids;
    }
    int LogLines(LogLevel level) const {
        int n = 0;
        for (const auto& l : driver->CapturedLog()) n += l.level == level;
        return n;
    }
    bool OnlyScheduleFileInFolder() const {
        for (const auto& f : fs::directory_iterator(dir))
            if (f.path().filename() != "notifications.json" && f.path().filename() != "config") return false;
        return true;
    }

    const DateTime t0 = DateTime::FromUtcTicks(1'800'000'000LL * DateTime::TicksPerSecond);
    fs::path dir;
    Screen screen;
    std::unique_ptr<HeadlessDriver> driver;
    DesktopNotifications* backend = nullptr;
};

}  // namespace

TEST_F(DesktopNotificationsTest, ScheduleSurvivesARestartWithOneEntryPerId) {
    NotificationOptions loud;
    loud.soundName = "chime";
    loud.actions = {{"play", "Play"}};
    auto& first = Run(t0);
    first.SendNotification(1, 3600, "Last Line", "later", {});
    first.SendNotification(2, 60, "Last Line", "soon", loud);
    first.SendNotification(1, 7200, "Last Line", "replaced", {});
    first.CancelNotification(3);                           // unknown: nothing changes
    EXPECT_FALSE(fs::exists(dir / "notifications.json"));  // written once, at the end of the frame
    driver->Step();
    EXPECT_EQ(FileIds(), (std::vector<int>{2, 1}));
    EXPECT_TRUE(OnlyScheduleFileInFolder());

    auto& second = Run(t0.AddSeconds(30));
    const auto& pending = second.PendingNotifications();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].id, 2);
    EXPECT_EQ(pending[0].due, t0.AddSeconds(60));
    EXPECT_EQ(pending[0].options, loud);
    EXPECT_EQ(pending[1].message, "replaced");
    EXPECT_EQ(pending[1].due, t0.AddSeconds(7200));
    second.CancelNotification(2);
    driver->Step();
    EXPECT_EQ(FileIds(), std::vector<int>{1});
    EXPECT_EQ(LogLines(LogLevel::Error), 0);
}

// Frame by frame, on a 60 Hz virtual clock; the wall clock is moved by hand.
TEST_F(DesktopNotificationsTest, ShowsDueOnesWhileRunningCheckingOncePerSecond) {
    auto& b = Run(t0);
    auto& clock = driver->engine().Service<WallClock>();
    b.SendNotification(0, 0, "t", "now", {});
    b.SendNotification(1, 5, "t", "in five", {});
    b.SendNotification(2, -3, "t", "late", {});  // counts as 0
    driver->Step();                              // first check: the two due now, in the order they fall due
    ASSERT_EQ(screen.shown.size(), 2u);
    EXPECT_EQ(FileIds(), std::vector<int>{1});

    clock.Advance(5);
    driver->Step(57);  // still within the second since the last check
    EXPECT_EQ(screen.shown.size(), 2u);
    driver->Step(5);
    ASSERT_EQ(screen.shown.size(), 3u);
    EXPECT_EQ(screen.shown[2], (std::pair<int, std::string>{1, "in five"}));
    EXPECT_TRUE(FileIds().empty());
    driver->StepSeconds(3);
    EXPECT_EQ(screen.shown.size(), 3u);  // each once

    b.ClearShowedNotifications();
    EXPECT_EQ(screen.closes, 1);
}

TEST_F(DesktopNotificationsTest, OnesThatFellDueWhileClosedAreDropped) {
    Run(t0).SendNotification(0, 10, "t", "missed", {});
    Run(t0).SendNotification(1, 100000, "t", "ahead", {});
    auto& b = Run(t0.AddSeconds(3600));
    driver->Step();
    EXPECT_TRUE(screen.shown.empty());
    ASSERT_EQ(b.PendingNotifications().size(), 1u);
    EXPECT_EQ(b.PendingNotifications()[0].id, 1);
    EXPECT_EQ(FileIds(), std::vector<int>{1});
}

TEST_F(DesktopNotificationsTest, BadScheduleFileIsLoggedAndReplacedOnTheNextChange) {
    const std::string valid = R"({"id":4,"due":"2030-01-01T00:00:00Z","title":"t","message":"m"})";
    struct Case {
        std::string text;
        size_t loaded;
    };
    const Case cases[] = {
        {"", 0},
        {"garbage", 0},
        {"[]", 0},
        {R"({"pending":3})", 0},
        {R"({"pending":[{"id":"x"},)" + valid + "]}", 1},
        {R"({"pending":[{"id":1,"due":"soon","title":"t","message":"m"},)" + valid + "]}", 1},
        {R"({"pending":[{"id":1,"due":"2030-01-01T00:00:00Z","title":"t","message":"m","options":{"sound":1}}]})", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(WriteFileAtomically(dir / "notifications.json", c.text));
        auto& b = Run(t0);
        EXPECT_EQ(b.PendingNotifications().size(), c.loaded);
        EXPECT_EQ(LogLines(LogLevel::Error), 1);
        b.SendNotification(9, 60, "t", "m", {});
        driver->Step();
        EXPECT_EQ(FileIds(), (c.loaded ? std::vector<int>{9, 4} : std::vector<int>{9}));
    }
}

TEST_F(DesktopNotificationsTest, UnwritableScheduleKeepsTheRunGoing) {
    // The file's place is taken by a folder: every write fails, the schedule lives on in memory.
    fs::create_directory(dir / "notifications.json");
    auto& b = Run(t0);
    b.SendNotification(0, 0, "t", "m", {});
    driver->Step();
    EXPECT_EQ(screen.shown.size(), 1u);
    EXPECT_EQ(LogLines(LogLevel::Error), 2);  // the read, then the one write of the frame
    EXPECT_TRUE(fs::is_directory(dir / "notifications.json"));
    EXPECT_TRUE(OnlyScheduleFileInFolder());  // no temporary file left behind

    // No data folder at all: one line, memory only.
    std::ofstream(dir / "plain-file") << "x";
    auto& lost = Run(t0, dir / "plain-file" / "sub");
    EXPECT_TRUE(lost.SchedulePath().empty());
    lost.SendNotification(1, 0, "t", "m", {});
    driver->Step();
    EXPECT_EQ(screen.shown.size(), 2u);
    EXPECT_EQ(LogLines(LogLevel::Error), 1);
}

TEST_F(DesktopNotificationsTest, UnreachableDesktopIsLoggedOnce) {
    auto& b = Run(t0);
    screen.failNext = "no session bus";
    b.SendNotification(0, 0, "t", "m", {});
    b.SendNotification(1, 2, "t", "m", {});
    driver->Step();
    driver->engine().Service<WallClock>().Advance(2);
    driver->StepSeconds(2);
    EXPECT_EQ(driver->log().Texts(), std::vector<std::string>{"notifications: cannot reach the desktop's notification "
                                                              "service (no session bus); reminders are not shown"});
    EXPECT_TRUE(b.PendingNotifications().empty());  // delivered, as far as the schedule goes
}

// The real libnotify presenter where there is no session bus: it reports once, drops the rest
// quietly and never blocks or crashes.
TEST(LibnotifyPresenterTest, WithoutSessionBusFailsQuietlyOnce) {
    struct Env {
        const char* name;
        std::optional<std::string> old;
    };
    Env env[] = {{"DBUS_SESSION_BUS_ADDRESS", {}}, {"DISPLAY", {}}, {"WAYLAND_DISPLAY", {}}};
    for (auto& e : env)
        if (const char* v = std::getenv(e.name)) e.old = v;
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/lastline-test-bus", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    {
        auto p = MakeLibnotifyPresenter("Last Line test");
        p->Show(0, "Last Line", "\u2B50 hello \u2B50", {});
        p->Flush();
        EXPECT_FALSE(p->TakeError().empty());
        p->Show(1, "Last Line", "again", {});
        p->CloseShown();
        p->Flush();
        EXPECT_EQ(p->TakeError(), "");
    }
    for (auto& e : env) {
        if (e.old)
            setenv(e.name, e.old->c_str(), 1);
        else
            unsetenv(e.name);
    }
}

TEST(DesktopScheduleLimits, OversizedOrHostileSchedulesAreCappedNotSlow) {
    std::string entries;
    // Every id three times: the last of each stays. Past the count cap the rest is skipped.
    const int total = 5000;
    for (int i = 0; i < total; ++i)
        entries += std::string(i ? "," : "") + R"({"id":)" + std::to_string(i % 100) +
                   R"(,"due":"2030-01-01T00:00:00Z","title":"t","message":")" + std::to_string(i) + "\"}";
    std::vector<DesktopNotifications::Pending> out;
    int skipped = 0;
    std::string error;
    ASSERT_TRUE(DesktopNotifications::FromJson(R"({"pending":[)" + entries + "]}", out, &skipped, &error)) << error;
    EXPECT_EQ(out.size(), 100u);
    EXPECT_EQ(skipped, total - 4096);
    for (const auto& p : out) EXPECT_GE(std::stoi(p.message), 4096 - 100) << p.id;

    EXPECT_FALSE(
        DesktopNotifications::FromJson(std::string(100000, '[') + std::string(100000, ']'), out, &skipped, &error));
    EXPECT_NE(error.find("deeper"), std::string::npos) << error;
    EXPECT_FALSE(
        DesktopNotifications::FromJson(R"({"pending":[)" + std::string(2 << 20, ' ') + "]}", out, &skipped, &error));
}

// With the service manager's timers in force, they show the reminders (also while the game
// runs); the game only takes the due ones off its schedule, so nothing is shown twice.
TEST_F(DesktopNotificationsTest, TimersShowRemindersAndTheGameDoesNot) {
    auto& b = RunWithUnits(t0, /*managerAnswers=*/true);
    b.SendNotification(0, 3600, "t", "in an hour", {});
    b.SendNotification(1, 7200, "t", "in two", {});
    driver->Step();  // the frame's write, then the units
    b.FlushUnits();
    EXPECT_TRUE(fs::exists(dir / "config/systemd/user/lastline-reminder-0.timer"));
    EXPECT_TRUE(fs::exists(dir / "config/systemd/user/lastline-reminder-1.timer"));
    EXPECT_EQ(managerCalls, (std::vector<std::string>{"show", "daemon-reload", "start"}));

    driver->engine().Service<WallClock>().Advance(3600);
    driver->StepSeconds(1.5);
    b.FlushUnits();
    EXPECT_TRUE(screen.shown.empty());
    EXPECT_EQ(FileIds(), std::vector<int>{1});
    EXPECT_FALSE(fs::exists(dir / "config/systemd/user/lastline-reminder-0.timer"));

    // The next start repairs from the file: a unit removed by hand comes back.
    fs::remove(dir / "config/systemd/user/lastline-reminder-1.service");
    auto& again = RunWithUnits(t0.AddSeconds(3700), true);
    driver->Step();
    again.FlushUnits();
    EXPECT_TRUE(fs::exists(dir / "config/systemd/user/lastline-reminder-1.service"));
    EXPECT_EQ(LogLines(LogLevel::Error), 0);
}

// No service manager: the game shows what falls due while it runs, an autostart entry covers
// the rest, and that is said once per run.
TEST_F(DesktopNotificationsTest, WithoutServiceManagerTheGameShowsAndSaysSoOnce) {
    auto& b = RunWithUnits(t0, /*managerAnswers=*/false);
    b.SendNotification(0, 2, "t", "soon", {});
    b.SendNotification(1, 7200, "t", "later", {});
    driver->Step();
    b.FlushUnits();
    driver->engine().Service<WallClock>().Advance(2);
    driver->StepSeconds(1.5);
    b.FlushUnits();
    ASSERT_EQ(screen.shown.size(), 1u);
    EXPECT_EQ(screen.shown[0].second, "soon");
    EXPECT_TRUE(fs::exists(dir / "config/autostart/lastline-reminders.desktop"));
    int notices = 0;
    for (const auto& l : driver->CapturedLog()) notices += l.text.rfind("reminders: no user service manager", 0) == 0;
    EXPECT_EQ(notices, 1);
}

// What other runs (or `lastline --notify`) left on the screen is closed by the launch's
// clearing and forgotten; reminders turned off are neither shown nor given units.
TEST_F(DesktopNotificationsTest, ClearingClosesRecordedOnesAndOffMeansOff) {
    DesktopNotifications::Schedule s;
    s.shown = {{7, "guid", ":1.4"}, {8, "guid", ":1.4"}};
    ASSERT_TRUE(WriteFileAtomically(dir / "notifications.json", DesktopNotifications::ToJson(s)));
    auto& b = Run(t0);
    b.ClearShowedNotifications();
    driver->Step();
    EXPECT_EQ(screen.closed, s.shown);
    EXPECT_EQ(screen.closes, 1);
    EXPECT_FALSE(File().contains("shown"));
    // A reminder that `lastline --notify` shows meanwhile keeps its record through this run's
    // next write.
    auto disk = DesktopNotifications::ReadSchedule(dir / "notifications.json", nullptr, nullptr);
    ASSERT_TRUE(disk);
    disk->shown = {{9, "guid", ":1.4"}};
    ASSERT_TRUE(WriteFileAtomically(dir / "notifications.json", DesktopNotifications::ToJson(*disk)));
    b.SendNotification(5, 60, "t", "m", {});
    driver->Step();
    ASSERT_TRUE(File().contains("shown"));
    EXPECT_EQ(File()["shown"].size(), 1u);
    EXPECT_EQ(File()["shown"][0]["id"], 9);

    s = {};
    s.enabled = false;
    ASSERT_TRUE(WriteFileAtomically(dir / "notifications.json", DesktopNotifications::ToJson(s)));
    auto& off = RunWithUnits(t0, true);
    off.SendNotification(0, 0, "t", "m", {});
    off.SendNotification(1, 3600, "t", "m", {});
    driver->StepSeconds(1.5);
    off.FlushUnits();
    EXPECT_TRUE(screen.shown.empty());
    EXPECT_FALSE(fs::exists(dir / "config/systemd/user/lastline-reminder-1.timer"));
    EXPECT_EQ(File()["enabled"], false);
    EXPECT_EQ(FileIds(), std::vector<int>{1});  // the registry's view stays whole
}
