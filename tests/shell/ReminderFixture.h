#pragma once
// Launches of the game for the reminder tests: each launch is a fresh headless engine whose
// store and notification package outlive it, as the phone's do, with the wall clock and the
// time zone set by the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/core/DateTime.h"
#include "platform/services/LocalNotifications.h"
#include "platform/store/Store.h"
#include "shell/NotificationController.h"
#include "tests/support/ScopedTimeZone.h"

// A store that outlives the engine using it.
class BorrowedStore : public platform::Store {
public:
    explicit BorrowedStore(platform::Store& s) : s_(s) {}
    int GetInt(const std::string& k, int d) override { return s_.GetInt(k, d); }
    float GetFloat(const std::string& k, float d) override { return s_.GetFloat(k, d); }
    std::string GetString(const std::string& k, const std::string& d) override { return s_.GetString(k, d); }
    void SetInt(const std::string& k, int v) override {
        Wrote();
        s_.SetInt(k, v);
    }
    void SetFloat(const std::string& k, float v) override {
        Wrote();
        s_.SetFloat(k, v);
    }
    void SetString(const std::string& k, const std::string& v) override {
        Wrote();
        s_.SetString(k, v);
    }
    bool HasKey(const std::string& k) override { return s_.HasKey(k); }
    void DeleteKey(const std::string& k) override {
        Wrote();
        s_.DeleteKey(k);
    }
    void DeleteAll() override { s_.DeleteAll(); }
    void Save() override {
        if (depth > 0)
            saveAsked = true;
        else
            ++saves;
    }
    void BeginBatch() override { ++depth; }
    void EndBatch() override {
        if (--depth > 0) return;
        ++batches;
        if (std::exchange(saveAsked, false)) ++saves;
    }
    // A write outside any batch: each would be a commit of its own.
    void Wrote() {
        if (depth == 0) ++loneWrites;
    }
    int saves = 0;       // as the backend sees them: one per batch at most
    int batches = 0;     // outermost batches ended
    int loneWrites = 0;  // writes not inside a batch
    int depth = 0;
    bool saveAsked = false;

private:
    platform::Store& s_;
};

// The phone's notification package, which outlives the game: calls go to `phone` and to this
// launch's own record.
class BorrowedNotifications : public platform::RecordingNotifications {
public:
    explicit BorrowedNotifications(platform::RecordingNotifications& phone) : phone_(phone) {}
    int SendNotification(int id, int64_t delay, const std::string& t, const std::string& m,
                         const platform::NotificationOptions& o) override {
        phone_.SendNotification(id, delay, t, m, o);
        return RecordingNotifications::SendNotification(id, delay, t, m, o);
    }
    void CancelNotification(int id) override {
        phone_.CancelNotification(id);
        RecordingNotifications::CancelNotification(id);
    }
    void ClearShowedNotifications() override {
        phone_.ClearShowedNotifications();
        RecordingNotifications::ClearShowedNotifications();
    }

private:
    platform::RecordingNotifications& phone_;
};

inline nlohmann::json ReminderSettings() {
    return {{"productName", "Last Line"}, {"lstNoti", {"t0", "t1", "t2", "t3"}}};
}

class ReminderLaunches : public ::testing::Test {
protected:
    // Starts the game at local time `now` and runs its first frame (where the plan runs).
    platform::RecordingNotifications& Launch(platform::DateTime now,
                                             const nlohmann::json& settings = ReminderSettings()) {
        driver.reset();  // the previous launch ends first
        driver = std::make_unique<platform::HeadlessDriver>();
        auto& e = driver->engine();
        store = &static_cast<BorrowedStore&>(e.SetService<platform::Store>(std::make_unique<BorrowedStore>(disk)));
        e.Service<platform::WallClock>().SetNow(now);
        auto& rec = static_cast<platform::RecordingNotifications&>(
            e.SetService<platform::LocalNotifications>(std::make_unique<BorrowedNotifications>(phone)));
        CreateNotificationController(e, settings);
        driver->Step();
        return rec;
    }
    platform::Engine& engine() { return driver->engine(); }

    platform::MemoryStore disk;
    BorrowedStore* store = nullptr;  // this launch's view of `disk`
    platform::RecordingNotifications phone;
    std::unique_ptr<platform::HeadlessDriver> driver;
};

// The Send calls of a record, in order.
inline std::vector<platform::RecordingNotifications::Call> Sends(const platform::RecordingNotifications& r) {
    std::vector<platform::RecordingNotifications::Call> out;
    for (const auto& c : r.calls)
        if (c.kind == platform::RecordingNotifications::Kind::Send) out.push_back(c);
    return out;
}
