/*
 * Checks that an Engine's default LocalNotifications service logs calls in order and, beside that
 * log, keeps a map of pending reminders by id. Cancelling an id that was never sent is still
 * logged, while a second send for an id overwrites its map entry.
 */
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/services/LocalNotifications.h"

using namespace platform;
using Kind = RecordingNotifications::Kind;

TEST(NotificationRecording, DefaultServiceRecordsCallsAndPendingSet) {
    Engine engine;
    auto& service = engine.Service<LocalNotifications>();
    auto* rec = dynamic_cast<RecordingNotifications*>(&service);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(&engine.Service<LocalNotifications>(), &service);  // installed once

    EXPECT_EQ(service.SendNotification(4, 90, "t", "a", {}), 4);
    service.SendNotification(4, 30, "t", "b", {});  // same id: replaces
    service.SendNotification(5, -2, "t", "c", {});  // past: fires at once
    service.CancelNotification(6);
    service.ClearShowedNotifications();
    service.CancelNotification(5);

    std::vector<Kind> kinds;
    for (const auto& c : rec->calls) kinds.push_back(c.kind);
    EXPECT_EQ(kinds,
              (std::vector<Kind>{Kind::Send, Kind::Send, Kind::Send, Kind::Cancel, Kind::ClearShowed, Kind::Cancel}));
    // Index 2 is the send for id 5: its delay of -2 is stored as 0.
    EXPECT_EQ(rec->calls[2].delaySeconds, 0);
    ASSERT_EQ(rec->pending.size(), 1u);
    EXPECT_EQ(rec->pending.at(4).message, "b");
    EXPECT_EQ(rec->pending.at(4).delaySeconds, 30);
}
