/*
 * Pins down how DateTime converts between ticks, calendar fields and ISO text, and how WallClock
 * reports a fixed or a running time. An instant is a tick count from the Unix epoch plus a zone
 * offset in minutes; equality of instants is checked through the ticks, while the text shows the
 * offset. Tests that depend on local time install a ScopedTimeZone before they build or parse a
 * value, because the process zone decides the offset.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/core/DateTime.h"
#include "tests/support/ScopedTimeZone.h"

using platform::DateTime;

namespace {

// One tick is 100 ns: the seventh fraction digit in the ISO text counts single ticks.
constexpr int64_t kSecond = DateTime::TicksPerSecond;

}  // namespace

TEST(DateTimeText, LocalAndUniversalForms) {
    // The fields are local wall-clock time in tz, and frac is in ticks, so 5000000 is half a
    // second.
    struct Case {
        const char* tz;
        int y, mo, d, h, mi, s;
        int64_t frac;
        const char* iso;
        const char* utc;
        const char* shortDate;
    };
    // The rows cover both signs of offset, a half-hour zone and date changes. In Kolkata, 00:30:59
    // on 1 March less 5:30 is 19:00:59 on 28 February. The 1969 row lies half a second before the
    // epoch, so its tick count is negative and the split into fields must round down, not toward
    // zero.
    const Case cases[] = {
        {"Europe/Berlin", 2026, 12, 22, 19, 0, 0, 0, "2026-12-22T19:00:00.0000000+01:00", "2026-12-22T18:00:00Z",
         "12/22/2026"},
        {"Europe/Berlin", 2026, 7, 1, 19, 0, 0, 1234567, "2026-07-01T19:00:00.1234567+02:00", "2026-07-01T17:00:00Z",
         "7/1/2026"},
        {"America/New_York", 2027, 1, 5, 7, 0, 0, 0, "2027-01-05T07:00:00.0000000-05:00", "2027-01-05T12:00:00Z",
         "1/5/2027"},
        {"Asia/Kolkata", 2026, 3, 1, 0, 30, 59, 9999999, "2026-03-01T00:30:59.9999999+05:30", "2026-02-28T19:00:59Z",
         "3/1/2026"},
        {"UTC", 1969, 12, 31, 23, 59, 59, 5000000, "1969-12-31T23:59:59.5000000+00:00", "1969-12-31T23:59:59Z",
         "12/31/1969"},
        {"UTC", 2024, 2, 29, 12, 0, 0, 0, "2024-02-29T12:00:00.0000000+00:00", "2024-02-29T12:00:00Z", "2/29/2024"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iso);
        ScopedTimeZone tz(c.tz);
        const DateTime t = DateTime::FromLocal(c.y, c.mo, c.d, c.h, c.mi, c.s, c.frac);
        EXPECT_EQ(t.ToIso(), c.iso);
        // The universal form drops the fraction without rounding: 59.9999999 seconds is written as
        // 59.
        EXPECT_EQ(t.ToUniversalIso(), c.utc);
        EXPECT_EQ(t.ShortDate(), c.shortDate);
        // Only the local form is read back here, since it keeps all seven fraction digits and so
        // can restore the exact ticks.
        auto back = DateTime::ParseIso(c.iso);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->ticks, t.ticks);
        EXPECT_EQ(back->ToIso(), c.iso);
    }
}

TEST(DateTimeText, ParseAcceptsZoneFormsAndRejectsBadText) {
    ScopedTimeZone tz("Europe/Berlin");
    const int64_t noonUtc = DateTime::ParseIso("2027-01-05T12:00:00Z")->ticks;
    struct Good {
        const char* text;
        int64_t ticks;
    };
    // The fraction is read as a decimal, not as a tick count: ".5" means 5000000 ticks, while
    // ".0000001" means one.
    const Good good[] = {
        {"2027-01-05T12:00:00Z", noonUtc},
        {"2027-01-05T13:00:00+01:00", noonUtc},
        {"2027-01-05T07:00:00.0000000-05:00", noonUtc},
        {"2027-01-05T13:00:00", noonUtc},  // no zone: local (Berlin, +01:00 in January)
        {"2027-01-05T12:00:00.5Z", noonUtc + kSecond / 2},
        {"2027-01-05T12:00:00.0000001Z", noonUtc + 1},
    };
    for (const auto& g : good) {
        SCOPED_TRACE(g.text);
        auto t = DateTime::ParseIso(g.text);
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(t->ticks, g.ticks);
        EXPECT_EQ(t->offsetMinutes, 60);  // the process zone's offset, whatever the text said
    }
    // Ranges are checked as well as shape: 2027 is not a leap year, so 29 February fails, and
    // neither hour 24 nor second 60 is accepted. A fraction point needs digits after it and eight
    // are too many. An offset needs its colon, and anything left after the zone, even a space,
    // refuses the text. The last entry has full-width digits, which are not ASCII.
    const char* bad[] = {"",
                         "O",
                         "aaa",
                         "2027-01-05",
                         "2027-01-05T12:00",
                         "2027-1-05T12:00:00Z",
                         "2027-01-05 12:00:00Z",
                         "2027-13-05T12:00:00Z",
                         "2027-02-29T12:00:00Z",
                         "2027-01-05T24:00:00Z",
                         "2027-01-05T12:60:00Z",
                         "2027-01-05T12:00:60Z",
                         "2027-01-05T12:00:00.Z",
                         "2027-01-05T12:00:00.12345678Z",
                         "2027-01-05T12:00:00+0100",
                         "2027-01-05T12:00:00+15:00",
                         "2027-01-05T12:00:00Zjunk",
                         "2027-01-05T12:00:00 ",
                         "２０２７-01-05T12:00:00Z"};
    for (const char* b : bad) {
        SCOPED_TRACE(b);
        EXPECT_FALSE(DateTime::ParseIso(b).has_value());
    }
}

// UTC fields against the C library's gmtime_r, an independent reference, over a wide sweep.
TEST(DateTimeFields, UtcMatchesGmtime) {
    // Runs from about 1843 to 2223. The step is 90 days, 29 minutes and 37 seconds, so the time of
    // day shifts along with the date from one sample to the next.
    for (int64_t s = -4'000'000'000LL; s < 8'000'000'000LL; s += 7'777'777) {
        const time_t t = static_cast<time_t>(s);
        struct tm ref {};
        ASSERT_NE(gmtime_r(&t, &ref), nullptr);
        // The extra 123 ticks must come back unchanged for negative seconds too. Truncating
        // division would give a negative fraction and a second that is one too high.
        const auto f = DateTime{s * kSecond + 123, 0}.Utc();
        SCOPED_TRACE(s);
        ASSERT_EQ(f.year, ref.tm_year + 1900);
        ASSERT_EQ(f.month, ref.tm_mon + 1);
        ASSERT_EQ(f.day, ref.tm_mday);
        ASSERT_EQ(f.hour, ref.tm_hour);
        ASSERT_EQ(f.minute, ref.tm_min);
        ASSERT_EQ(f.second, ref.tm_sec);
        ASSERT_EQ(f.dayOfWeek, ref.tm_wday);
        ASSERT_EQ(f.fracTicks, 123);
    }
}

TEST(DateTimeArithmetic, AddDaysKeepsWallClockAcrossDaylightSaving) {
    struct Case {
        const char* tz;
        int y, mo, d;
        int days;
        // Elapsed time, not calendar time: ten days that include the spring change are 240 - 1 =
        // 239 hours, and two that include the autumn change are 48 + 1 = 49.
        double hoursBetween;
    };
    const Case cases[] = {
        {"America/New_York", 2026, 3, 7, 1, 23},    // clocks go forward on 8 March
        {"America/New_York", 2026, 10, 31, 1, 25},  // and back on 1 November
        {"Europe/Berlin", 2026, 3, 20, 10, 239},   {"Europe/Berlin", 2026, 10, 24, 2, 49},
        {"Europe/Berlin", 2026, 1, 31, 30, 720},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tz) + " " + std::to_string(c.mo) + "/" + std::to_string(c.d));
        ScopedTimeZone tz(c.tz);
        const DateTime from = DateTime::FromLocal(c.y, c.mo, c.d, 19, 0, 0, 42);
        const DateTime to = from.AddDays(c.days);
        const auto f = to.Local();
        EXPECT_EQ(f.hour, 19);
        EXPECT_EQ(f.minute, 0);
        EXPECT_EQ(f.fracTicks, 42);
        // The day passed here may run past the end of the month, and FromLocal carries it over: 31
        // January plus 30 is day 61 of January, which is 2 March.
        EXPECT_EQ(to.Date().ticks, DateTime::FromLocal(c.y, c.mo, c.d + c.days).ticks);
        EXPECT_DOUBLE_EQ(from.SecondsUntil(to), c.hoursBetween * 3600);
    }
}

TEST(DateTimeArithmetic, AddSecondsAndDateFollowTheZone) {
    ScopedTimeZone tz("Europe/Berlin");
    // 01:59:59.5 on the night the clocks go forward: half a second later it is 03:00 CEST.
    const DateTime before = DateTime::FromLocal(2026, 3, 29, 1, 59, 59, kSecond / 2);
    const DateTime after = before.AddSeconds(0.5);
    EXPECT_EQ(after.ToIso(), "2026-03-29T03:00:00.0000000+02:00");
    // Midnight came before the change, so the date carries +01:00 although the instant it was
    // taken from has +02:00. Reusing the instant's offset would be an hour out.
    EXPECT_EQ(after.Date().ToIso(), "2026-03-29T00:00:00.0000000+01:00");
    EXPECT_LT(before, after);
    EXPECT_EQ(after.AddSeconds(-0.5), before);
    EXPECT_DOUBLE_EQ(after.SecondsUntil(before), -0.5);
    // Fields that overflow roll into the next unit.
    EXPECT_EQ(DateTime::FromLocal(2026, 12, 31, 23, 59, 59, kSecond).ToIso(), "2027-01-01T00:00:00.0000000+01:00");
}

TEST(WallClockTime, FixedClockSetsAdvancesAndClears) {
    platform::Engine engine;
    auto& clock = engine.Service<platform::WallClock>();
    EXPECT_FALSE(clock.IsFixed());
    // Read before the clock is fixed, to serve as the lower bound once it runs freely again.
    const DateTime system = clock.Now();
    EXPECT_GT(system.ticks, DateTime::ParseIso("2020-01-01T00:00:00Z")->ticks);

    const DateTime t = DateTime::FromUtcTicks(1'800'000'000 * kSecond);
    clock.SetNow(t);
    engine.Step(1.f);
    EXPECT_EQ(clock.Now(), t);  // frames do not move a fixed clock
    clock.Advance(90.25);
    // 90.25 is exact in binary, so the tick count can be compared for equality.
    EXPECT_EQ(clock.Now().ticks, t.ticks + 90 * kSecond + kSecond / 4);
    clock.ClearNow();
    // Equality is allowed because two readings may fall on the same tick.
    EXPECT_GE(clock.Now(), system);
}

TEST(DateTimeText, ReaderAndWritersAgreeOnTheYearRange) {
    ScopedTimeZone tz("America/New_York");
    struct Case {
        const char* text;
        bool read;
    };
    // The readable range stops about a day short of each end of years 1 to 9999, so that shifting
    // an instant by a zone offset cannot push the year out of four digits. For example, 20:00 at
    // -05:00 on the last day of 9999 is already 01:00 UTC in year 10000.
    const Case cases[] = {
        {"0000-06-01T00:00:00Z", false},
        // Its local form in a zone far west of UTC would fall in year 0.
        {"0001-01-01T12:00:00Z", false},
        {"0001-01-02T00:00:00Z", true},
        {"9999-12-30T23:59:59Z", true},
        {"9999-12-31T00:00:00Z", false},
        // Local: the universal form would be in year 10000.
        {"9999-12-31T23:59:32.00", false},
        {"9999-12-31T20:00:00-05:00", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto t = DateTime::ParseIso(c.text);
        ASSERT_EQ(t.has_value(), c.read);
        if (!t) continue;
        // The inputs that are read have no fraction, so even the universal form keeps every tick.
        for (const std::string& written : {t->ToIso(), t->ToUniversalIso()}) {
            auto back = DateTime::ParseIso(written);
            ASSERT_TRUE(back.has_value()) << written;
            EXPECT_EQ(back->ticks, t->ticks) << written;
        }
    }
    // Instants beyond the range are written as its ends, which read back.
    for (double seconds : {-1e12, 1e12}) {
        // The offset is 1e15 seconds either way, which is 1e22 ticks and more than an int64 can
        // hold. The result has to stop at a limit instead of wrapping to the other side.
        const DateTime far = DateTime::FromUtcTicks(0).AddSeconds(seconds * 1000);
        for (const std::string& written : {far.ToIso(), far.ToUniversalIso()}) {
            auto back = DateTime::ParseIso(written);
            ASSERT_TRUE(back.has_value()) << written;
            EXPECT_EQ(back->ticks, seconds < 0 ? DateTime::MinTicks : DateTime::MaxTicks) << written;
        }
    }
}
