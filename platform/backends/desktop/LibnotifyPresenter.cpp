// The desktop's notification service through libnotify. libnotify talks to the session bus
// synchronously, so every call is made on one worker thread; the frame only queues work.
#include <libnotify/notify.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/backends/desktop/DesktopNotifications.h"
#include "platform/backends/desktop/LibnotifyCommon.h"

namespace platform {
namespace {

// Hands each show and close to one worker thread as a queued job, so the caller's thread makes no
// libnotify or bus call. Results come back through error_ and shownRecord_, which the caller
// collects with TakeError and TakeShown. Jobs run one at a time in the order posted, so a
// CloseShown posted after a Show also closes that notification.
class LibnotifyPresenter : public NotificationPresenter {
public:
    LibnotifyPresenter(std::string appName, std::string icon) : appName_(std::move(appName)), icon_(std::move(icon)) {}

    ~LibnotifyPresenter() override {
        {
            // Set under the lock so the worker cannot test the flag, miss the change and then
            // sleep through the notify.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        // Work already queued still runs, so a reminder handed over just before exit is shown.
        if (worker_.joinable()) worker_.join();
    }

    void Show(int id, const std::string& title, const std::string& message,
              const NotificationOptions& options) override {
        // Captures copies, since the job may run after the caller's strings are gone.
        Post([this, id, title, message, options] { ShowNow(id, title, message, options); });
    }

    void CloseShown() override {
        Post([this] { CloseShownNow(); });
    }

    void CloseRecorded(const std::vector<ShownNotification>& shown) override {
        Post([this, shown] {
            // These come from a record and not from shown_, so libnotify may not have been started
            // yet in this process.
            if (!Ready()) return;
            for (const auto& n : shown) libnotify::CloseIfSameServer(n);
        });
    }

    std::vector<ShownNotification> TakeShown() override {
        std::lock_guard lock(mutex_);
        return std::exchange(shownRecord_, {});
    }

    void Flush() override {
        std::unique_lock lock(mutex_);
        // An empty queue is not enough: the last job may have been popped and still be running. A
        // job must not call this, as it would wait for itself.
        idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
    }

    std::string TakeError() override {
        std::lock_guard lock(mutex_);
        return std::exchange(error_, {});
    }

private:
    void Post(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
            // The thread starts with the first job; the check is under the lock, so two callers
            // cannot both start one.
            if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
        }
        wake_.notify_one();
    }

    void Run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                // An empty queue here means stopping_ is set, so the worker leaves only after the
                // queue has been drained.
                if (jobs_.empty()) break;
                job = std::move(jobs_.front());
                jobs_.pop_front();
                busy_ = true;
            }
            // Runs unlocked, because jobs take mutex_ themselves and it is not recursive.
            job();
            {
                std::lock_guard lock(mutex_);
                busy_ = false;
            }
            idle_.notify_all();
        }
        // What is on the screen stays there after the game quits; the next launch closes it.
        for (NotifyNotification* n : shown_) g_object_unref(n);
        shown_.clear();
        if (initialised_) notify_uninit();
    }

    // Worker thread only from here on. ---------------------------------------------------
    void Fail(const std::string& why) {
        // Nothing resets this: after one failure Ready turns away every later job that asks it,
        // without another bus call.
        failed_ = true;
        std::lock_guard lock(mutex_);
        error_ = why;
    }

    bool Ready() {
        if (failed_) return false;
        if (!initialised_) {
            if (!notify_init(appName_.c_str())) {
                Fail("notify_init failed");
                return false;
            }
            initialised_ = true;
        }
        return true;
    }

    void ShowNow(int id, const std::string& title, const std::string& message, const NotificationOptions& options) {
        if (!Ready()) return;
        NotifyNotification* n =
            libnotify::Build(appName_, id, title, message, options, options.bigIcon.empty() ? icon_ : options.bigIcon);
        GError* error = nullptr;
        if (!notify_notification_show(n, &error)) {
            Fail(libnotify::TakeMessage(error, "the notification could not be shown"));
            g_object_unref(n);
            return;
        }
        // Without an identity the notification is still kept in shown_, so this run can close it
        // but leaves no record of it.
        if (auto who = libnotify::Identify(n)) {
            std::lock_guard lock(mutex_);
            shownRecord_.push_back(*who);
        }
        shown_.push_back(n);
    }

    void CloseShownNow() {
        for (NotifyNotification* n : shown_) {
            // After a failure the references are still dropped, but no more bus calls are made.
            if (!failed_) notify_notification_close(n, nullptr);
            g_object_unref(n);
        }
        shown_.clear();
    }

    const std::string appName_;
    const std::string icon_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;  // guarded by mutex_
    std::condition_variable idle_;
    bool stopping_ = false;                       // guarded by mutex_
    bool busy_ = false;                           // guarded by mutex_: a job is running
    std::string error_;                           // guarded by mutex_
    std::vector<ShownNotification> shownRecord_;  // guarded by mutex_: not yet taken
    std::thread worker_;
    bool initialised_ = false;                // worker only
    bool failed_ = false;                     // worker only
    // Holds one reference to each notification, given up in CloseShownNow or at the end of Run.
    std::vector<NotifyNotification*> shown_;  // worker only
};

}  // namespace

std::unique_ptr<NotificationPresenter> MakeLibnotifyPresenter(const std::string& appName, const std::string& icon) {
    return std::make_unique<LibnotifyPresenter>(appName, icon);
}

}  // namespace platform
