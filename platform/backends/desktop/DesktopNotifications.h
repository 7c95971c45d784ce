#pragma once
// Local notifications on a desktop. The pending ones live in <data folder>/notifications.json,
// rewritten atomically at the end of each frame that changed them (and when the backend goes),
// so they survive the game's exit, and a kill leaves the file of the last frame whole; one
// write per frame keeps the start-up plan, dozens of changes in one frame, to a single fsync. A
// desktop has no system service that fires them while the game is closed, so they are shown
// only while the game runs: OnPoll looks at most once per second of real time for those whose
// time (on the engine's WallClock) has come and hands each to the presenter, by default the
// desktop's notification service through libnotify. Ones that fell due while the game was not
// running are dropped when the schedule is first read: a reminder to play is moot once the
// player is playing.
//
//   engine.SetService<LocalNotifications>(std::make_unique<DesktopNotifications>(engine));
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/DateTime.h"
#include "platform/services/LocalNotifications.h"

namespace platform {

// Puts notifications on the screen. Show and CloseShown never block the frame for long and
// never throw; a presenter that cannot reach the desktop drops what it is given.
class NotificationPresenter {
public:
    virtual ~NotificationPresenter() = default;
    virtual void Show(int id, const std::string& title, const std::string& message,
                      const NotificationOptions& options) = 0;
    // Closes the notifications this presenter has shown.
    virtual void CloseShown() = 0;
    // The first failure to reach the desktop since the last call, or "" (to be logged once).
    virtual std::string TakeError() = 0;
    // Waits until everything handed over so far has been dealt with (tests, shutdown).
    virtual void Flush() {}
};

// The desktop's notification service over libnotify. Every libnotify call runs on one worker
// thread of its own, so a slow or missing session bus never stalls a frame. If notify_init or
// the bus fails, it reports that once (TakeError) and drops everything after it quietly.
std::unique_ptr<NotificationPresenter> MakeLibnotifyPresenter(const std::string& appName);

class DesktopNotifications : public LocalNotifications {
public:
    struct Pending {
        int id = 0;
        DateTime due;
        std::string title;
        std::string message;
        NotificationOptions options;
    };

    // `folder` empty: UserDataFolder(). When no folder can be had, the schedule is kept in
    // memory for this run only (logged once). `presenter` null: libnotify under `appName`.
    explicit DesktopNotifications(Engine& engine, std::filesystem::path folder = {},
                                  std::unique_ptr<NotificationPresenter> presenter = nullptr,
                                  std::string appName = "Last Line");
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

    // The file's text for a schedule, and back. FromJson returns false (reason in `error`)
    // when the text is not a schedule; entries that are unreadable on their own are skipped
    // and counted in `skipped`.
    static std::string ToJson(const std::vector<Pending>& pending);
    static bool FromJson(const std::string& text, std::vector<Pending>& out, int* skipped, std::string* error);

private:
    void EnsureLoaded();
    void Save() { dirty_ = true; }
    void Write();
    void DeliverDue();

    Engine& engine_;
    std::filesystem::path path_;
    std::unique_ptr<NotificationPresenter> presenter_;
    std::vector<Pending> pending_;
    bool loaded_ = false;
    bool dirty_ = false;     // changed since the file was last written
    double lastCheck_ = -1;  // seconds of real time; -1 before the first check
};

}  // namespace platform
