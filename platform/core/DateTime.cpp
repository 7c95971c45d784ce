/*
 * Converts between UTC tick counts, calendar fields and ISO text. UTC fields come from pure
 * integer calendar arithmetic, while local times go through the C library's time zone rules, which
 * supply the offset stored beside the ticks. Parsing validates the text first, then takes the
 * local route if no zone is given and the arithmetic route otherwise. Both writers clamp to the
 * range that parsing accepts, so what they write can be read back.
 */
#include "platform/core/DateTime.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

namespace platform {
namespace {

constexpr int64_t kTicksPerMinute = 60 * DateTime::TicksPerSecond;
constexpr int64_t kTicksPerDay = 86400 * DateTime::TicksPerSecond;

// Rounds down where plain division rounds towards zero: FloorDiv(-1, 86400) is -1, not 0. Instants
// before 1970 need this to land on the previous day with a positive time within it.
constexpr int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr int64_t DaysFromCivil(int64_t y, int m, int d) {
    // Years are counted from March, which puts the leap day last. 1970-01-01 is thus day 306 of
    // year 1969: era 4, year 369 of the era, day 135080 of it, and 4 * 146097 + 135080 - 719468 =
    // 0.
    y -= m <= 2;
    const int64_t era = FloorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, with the same March-based year. Day 0 gives year 369 of era 4, day
// 306 and month index 10, which turn back into 1 January 1970.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

DateTime::Fields FieldsOf(int64_t ticks) {
    const int64_t days = FloorDiv(ticks, kTicksPerDay);
    const int64_t inDay = ticks - days * kTicksPerDay;
    DateTime::Fields f{};
    CivilFromDays(days, f.year, f.month, f.day);
    const int64_t secs = inDay / DateTime::TicksPerSecond;
    f.hour = static_cast<int>(secs / 3600);
    f.minute = static_cast<int>(secs / 60 % 60);
    f.second = static_cast<int>(secs % 60);
    f.fracTicks = inDay % DateTime::TicksPerSecond;
    // The remainder lies in -6..6, and adding 11 keeps it positive: day 0 gives 4 (Thursday), day
    // -1 gives 3 (Wednesday).
    f.dayOfWeek = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    return f;
}

// Offset of the process time zone at an instant, in minutes east of UTC.
int LocalOffsetAt(int64_t ticks) {
    tzset();  // localtime_r need not read a changed TZ on its own
    const time_t t = static_cast<time_t>(FloorDiv(ticks, DateTime::TicksPerSecond));
    struct tm tm {};
    if (!localtime_r(&t, &tm)) return 0;
    return static_cast<int>(tm.tm_gmtoff / 60);
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, since it indexes the table; ParseIso tests it before calling.
int DaysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Reads exactly `n` decimal digits at `pos`.
bool Digits(std::string_view s, size_t& pos, size_t n, int& out) {
    if (pos + n > s.size()) return false;
    int v = 0;
    for (size_t i = 0; i < n; ++i) {
        const char c = s[pos + i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    // Reached only on a full match, so a failed read leaves both pos and out untouched.
    out = v;
    pos += n;
    return true;
}

bool Expect(std::string_view s, size_t& pos, char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

}  // namespace

const int64_t DateTime::MinTicks = DaysFromCivil(1, 1, 2) * kTicksPerDay;
const int64_t DateTime::MaxTicks = DaysFromCivil(9999, 12, 31) * kTicksPerDay - TicksPerSecond;

namespace {

// The instant as the writers show it: within the range both forms can carry.
DateTime Writable(const DateTime& t) {
    if (t.ticks >= DateTime::MinTicks && t.ticks <= DateTime::MaxTicks) return t;
    return DateTime::FromUtcTicks(t.ticks < DateTime::MinTicks ? DateTime::MinTicks : DateTime::MaxTicks);
}

std::optional<DateTime> InRange(DateTime t) {
    if (t.ticks < DateTime::MinTicks || t.ticks > DateTime::MaxTicks) return std::nullopt;
    return t;
}

}  // namespace

DateTime DateTime::FromLocal(int y, int mo, int d, int h, int mi, int s, int64_t fracTicks) {
    // Whole seconds hidden in the fraction roll into the seconds, so mktime normalises them.
    const int64_t carry = FloorDiv(fracTicks, TicksPerSecond);
    // The rest is in 0..9999999 even for a negative fraction: 25000000 becomes 2 seconds and
    // 5000000 ticks, and -1 becomes -1 second and 9999999 ticks.
    fracTicks -= carry * TicksPerSecond;
    struct tm tm {};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s + static_cast<int>(carry);
    tm.tm_isdst = -1;  // let the zone's rules decide
    const time_t t = mktime(&tm);
    DateTime out;
    out.ticks = static_cast<int64_t>(t) * TicksPerSecond + fracTicks;
    // Valid only after mktime, which fills in the offset in force at the resolved instant.
    out.offsetMinutes = static_cast<int>(tm.tm_gmtoff / 60);
    return out;
}

DateTime DateTime::FromUtcTicks(int64_t ticks) {
    DateTime out;
    out.ticks = ticks;
    out.offsetMinutes = LocalOffsetAt(ticks);
    return out;
}

// Shifts the instant by the offset and splits it as if it were UTC, so it uses the stored offset
// even if TZ has changed since.
DateTime::Fields DateTime::Local() const { return FieldsOf(ticks + offsetMinutes * kTicksPerMinute); }

DateTime::Fields DateTime::Utc() const { return FieldsOf(ticks); }

DateTime DateTime::AddSeconds(double s) const {
    // Far past either end of the writable range, the step is cut so the sum cannot overflow.
    constexpr double kLimit = 4e18;
    double step = s * static_cast<double>(TicksPerSecond);
    // clamp would let a NaN through, and rounding a NaN to an integer has no defined result; it
    // counts as no step.
    if (std::isnan(step)) step = 0;
    step = std::clamp(step, -kLimit, kLimit);
    return FromUtcTicks(ticks + static_cast<int64_t>(std::llround(step)));
}

// Changes the day field and lets mktime normalise it instead of adding 86400 seconds per day,
// because a local day with a clock change is not 24 hours long.
DateTime DateTime::AddDays(int days) const {
    const Fields f = Local();
    return FromLocal(f.year, f.month, f.day + days, f.hour, f.minute, f.second, f.fracTicks);
}

DateTime DateTime::Date() const {
    const Fields f = Local();
    return FromLocal(f.year, f.month, f.day);
}

std::string DateTime::ToIso() const {
    if (ticks < MinTicks || ticks > MaxTicks) return Writable(*this).ToIso();
    const Fields f = Local();
    // The sign is written separately: for -90 minutes, dividing the signed value would put a
    // second minus in the minutes, and for -30 the hour would lose its sign.
    const int off = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:07}{}{:02}:{:02}", f.year, f.month, f.day, f.hour,
                       f.minute, f.second, f.fracTicks, offsetMinutes < 0 ? '-' : '+', off / 60, off % 60);
}

std::string DateTime::ToUniversalIso() const {
    // The fraction is cut off, not rounded.
    const Fields f = Writable(*this).Utc();
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", f.year, f.month, f.day, f.hour, f.minute, f.second);
}

std::optional<DateTime> DateTime::ParseIso(std::string_view s) {
    size_t p = 0;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    if (!Digits(s, p, 4, y) || !Expect(s, p, '-') || !Digits(s, p, 2, mo) || !Expect(s, p, '-') ||
        !Digits(s, p, 2, d) || !Expect(s, p, 'T') || !Digits(s, p, 2, h) || !Expect(s, p, ':') ||
        !Digits(s, p, 2, mi) || !Expect(s, p, ':') || !Digits(s, p, 2, sec))
        return std::nullopt;
    // Must come before FromLocal, which would roll 30 February into March instead of refusing it.
    if (mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h > 23 || mi > 59 || sec > 59) return std::nullopt;

    int64_t frac = 0;
    if (p < s.size() && s[p] == '.') {
        ++p;
        int n = 0;
        while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
            if (++n > 7) return std::nullopt;
            frac = frac * 10 + (s[p++] - '0');
        }
        if (n == 0) return std::nullopt;
        // Pads to seven digits so the number counts ticks: ".25" reads as 25 and becomes 2500000.
        for (; n < 7; ++n) frac *= 10;
    }

    if (p == s.size()) return InRange(FromLocal(y, mo, d, h, mi, sec, frac));

    int offset = 0;
    if (s[p] == 'Z') {
        ++p;
    } else if (s[p] == '+' || s[p] == '-') {
        const int sign = s[p++] == '-' ? -1 : 1;
        int oh = 0, om = 0;
        if (!Digits(s, p, 2, oh) || !Expect(s, p, ':') || !Digits(s, p, 2, om) || oh > 14 || om > 59)
            return std::nullopt;
        offset = sign * (oh * 60 + om);
    } else {
        return std::nullopt;
    }
    if (p != s.size()) return std::nullopt;

    // Computed without mktime, so the process time zone has no influence on the instant: 19:00 at
    // +01:00 is 19:00 minus 60 minutes, or 18:00 UTC.
    const int64_t local = (DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + sec) * TicksPerSecond + frac;
    return InRange(FromUtcTicks(local - offset * kTicksPerMinute));
}

std::string DateTime::ShortDate() const {
    const Fields f = Local();
    return fmt::format("{}/{}/{:04}", f.month, f.day, f.year);
}

double DateTime::SecondsUntil(const DateTime& later) const {
    return static_cast<double>(later.ticks - ticks) / static_cast<double>(TicksPerSecond);
}

DateTime WallClock::Now() const {
    // Checked first because SetSource leaves an earlier fixed time in place.
    if (source_) return source_();
    if (fixed_) return *fixed_;
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, DateTime::TicksPerSecond>>;
    const auto since = std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch());
    return DateTime::FromUtcTicks(since.count());
}

}  // namespace platform
