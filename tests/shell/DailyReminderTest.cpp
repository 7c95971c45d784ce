/*
 * Launches a headless engine at chosen local times and compares the reminders it plans with days,
 * delays and ids worked out by hand. A launch creates the notification controller, whose first
 * frame plans one reminder per day up to day offset 30. The tests then look at the result from
 * several sides: the calls the notification service recorded, the id stored under each day's key,
 * and the registry kept as JSON under "Alarm". Stored data carries over from one launch to the
 * next within a test, so the order of launches matters wherever stale ids are checked. Other tests
 * call the registry, its JSON form and the text framing directly, without a launch.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>

#include "shell/Alarm.h"
#include "shell/AlarmManager.h"
#include "tests/shell/ReminderFixture.h"

using platform::DateTime;
using Kind = platform::RecordingNotifications::Kind;

namespace {

// In seconds, the unit of the recorded delaySeconds.
constexpr int64_t kHour = 3600;

// Store key that holds the notification id of a day offset: Key(3) is "ALARM_DailyAlarm3". The
// number in the key is the day, while the value is the id, and the two can differ.
std::string Key(int day) { return std::string("ALARM_DailyAlarm") + std::to_string(day); }

}  // namespace

// The cut is at 19:00 local time. Before it, days 0 to 30 are planned, 31 in all; from 19:00 sharp
// on, day 0 is dropped and 30 remain.
TEST_F(ReminderLaunches, FirstLaunchPlansFromTodayOrTomorrow) {
    ScopedTimeZone tz("Europe/Berlin");
    struct Case {
        const char* name;
        DateTime now;
        int firstDay;        // the first day offset planned
        int64_t firstDelay;  // seconds until its 19:00
    };
    // At 18:59:59.9 only 0.1 s is left, which the whole-second delay cuts to 0, yet day 0 is still
    // planned. From 23:30 to the next 19:00 is 30 minutes plus 19 hours.
    const Case cases[] = {
        {"10:00", DateTime::FromLocal(2026, 12, 22, 10), 0, 9 * kHour},
        {"18:59:59.9", DateTime::FromLocal(2026, 12, 22, 18, 59, 59, 9'000'000), 0, 0},
        {"19:00 sharp", DateTime::FromLocal(2026, 12, 22, 19), 1, 24 * kHour},
        {"23:30", DateTime::FromLocal(2026, 12, 22, 23, 30), 1, 19 * kHour + 30 * 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has to be a first launch. Keys left by the case before would add cancellations
        // and break the exact call count below.
        disk.DeleteAll();
        auto& rec = Launch(c.now);

        // The last day offset is 30 in both situations, so a later start shortens the plan instead
        // of moving its end. The total of count + 1 leaves room for one ClearShowed and the sends,
        // nothing else.
        const int count = 31 - c.firstDay;
        ASSERT_EQ(rec.calls.size(), static_cast<size_t>(count + 1));
        EXPECT_EQ(rec.calls[0].kind, Kind::ClearShowed);  // first, and no cancellation anywhere
        const auto sends = Sends(rec);
        ASSERT_EQ(sends.size(), static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const int day = c.firstDay + i;
            SCOPED_TRACE(day);
            // Ids count up from 0 whatever the first day is: at 23:30, day 1 gets id 0 and day 30
            // gets id 29.
            EXPECT_EQ(sends[i].id, i);
            EXPECT_EQ(sends[i].title, "Last Line");
            const auto& o = sends[i].options;
            EXPECT_EQ(o.backgroundColor, (platform::Color{1, 1, 1, 1}));
            EXPECT_TRUE(o.sound && o.vibrate && o.lights);
            EXPECT_EQ(o.bigIcon, "");
            EXPECT_EQ(o.soundName, "");
            EXPECT_EQ(o.channelId, "default");
            EXPECT_TRUE(o.actions.empty());
            // Berlin stays on CET through January, so every later day is 24 h on.
            EXPECT_EQ(sends[i].delaySeconds, c.firstDelay + (day - c.firstDay) * 24 * kHour);
            EXPECT_EQ(disk.GetInt(Key(day), -1), i);
        }
        // Can fail only in the cases that start at day 1; there nothing may be written for the
        // skipped day 0.
        EXPECT_FALSE(c.firstDay == 1 && disk.HasKey(Key(0)));
        EXPECT_EQ(Alarm::AlarmCount(engine()), count);
        // Compares the whole log, so an additional warning or error during a normal plan fails
        // here too.
        EXPECT_EQ(driver->log().Texts(), std::vector<std::string>{"AppNameLast Line"});
    }
}

// Builds the engine by hand because the recorder has to be read between creating the controller
// and the first step.
TEST_F(ReminderLaunches, PlanRunsOnTheControllersFirstFrame) {
    ScopedTimeZone tz("Europe/Berlin");
    driver = std::make_unique<platform::HeadlessDriver>();
    auto& e = driver->engine();
    e.SetService<platform::Store>(std::make_unique<platform::MemoryStore>());
    e.Service<platform::WallClock>().SetNow(DateTime::FromLocal(2026, 12, 22, 10));
    auto& rec =
        static_cast<platform::RecordingNotifications&>(e.Service<platform::LocalNotifications>());  // the default
    CreateNotificationController(e, ReminderSettings());
    EXPECT_TRUE(rec.calls.empty());
    driver->Step();
    // One ClearShowed plus 31 sends, as 10:00 is before the day's 19:00.
    EXPECT_EQ(rec.calls.size(), 32u);
    // A second controller, say in a later scene, removes itself and plans nothing.
    platform::GameObject* second = CreateNotificationController(e, ReminderSettings());
    // The mark is already set when the creating call returns; the three steps after it give a
    // wrongly surviving controller time to plan.
    EXPECT_TRUE(second->IsMarkedForDestroy());
    driver->Step(3);
    EXPECT_EQ(rec.calls.size(), 32u);
    // Ins must still be set once the duplicate is gone, and its object sits in the persistent
    // scene rather than in one that a scene change could unload.
    ASSERT_NE(NotificationController::Ins, nullptr);
    EXPECT_EQ(NotificationController::Ins->gameObject().GetScene(), &e.PersistentScene());
}

// At 20:00 the plan starts at day 1, so key 0 is neither rewritten nor used for a cancellation. It
// keeps id 0 although day 1 now takes that same id, which is how two keys come to hold one id.
TEST_F(ReminderLaunches, LateLaunchLeavesDayZeroKeyOfAnEarlierLaunch) {
    ScopedTimeZone tz("Europe/Berlin");
    Launch(DateTime::FromLocal(2026, 12, 22, 10));
    ASSERT_EQ(disk.GetInt(Key(0), -1), 0);
    auto& rec = Launch(DateTime::FromLocal(2026, 12, 22, 20));
    EXPECT_EQ(disk.GetInt(Key(0), -1), 0);
    for (const auto& c : rec.calls) EXPECT_FALSE(c.kind == Kind::Cancel && c.id == 0) << "day 0 was touched";
}

// A later launch cancels the id each day's key held just before registering that day.
TEST_F(ReminderLaunches, NextDayLaunchCancelsStaleIdsBeforeEachDay) {
    ScopedTimeZone tz("Europe/Berlin");
    Launch(DateTime::FromLocal(2026, 12, 22, 10));
    auto& rec = Launch(DateTime::FromLocal(2026, 12, 23, 9));
    // One ClearShowed, then a cancel and a send for each of the 31 days: 63 calls.
    ASSERT_EQ(rec.calls.size(), 1u + 2 * 31);
    EXPECT_EQ(rec.calls[0].kind, Kind::ClearShowed);
    for (int day = 0; day < 31; ++day) {
        SCOPED_TRACE(day);
        // The pair of a day starts at 1 + 2 * day, after the leading ClearShowed: day 0 is at 1
        // and 2, day 30 at 61 and 62.
        const auto& cancel = rec.calls[1 + 2 * day];
        const auto& send = rec.calls[2 + 2 * day];
        EXPECT_EQ(cancel.kind, Kind::Cancel);
        // The first launch was before 19:00, so it stored id N under day N; the cancelled id
        // therefore equals the day.
        EXPECT_EQ(cancel.id, day);
        EXPECT_EQ(send.kind, Kind::Send);
        EXPECT_EQ(send.id, day);
        EXPECT_EQ(send.delaySeconds, 10 * kHour + day * 24 * kHour);
    }
    // The phone's pending set spans both launches. 31 and not 62 means the new reminders took the
    // place of the old ones.
    EXPECT_EQ(phone.pending.size(), 31u);
}

// After an evening launch the keys are shifted (day N holds id N-1), so on the next morning the
// id stale under day 1 is the one today's reminder just took. It must not be cancelled: every
// one of the 31 days keeps its reminder, on the phone and in the registry.
TEST_F(ReminderLaunches, StaleIdHeldByTodaysReminderDoesNotCancelIt) {
    ScopedTimeZone tz("Europe/Berlin");
    Launch(DateTime::FromLocal(2026, 12, 22, 10));
    auto& evening = Launch(DateTime::FromLocal(2026, 12, 22, 20));
    // The evening launch: day N (1..30) cancels the old id N, then takes id N-1.
    const auto eveningSends = Sends(evening);
    ASSERT_EQ(eveningSends.size(), 30u);
    EXPECT_EQ(eveningSends.front().id, 0);
    EXPECT_EQ(eveningSends.back().id, 29);
    EXPECT_EQ(disk.GetInt(Key(1), -1), 0);

    const DateTime morning = DateTime::FromLocal(2026, 12, 23, 9);
    auto& rec = Launch(morning);
    // Looks at what is left on the phone after the whole launch, since a reminder that was sent
    // could still be cancelled by a later day.
    EXPECT_EQ(phone.pending.size(), 31u);
    for (int day = 0; day < 31; ++day) {
        SCOPED_TRACE(day);
        ASSERT_TRUE(phone.pending.count(day));
        // The delay tells the launches apart: the evening launch sent id 0 with 23 h to go, this
        // one sends it with 10 h.
        EXPECT_EQ(phone.pending[day].delaySeconds, 10 * kHour + day * 24 * kHour);  // sent by this launch
        EXPECT_EQ(disk.GetInt(Key(day), -1), day);
    }
    // Day 0's own stale id 0 is cancelled before day 0 is sent, and never after.
    auto sent = std::find_if(rec.calls.begin(), rec.calls.end(), [](const auto& c) { return c.kind == Kind::Send; });
    ASSERT_NE(sent, rec.calls.end());
    EXPECT_EQ(sent->id, 0);
    // Starts at the first send because a cancel of id 0 is right before it and wrong after it. Day
    // 1's key also holds 0, so its turn is where the wrong cancel would come.
    for (auto it = sent; it != rec.calls.end(); ++it)
        EXPECT_FALSE(it->kind == Kind::Cancel && it->id == 0) << "today's reminder cancelled";
    const auto& reg = Alarm::entrys(engine());
    ASSERT_EQ(reg.size(), 31u);
    for (int i = 0; i < 31; ++i) EXPECT_EQ(reg[static_cast<size_t>(i)].index, i);

    // And the mapping is whole again: the next morning is a plain cancel-then-send per day.
    auto& next = Launch(morning.AddDays(1));
    ASSERT_EQ(next.calls.size(), 1u + 2 * 31);
    // Looks at the cancel of each pair. Its id equals the day only if the morning launch stored
    // day N's own id under key N again.
    for (int day = 0; day < 31; ++day) EXPECT_EQ(next.calls[1 + 2 * day].id, day);
}

TEST_F(ReminderLaunches, StoredRegistryIsUniversalTimeJsonInEntryOrder) {
    ScopedTimeZone tz("Europe/Berlin");
    Launch(DateTime::FromLocal(2026, 12, 22, 10));
    // ordered_json keeps the members in the order they were written; the plain json type would
    // sort them by name and hide a changed order.
    const auto stored = nlohmann::ordered_json::parse(disk.GetString("Alarm"));
    ASSERT_TRUE(stored.is_array());
    ASSERT_EQ(stored.size(), 31u);
    const std::set<std::string> texts = {"\u2B50 t0 \u2B50", "\u23F0 t1 \u23F0", "\u23F0 t2 \u23F0",
                                         "\u2B50 t3 \u2B50"};
    for (size_t i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& o = stored[i];
        std::vector<std::string> members;
        for (auto it = o.begin(); it != o.end(); ++it) members.push_back(it.key());
        EXPECT_EQ(members, (std::vector<std::string>{"index", "title", "msg", "date"}));
        EXPECT_EQ(o["index"], static_cast<int>(i));
        EXPECT_EQ(o["title"], "Last Line");
        // The text is drawn at random for each day, so only membership in the four framed texts
        // can be checked.
        EXPECT_TRUE(texts.count(o["msg"].get<std::string>()));
    }
    // 19:00 CET is 18:00 Z; the year turns on day 10.
    EXPECT_EQ(stored[0]["date"], "2026-12-22T18:00:00Z");
    EXPECT_EQ(stored[10]["date"], "2027-01-01T18:00:00Z");
    EXPECT_EQ(stored[30]["date"], "2027-01-21T18:00:00Z");
}

// The two dates lie on either side of the summer time change. In January New York is 5 h behind
// UTC, so 07:00 becomes 12:00Z; in July it is 4 h behind, so 19:00 becomes 23:00Z.
TEST(AlarmJson, WritesTheStoredFormAndReadsItBack) {
    ScopedTimeZone tz("America/New_York");
    const DateTime now = DateTime::FromLocal(2027, 1, 5, 6, 0, 0);
    const std::vector<Alarm::Entry> entries = {
        {0, "Last Line", "\u23F0 \"quoted\" \u23F0", DateTime::FromLocal(2027, 1, 5, 7, 0, 0, 4'000'000)},
        {3, "", "", DateTime::FromLocal(2027, 7, 5, 19)},
    };
    const std::string text = Alarm::ToJson(entries);
    // An exact comparison fixes the compact form: no spaces between members, quotes escaped, and
    // the emoji written as plain UTF-8 rather than as escapes.
    EXPECT_EQ(text,
              "[{\"index\":0,\"title\":\"Last Line\",\"msg\":\"\u23F0 \\\"quoted\\\" "
              "\u23F0\",\"date\":\"2027-01-05T12:00:00Z\"},"
              "{\"index\":3,\"title\":\"\",\"msg\":\"\",\"date\":\"2027-07-05T23:00:00Z\"}]");
    auto back = Alarm::FromJson(text, now, nullptr);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ((*back)[0].msg, entries[0].msg);
    // The 4'000'000 ticks are 0.4 s, which the stored text has no place for.
    EXPECT_EQ((*back)[0].date.ticks, entries[0].date.ticks - 4'000'000);  // kept to the second
    EXPECT_EQ((*back)[1].index, 3);
    EXPECT_EQ((*back)[1].date, entries[1].date);
    // Members left out take the defaults of a new entry.
    auto sparse = Alarm::FromJson("[{}]", now, nullptr);
    ASSERT_TRUE(sparse && sparse->size() == 1);
    EXPECT_EQ((*sparse)[0].index, 0);
    EXPECT_EQ((*sparse)[0].date, now);
    // Every id an int holds reads back; one beyond is refused.
    for (auto [index, ok] : {std::pair{int64_t{INT_MAX}, true},
                             {int64_t{INT_MIN}, true},
                             {int64_t{INT_MAX} + 1, false},
                             {int64_t{INT_MIN} - 1, false}}) {
        SCOPED_TRACE(index);
        // The index is 64 bits wide, so 2147483648 reaches the reader as written instead of
        // wrapping to a negative int first.
        auto read = Alarm::FromJson("[{\"index\":" + std::to_string(index) + "}]", now, nullptr);
        ASSERT_EQ(read.has_value(), ok);
        // For a refused index the optional is empty and must not be dereferenced.
        if (ok) {
            EXPECT_EQ((*read)[0].index, index);
        }
    }
}

TEST(AlarmJson, ARegistryUpToAMebibyteReadsOneByteMoreIsRefused) {
    const DateTime now = DateTime::FromUtcTicks(0);
    // Two brackets around 1,048,574 spaces make exactly 1,048,576 bytes. Spaces are legal inside
    // an empty array, so the text reads as a registry without entries.
    const std::string full = "[" + std::string(1024 * 1024 - 2, ' ') + "]";
    auto read = Alarm::FromJson(full, now, nullptr);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->empty());
    std::string error;
    // A trailing space is still legal JSON, so the size alone causes the refusal, although the
    // message speaks of "not JSON".
    EXPECT_FALSE(Alarm::FromJson(full + " ", now, &error).has_value());
    EXPECT_NE(error.find("not JSON"), std::string::npos) << error;
}

TEST_F(ReminderLaunches, CorruptStoredRegistryIsLoggedAndReadAsEmpty) {
    ScopedTimeZone tz("Europe/Berlin");
    // The texts go wrong at different depths: broken JSON, a root that is no array, an element
    // that is no object, a member of the wrong type, an index that is fractional or too large for
    // an int, an unreadable date. An explicit null date is refused too, while a date left out
    // takes the default.
    const char* corrupt[] = {"",
                             "O",
                             "{\"index\":0}",
                             "[1]",
                             "[{\"index\":\"0\"}]",
                             "[{\"index\":1.5}]",
                             "[{\"index\":99999999999}]",
                             "[{\"title\":7}]",
                             "[{\"date\":\"tomorrow\"}]",
                             "[{\"date\":null}]",
                             "[{\"index\":0}",
                             "\xff\xfe"};
    for (const char* text : corrupt) {
        SCOPED_TRACE(text);
        disk.DeleteAll();
        disk.SetString("Alarm", text);
        Launch(DateTime::FromLocal(2026, 12, 22, 10));
        int errors = 0;
        for (const auto& l : driver->CapturedLog()) errors += l.level == platform::LogLevel::Error;
        // Exactly one error: the bad text is reported once, not again for each of the 31
        // registrations that follow.
        EXPECT_EQ(errors, 1);
        EXPECT_EQ(Alarm::AlarmCount(engine()), 31);  // the plan ran on as usual
        // The plan has replaced the corrupt text with a readable registry, so the next launch can
        // load it.
        EXPECT_EQ(nlohmann::json::parse(disk.GetString("Alarm")).size(), 31u);
    }
}

TEST(AlarmRegistry, LoadsOnFirstUseAndGivesOutTheFirstFreeId) {
    ScopedTimeZone tz("Europe/Berlin");
    platform::HeadlessDriver driver;
    auto& e = driver.engine();
    auto& store = e.SetService<platform::Store>(std::make_unique<platform::MemoryStore>());
    auto& rec = static_cast<platform::RecordingNotifications&>(e.Service<platform::LocalNotifications>());
    const DateTime now = DateTime::FromLocal(2026, 12, 22, 10);
    e.Service<platform::WallClock>().SetNow(now);
    // Stored before the first Alarm call, because that call loads the registry. The ids are out of
    // order and leave 2 free.
    store.SetString("Alarm",
                    "[{\"index\":3,\"title\":\"a\",\"msg\":\"m\",\"date\":\"2026-12-23T18:00:00Z\"},"
                    "{\"index\":0,\"title\":\"b\",\"msg\":\"m\",\"date\":\"2026-12-24T18:00:00Z\"},"
                    "{\"index\":1,\"title\":\"c\",\"msg\":\"m\",\"date\":\"2026-12-25T18:00:00Z\"}]");

    ASSERT_EQ(Alarm::AlarmCount(e), 3);
    // Entries keep their stored order and are not sorted by id: the first one has id 3. Its 18:00Z
    // reads as 19:00 in Berlin.
    EXPECT_EQ(Alarm::entrys(e)[0].date.ToIso(), "2026-12-23T19:00:00.0000000+01:00");
    // With 3, 0 and 1 taken the lowest gap is 2; after that 0 to 3 are taken and the next id is 4.
    // Once 3 is unregistered below, it is given out again.
    EXPECT_EQ(Alarm::RegisterInternal(e, "t", "m", now.AddSeconds(60)), 2);
    EXPECT_EQ(Alarm::RegisterInternal(e, "t", "m", now.AddSeconds(60)), 4);
    EXPECT_EQ(Alarm::GetUnregisterEntrys(e, 3).size(), 1u);
    Alarm::UnregisterInternal(e, 3);
    EXPECT_TRUE(Alarm::GetUnregisterEntrys(e, 3).empty());
    EXPECT_EQ(Alarm::RegisterInternal(e, "t", "m", now.AddSeconds(60)), 3);

    // By key: a moment not later than now is ignored; an interval replaces the key's reminder.
    const size_t before = rec.calls.size();
    Alarm::Register(e, "k", "t", "m", now);
    Alarm::Unregister(e, "never registered");
    EXPECT_EQ(rec.calls.size(), before);
    // A floating-point time is an interval in hours: 1.5 gives 5400 s. Ids 0 to 4 are in use, so
    // the key gets 5.
    Alarm::Register(e, "k", "t", "m", 1.5);
    const int first = store.GetInt("ALARM_k", -1);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(rec.calls.back().delaySeconds, 5400);
    Alarm::Register(e, "k", "t", "m", 2.0);
    // The old reminder is cancelled before the new one is sent. That order matters because the
    // freed id 5 is taken again at once; a cancel after the send would remove the new reminder.
    EXPECT_EQ(rec.calls[rec.calls.size() - 2].kind, Kind::Cancel);
    EXPECT_EQ(rec.calls[rec.calls.size() - 2].id, first);
    EXPECT_EQ(store.GetInt("ALARM_k", -1), 5);
    // Ids 0 to 5: three loaded, one removed, three registered without a key and one under "k",
    // which the second call replaced rather than added to.
    EXPECT_EQ(Alarm::AlarmCount(e), 6);

    Alarm::AllUnregister(e);
    EXPECT_EQ(Alarm::AlarmCount(e), 0);
    // An empty array is written back, so the cleared state is stored as well and not just held in
    // memory.
    EXPECT_EQ(store.GetString("Alarm"), "[]");
    EXPECT_EQ(rec.calls.back().kind, Kind::ClearShowed);
}

// Each day fires at 19:00 local, also when the clocks change in between. Expected instants are
// written out by hand from the zones' rules.
TEST_F(ReminderLaunches, DaysAcrossDaylightSavingFireAtSevenLocal) {
    struct Case {
        const char* tz;
        // A function, not a value, because FromLocal depends on the time zone in force when it
        // runs. The table is built before the loop sets each case's zone.
        DateTime (*now)();
        int changeDay;       // first day offset after the change
        int64_t firstDelay;  // seconds until day 0's 19:00
        int64_t shift;       // seconds the clocks moved (forward: the day is shorter)
        const char* day0Utc;
        const char* afterUtc;  // the date of `changeDay`
    };
    // New York goes forward on 8 March, so day 0 and day 1 are 23 h apart. Berlin goes back on 25
    // October, day 5, which comes 25 h after day 4. Neither 31-day span contains a second change.
    const Case cases[] = {
        {"America/New_York", [] { return DateTime::FromLocal(2026, 3, 7, 10); }, 1, 9 * kHour, kHour,
         "2026-03-08T00:00:00Z", "2026-03-08T23:00:00Z"},
        {"Europe/Berlin", [] { return DateTime::FromLocal(2026, 10, 20, 12); }, 5, 7 * kHour, -kHour,
         "2026-10-20T17:00:00Z", "2026-10-25T18:00:00Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tz);
        ScopedTimeZone tz(c.tz);
        disk.DeleteAll();
        auto& rec = Launch(c.now());
        const auto sends = Sends(rec);
        ASSERT_EQ(sends.size(), 31u);
        for (int day = 0; day < 31; ++day) {
            SCOPED_TRACE(day);
            // New York's day 1 is 9 + 24 - 1 = 32 h away. Berlin's shift is negative, so
            // subtracting it adds an hour: day 5 is 7 + 120 + 1 = 128 h away.
            const int64_t expected = c.firstDelay + day * 24 * kHour - (day >= c.changeDay ? c.shift : 0);
            EXPECT_EQ(sends[static_cast<size_t>(day)].delaySeconds, expected);
            const auto local = Alarm::entrys(engine())[static_cast<size_t>(day)].date.Local();
            EXPECT_EQ(local.hour, 19);
            EXPECT_EQ(local.minute, 0);
        }
        const auto stored = nlohmann::json::parse(disk.GetString("Alarm"));
        EXPECT_EQ(stored[0]["date"], c.day0Utc);
        EXPECT_EQ(stored[c.changeDay]["date"], c.afterUtc);
    }
}

TEST(ReminderTexts, FourFramedTextsWithSingleCharacterEmoji) {
    // The fifth text is dropped, as there are always four results. The outer two get the star and
    // the inner two the clock.
    const auto framed = AlarmManager::FramedTexts({"a", "b", "c", "d", "unused"});
    // U+2B50 and U+23F0 in UTF-8, each one character with no variation selector, one space apart.
    const std::vector<std::string> expected = {"\xE2\xAD\x90 a \xE2\xAD\x90", "\xE2\x8F\xB0 b \xE2\x8F\xB0",
                                               "\xE2\x8F\xB0 c \xE2\x8F\xB0", "\xE2\xAD\x90 d \xE2\xAD\x90"};
    EXPECT_EQ(framed, expected);
    // A missing text counts as empty and still gets its frame, which leaves the two separating
    // spaces side by side.
    EXPECT_EQ(AlarmManager::FramedTexts({"a"})[3], "\xE2\xAD\x90  \xE2\xAD\x90");
}

TEST_F(ReminderLaunches, EachDayCarriesOneOfTheFourTextsAtRandom) {
    ScopedTimeZone tz("Europe/Berlin");
    const auto framed = AlarmManager::FramedTexts({"t0", "t1", "t2", "t3"});
    std::set<std::string> seen;
    // Three launches give 93 draws. If the four texts are equally likely and drawn independently,
    // the chance that one never shows up is about 1 in 100 billion, so the check for all four at
    // the end is practically stable.
    for (int launch = 0; launch < 3; ++launch) {
        auto& rec = Launch(DateTime::FromLocal(2026, 12, 22 + launch, 10));
        for (const auto& s : Sends(rec)) {
            EXPECT_NE(std::find(framed.begin(), framed.end(), s.message), framed.end()) << s.message;
            seen.insert(s.message);
        }
    }
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(ReminderLaunches, TooFewTextsAreLoggedAndPlannedWithEmptyOnes) {
    ScopedTimeZone tz("Europe/Berlin");
    // One text where four are needed: the shortage is logged, and all 31 days are planned
    // regardless.
    auto& rec = Launch(DateTime::FromLocal(2026, 12, 22, 10), {{"productName", "Last Line"}, {"lstNoti", {"only"}}});
    EXPECT_EQ(Sends(rec).size(), 31u);
    EXPECT_TRUE(
        driver->log().HasLine("NotificationController: lstNoti holds 1 texts, needs 4; the missing ones are empty"));
}

// A later launch touches about a hundred keys (cancels, ids, the registry); all of them go into
// one batch with one save, none on its own.
TEST_F(ReminderLaunches, PlanWritesTheStoreInOneBatch) {
    ScopedTimeZone tz("Europe/Berlin");
    Launch(DateTime::FromLocal(2026, 12, 22, 10));
    // The first launch only leaves ids to cancel; the counts below describe this second one.
    Launch(DateTime::FromLocal(2026, 12, 23, 9));
    EXPECT_EQ(store->loneWrites, 0);
    EXPECT_EQ(store->batches, 1);
    EXPECT_EQ(store->saves, 1);
    EXPECT_EQ(disk.GetInt(Key(30), -1), 30);
}

// The clock moves on by 1 ms at every read and passes midnight while the plan runs: the days
// are still those of the one moment the plan started, consecutive, none skipped or doubled.
TEST_F(ReminderLaunches, PlanAcrossMidnightKeepsConsecutiveDays) {
    ScopedTimeZone tz("Europe/Berlin");
    struct Case {
        const char* name;
        DateTime start;
        int firstDay;
    };
    // 9'950'000 ticks are 0.995 s, so each start is 5 ms before its line. As every read adds 1 ms,
    // the fifth lands on the line and the sixth is past it. In the second case day 0 must stay
    // planned although its 19:00 goes by during the plan.
    const Case cases[] = {
        {"just before midnight", DateTime::FromLocal(2026, 12, 22, 23, 59, 59, 9'950'000), 1},
        {"just before seven", DateTime::FromLocal(2026, 12, 22, 18, 59, 59, 9'950'000), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        disk.DeleteAll();
        // Destroys the old engine first. Assignment alone would build the new one while the old
        // one and its controller still exist.
        driver.reset();
        driver = std::make_unique<platform::HeadlessDriver>();
        auto& e = driver->engine();
        e.SetService<platform::Store>(std::make_unique<platform::MemoryStore>());
        // Shared between the clock source and the test, which reads it after the plan to see how
        // far time has moved.
        auto t = std::make_shared<DateTime>(c.start);
        e.Service<platform::WallClock>().SetSource([t] {
            *t = t->AddSeconds(0.001);
            return *t;
        });
        CreateNotificationController(e, ReminderSettings());
        driver->Step();

        const auto& reg = Alarm::entrys(e);
        ASSERT_EQ(reg.size(), static_cast<size_t>(31 - c.firstDay));
        for (size_t i = 0; i < reg.size(); ++i) {
            SCOPED_TRACE(i);
            // Day numbers run past the end of December and FromLocal has to carry them over: 52
            // stands for 21 January.
            const auto want = DateTime::FromLocal(2026, 12, 22 + c.firstDay + static_cast<int>(i), 19);
            EXPECT_EQ(reg[i].date, want);
        }
        const DateTime passed =
            c.firstDay == 1 ? DateTime::FromLocal(2026, 12, 23) : DateTime::FromLocal(2026, 12, 22, 19);
        // Without this the test could pass with a clock that never reached the line, and so prove
        // nothing about crossing it.
        EXPECT_GT(*t, passed);  // the clock did cross the line during the plan
    }
}
