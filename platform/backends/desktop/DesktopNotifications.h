#pragma once
// Local notifications on a desktop. The pending ones live in <data folder>/notifications.json,
// the one truth about them, rewritten atomically at the end of each frame that changed them
// (and when the backend goes), so they survive the game's exit, and a kill leaves the file of
// the last frame whole; one write per frame keeps the start-up plan, dozens of changes in one
// frame, to a single fsync.
//
// With NotificationUnits given, every write (and the first read, which repairs what a crash
// or a hand left behind) is followed by a reconcile of the systemd user units, on a worker
// thread so the frame never waits for the service manager. The timers then show the reminders,
// also while the game runs, so the game only drops the ones whose time has come. Without a
// user service manager (or without units) the game shows them itself while it runs, OnPoll
// looking at most once per second of real time for those whose time (on the engine's
// WallClock) has come; the autostart entry shows the ones that fell due while it was closed at
// the next login. Ones that fell due while the game was not running are dropped when the
// schedule is first read: a reminder to play is moot once the player is playing.
//
// The file also keeps which notifications are on the screen (shown by the game or by
// `lastline --notify`), so the clearing at the next launch can close them, and whether the
// player turned reminders off (then nothing is shown and no units are written).
//
//   engine.SetService<LocalNotifications>(std::make_unique<DesktopNotifications>(engine));
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backends/desktop/NotificationUnits.h"
#include "platform/core/DateTime.h"
#include "platform/services/LocalNotifications.h"

namespace platform {

// A notification on the screen, as the desktop's notification server knows it. The id is the
// server's; it means this notification only on the same bus (`bus`, its guid) and the same
// server (`owner`, its unique name), so one of an earlier session is never closed by id.
struct ShownNotification {
    uint32_t id = 0;
    std::string bus;
    std::string owner;
    bool operator==(const ShownNotification&) const = default;
};

// Puts notifications on the screen. Show and CloseShown never block the frame for long and
// never throw; a presenter that cannot reach the desktop drops what it is given.
class NotificationPresenter {
public:
    virtual ~NotificationPresenter() = default;
    virtual void Show(int id, const std::string& title, const std::string& message,
                      const NotificationOptions& options) = 0;
    // Closes the notifications this presenter has shown.
    virtual void CloseShown() = 0;
    // Closes notifications shown by other runs, where they are still on the same server.
    virtual void CloseRecorded(const std::vector<ShownNotification>&) {}
    // The notifications shown since the last call, for the record in the schedule file.
    virtual std::vector<ShownNotification> TakeShown() { return {}; }
    // The first failure to reach the desktop since the last call, or "" (to be logged once).
    virtual std::string TakeError() = 0;
    // Waits until everything handed over so far has been dealt with (tests, shutdown).
    virtual void Flush() {}
};

// The desktop's notification service over libnotify. Every libnotify call runs on one worker
// thread of its own, so a slow or missing session bus never stalls a frame. If notify_init or
// the bus fails, it reports that once (TakeError) and drops everything after it quietly.
// What it shows carries `icon` (a file path or an icon name) unless the options name a big icon.
std::unique_ptr<NotificationPresenter> MakeLibnotifyPresenter(const std::string& appName, const std::string& icon = "");

class DesktopNotifications : public LocalNotifications {
public:
    struct Pending {
        int id = 0;
        DateTime due;
        std::string title;
        std::string message;
        NotificationOptions options;
    };
    // The schedule file's content.
    struct Schedule {
        std::vector<Pending> pending;  // soonest first
        std::vector<ShownNotification> shown;
        bool enabled = true;  // false: the player turned reminders off
    };

    // `folder` empty: UserDataFolder(). When no folder can be had, the schedule is kept in
    // memory for this run only (logged once). `presenter` null: libnotify under `appName`.
    // `units` null: no units, reminders show only while the game runs.
    explicit DesktopNotifications(Engine& engine, std::filesystem::path folder = {},
                                  std::unique_ptr<NotificationPresenter> presenter = nullptr,
                                  std::string appName = "Last Line",
                                  std::unique_ptr<NotificationUnits> units = nullptr);
    ~DesktopNotifications() override;

    int SendNotification(int id, int64_t delaySeconds, const std::string& title, const std::string& message,
                         const NotificationOptions& options) override;
    void CancelNotification(int id) override;
    void ClearShowedNotifications() override;
    void OnPoll() override;
    void OnEndOfFrame() override;

    // The pending notifications, soonest first.
    const std::vector<Pending>& PendingNotifications();
    // The schedule file; empty when kept in memory only.
    const std::filesystem::path& SchedulePath() const { return path_; }

    // Waits until the units match the last write (tests).
    void FlushUnits();

    // The file's text for a schedule, and back. FromJson returns false (reason in `error`)
    // when the text is not a schedule; entries that are unreadable on their own are skipped
    // and counted in `skipped`.
    static std::string ToJson(const Schedule& schedule);
    static bool FromJson(const std::string& text, Schedule& out, int* skipped, std::string* error);
    static bool FromJson(const std::string& text, std::vector<Pending>& out, int* skipped, std::string* error);
    // The schedule file at `path`: an empty schedule when it does not exist, nullopt (reason in
    // `error`) when it cannot be read or is not a schedule.
    static std::optional<Schedule> ReadSchedule(const std::filesystem::path& path, int* skipped, std::string* error);
    static constexpr const char* FileName = "notifications.json";

private:
    class Syncer;
    void EnsureLoaded();
    void Save() { dirty_ = true; }
    void Write();
    void DeliverDue();
    void SyncUnits();
    void TakeUnitResults();

    Engine& engine_;
    std::filesystem::path path_;
    std::unique_ptr<NotificationPresenter> presenter_;
    std::unique_ptr<Syncer> syncer_;
    Schedule schedule_;
    std::vector<Pending>& pending_ = schedule_.pending;
    std::vector<ShownNotification> closedRecords_;  // closed by this run's clearing
    bool timers_ = false;                           // the user's service manager shows the reminders
    bool noticeLogged_ = false;
    bool loaded_ = false;
    bool dirty_ = false;     // changed since the file was last written
    double lastCheck_ = -1;  // seconds of real time; -1 before the first check
};

}  // namespace platform
