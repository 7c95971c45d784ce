#pragma once
// The registry of scheduled reminders. Each registered notification gets the smallest free
// integer id; the id registered under a caller's key is kept in the store as "ALARM_" + key,
// and the whole registry as a JSON array under "Alarm", rewritten after every change:
//
//   [{"index":0,"title":"Last Line","msg":"⭐ ... ⭐","date":"2027-01-05T18:00:00Z"}, ...]
//
// ("date" is the fire time in universal time, to the second.) The registry is per engine, that
// is per launch: it is read from "Alarm" the first time any operation is used, and a stored
// text that is not such an array is logged and read as an empty registry.
//
// An id stored under a key can be stale: the registry is emptied at launch and its ids given
// out again, so a key's id from an earlier launch may meanwhile belong to another key's
// reminder of this launch. Such an id is not cancelled (that would cancel the other key's
// reminder, whose scheduling already replaced the old notification with that id); only the
// stale store entry is dropped.
#include <optional>
#include <string>
#include <vector>

#include "platform/core/DateTime.h"

namespace platform {
class Engine;
}

class Alarm {
public:
    struct Entry {
        int index = 0;
        std::string title;
        std::string msg;
        platform::DateTime date;  // when it fires
    };

    static constexpr const char* PREFIX = "ALARM_";
    static constexpr const char* StoreKey = "Alarm";

    // The registry in memory, loaded on first use.
    static std::vector<Entry>& entrys(platform::Engine& e);
    static int AlarmCount(platform::Engine& e);

    // Registers a notification for `alarmTime`; ignored (nothing registered or cancelled) when
    // that moment is not later than now.
    static void Register(platform::Engine& e, const std::string& key, const std::string& title,
                         const std::string& message, platform::DateTime alarmTime);
    // The same, with `now` read by the caller (a plan reads the clock once).
    static void Register(platform::Engine& e, const std::string& key, const std::string& title,
                         const std::string& message, platform::DateTime alarmTime, platform::DateTime now);
    // Registers a notification `intervalHours` from now, replacing what `key` had registered.
    static void Register(platform::Engine& e, const std::string& key, const std::string& title,
                         const std::string& message, double intervalHours);
    // Adds an entry under the first free id, schedules it, stores the registry; returns the id.
    static int RegisterInternal(platform::Engine& e, const std::string& title, const std::string& message,
                                platform::DateTime date);
    // Cancels what is registered under `key`, if anything, and forgets the key.
    static void Unregister(platform::Engine& e, const std::string& key);
    // Cancels the pending notification `index` and removes the entries with that id.
    static void UnregisterInternal(platform::Engine& e, int index);
    // A copy of the entries whose id is `index`.
    static std::vector<Entry> GetUnregisterEntrys(platform::Engine& e, int index);
    // Clears the notifications shown and empties the registry.
    static void AllUnregister(platform::Engine& e);
    // Reads the registry from "Alarm" when that key exists.
    static void Init(platform::Engine& e);

    // The stored form. FromJson gives nullopt (reason in `error`) for a text that is not a JSON
    // array of entries; members left out take their defaults (date: `now`).
    static std::string ToJson(const std::vector<Entry>& entries);
    static std::optional<std::vector<Entry>> FromJson(const std::string& text, platform::DateTime now,
                                                      std::string* error);

private:
    struct State;
    static State& GetState(platform::Engine& e);
    static void Store(platform::Engine& e);
    // Replaces what `key` had registered with a notification at `date`.
    static void RegisterAt(platform::Engine& e, const std::string& key, const std::string& title,
                           const std::string& message, platform::DateTime date);
};
