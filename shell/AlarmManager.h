#pragma once
// The daily plan: at every launch the registry is emptied and one reminder is registered for
// each of the 31 days from today, at 19:00 local time, titled with the product name and
// carrying one of NotificationController's four texts at random. A day whose 19:00 has passed
// is skipped.
#include <string>
#include <vector>

#include "platform/core/DateTime.h"

namespace platform {
class Engine;
}

class AlarmManager {
public:
    static constexpr int DayCount = 31;  // day offsets 0 to 30
    static constexpr int FireHour = 19;  // local time
    static constexpr const char* KeyPrefix = "DailyAlarm";

    // AllUnRegister, then RegisterDailyAlarm, as one store batch.
    static void RegisterAlarm(platform::Engine& e);
    // Plans the 31 reminders; needs NotificationController::Ins.
    static void RegisterDailyAlarm(platform::Engine& e);
    // The local calendar date of now plus `days` days, at 19:00:00 local time.
    static platform::DateTime GetFireTickAfterDays(platform::Engine& e, int days);
    // The same from a given `now`.
    static platform::DateTime GetFireTickAfterDays(platform::DateTime now, int days);
    // Empties the registry. Store keys "DailyAlarm" + day are left alone: nothing here writes
    // them (the per-key entries are "ALARM_" + key), so deleting them could only hit data that
    // belongs to something else.
    static void AllUnRegister(platform::Engine& e);

    // The four reminder texts framed by their emoji, from the first four of `texts` (missing
    // ones read as "").
    static std::vector<std::string> FramedTexts(const std::vector<std::string>& texts);
};
