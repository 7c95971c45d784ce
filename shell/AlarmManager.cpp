/*
 * Replaces the reminder plan as a whole: RegisterAlarm empties the registry, then registers one
 * reminder a day at FireHour local time, each with a randomly picked text. Clearing comes first,
 * so the ids are given out from 0 again; it also means that without a NotificationController no
 * reminders are left.
 */
#include "shell/AlarmManager.h"

#include "platform/core/Engine.h"
#include "platform/store/Store.h"
#include "shell/Alarm.h"
#include "shell/NotificationController.h"

namespace {
constexpr const char* kStar = "\u2B50";   // WHITE MEDIUM STAR
constexpr const char* kClock = "\u23F0";  // ALARM CLOCK
}  // namespace

void AlarmManager::RegisterAlarm(platform::Engine& e) {
    // One transaction for the whole plan: its dozens of keys cost one commit and one save.
    platform::StoreBatch batch(e.Service<platform::Store>());
    AllUnRegister(e);
    RegisterDailyAlarm(e);
}

// Gives four texts whatever the input's length: missing ones are framed as empty and extra ones
// ignored, so callers may index 0 to 3.
std::vector<std::string> AlarmManager::FramedTexts(const std::vector<std::string>& texts) {
    auto t = [&](size_t i) { return i < texts.size() ? texts[i] : std::string(); };
    auto frame = [](const char* emoji, const std::string& text) {
        return std::string(emoji) + " " + text + " " + emoji;
    };
    return {frame(kStar, t(0)), frame(kClock, t(1)), frame(kClock, t(2)), frame(kStar, t(3))};
}

void AlarmManager::RegisterDailyAlarm(platform::Engine& e) {
    NotificationController* ctl = NotificationController::Ins;
    if (!ctl) {
        e.log().Error("AlarmManager: no NotificationController to take the reminder texts from; nothing planned");
        return;
    }
    const std::string title = ctl->ProductName();
    e.log().Info("AppName" + title);
    const auto texts = FramedTexts(ctl->lstNoti);
    // The clock is read once: a plan that runs across midnight would otherwise skip a day.
    const platform::DateTime now = e.Service<platform::WallClock>().Now();
    for (int day = 0; day < DayCount; ++day) {
        const std::string key = KeyPrefix + std::to_string(day);
        const std::string& message = texts[static_cast<size_t>(e.random().Range(0, 4))];
        const platform::DateTime fire = GetFireTickAfterDays(now, day);
        // Once today's FireHour has passed, day 0 is not later than `now` and Register ignores it,
        // so the plan is one reminder shorter.
        Alarm::Register(e, key, title, message, fire, now);
    }
}

platform::DateTime AlarmManager::GetFireTickAfterDays(platform::Engine& e, int days) {
    return GetFireTickAfterDays(e.Service<platform::WallClock>().Now(), days);
}

platform::DateTime AlarmManager::GetFireTickAfterDays(platform::DateTime now, int days) {
    const auto today = now.Local();
    // Built from local calendar fields and not from 24-hour steps, so the hour holds across
    // daylight-saving changes. The day may pass the month's end, as in 30 + 5 = 35, and FromLocal
    // has to carry it over.
    return platform::DateTime::FromLocal(today.year, today.month, today.day + days, FireHour, 0, 0);
}

void AlarmManager::AllUnRegister(platform::Engine& e) { Alarm::AllUnregister(e); }
