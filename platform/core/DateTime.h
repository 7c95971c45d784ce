#pragma once
// Wall-clock date-times. A DateTime is an instant (UTC ticks) plus the local offset in force at
// it; "local" always means the process time zone (TZ, read through tzset/localtime_r/mktime),
// so a test that sets TZ and calls tzset() gets that zone's rules, daylight saving included.
//
// Text forms: ToIso is the stored form (seven fraction digits and the local offset);
// ToUniversalIso is UTC to the second with Z; ParseIso reads either (and no zone: local).
// The game reads "now" from the engine's WallClock, which tests fix and advance.
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Engine.h"

namespace platform {

struct DateTime {
    static constexpr int64_t TicksPerSecond = 10'000'000;

    int64_t ticks = 0;      // 100-ns units since 1970-01-01T00:00:00Z
    int offsetMinutes = 0;  // local offset east of UTC at this instant

    // The instants the text forms carry: from 0001-01-02T00:00:00Z to 9999-12-30T23:59:59Z, a
    // day inside the four-digit years, so that the local form stays four digits in every zone.
    // ParseIso refuses a text outside it; the writers write an instant outside it as the
    // nearest end.
    static const int64_t MinTicks;
    static const int64_t MaxTicks;

    // A local wall-clock time in the process time zone. Out-of-range fields roll over
    // (day 32 is the 1st of the next month). A time skipped or repeated by a daylight-saving
    // change resolves as mktime resolves it.
    static DateTime FromLocal(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int64_t fracTicks = 0);
    // The instant, with the process time zone's offset at it.
    static DateTime FromUtcTicks(int64_t ticks);

    struct Fields {
        int year, month, day, hour, minute, second;
        int64_t fracTicks;  // below one second
        int dayOfWeek;      // 0 = Sunday
    };
    Fields Local() const;  // by offsetMinutes
    Fields Utc() const;

    DateTime AddSeconds(double s) const;
    // The same local wall-clock time `days` calendar days later, also across daylight saving.
    DateTime AddDays(int days) const;
    // Local midnight of the same local day.
    DateTime Date() const;

    std::string ToIso() const;           // "2026-12-22T19:00:00.0000000+01:00"
    std::string ToUniversalIso() const;  // "2026-12-22T18:00:00Z"
    // Reads "yyyy-MM-ddTHH:mm:ss", 0 to 7 fraction digits after a '.', then "Z", "+hh:mm",
    // "-hh:mm" or nothing (a local time). Independent of the locale. nullopt when the text is
    // not such a date-time, names a date that does not exist or lies outside MinTicks to
    // MaxTicks. The result carries the process time zone's offset, not the text's.
    static std::optional<DateTime> ParseIso(std::string_view text);
    // The device's short date text; on the desktop "M/d/yyyy" of the local date.
    std::string ShortDate() const;

    // Seconds from this instant to `later` (negative when `later` is earlier).
    double SecondsUntil(const DateTime& later) const;

    // Instants compare by ticks alone; the offset only says how to show them.
    friend bool operator==(const DateTime& a, const DateTime& b) { return a.ticks == b.ticks; }
    friend std::strong_ordering operator<=>(const DateTime& a, const DateTime& b) { return a.ticks <=> b.ticks; }
};

// The device's local wall clock. Unset it reads the system clock; tests fix it.
class WallClock : public EngineService {
public:
    explicit WallClock(Engine&) {}
    // The fixed time when set, else the system clock.
    DateTime Now() const;
    void SetNow(DateTime t) {
        fixed_ = t;
        source_ = nullptr;
    }
    void ClearNow() {
        fixed_.reset();
        source_ = nullptr;
    }
    // Moves the fixed time on by `seconds`; an unset clock becomes fixed at now + seconds.
    void Advance(double seconds) { SetNow(Now().AddSeconds(seconds)); }
    bool IsFixed() const { return fixed_.has_value() || source_ != nullptr; }
    // Every read asks `source` (tests: a clock that moves on between two reads); SetNow,
    // ClearNow and Advance drop it.
    void SetSource(std::function<DateTime()> source) { source_ = std::move(source); }

private:
    std::optional<DateTime> fixed_;
    std::function<DateTime()> source_;
};

}  // namespace platform
