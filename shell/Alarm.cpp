/*
 * Keeps three records of the reminders in step: the list in memory, its JSON text in the store and
 * the notifications scheduled through AlarmAndroid. The public Register overloads settle on a date
 * and pass it to RegisterAt, which drops the key's old reminder, has RegisterInternal pick an id,
 * schedule and store the list, and then notes the id under the key. State is reached through
 * GetState, which loads the stored list on first use. Changes set the store text at once, but only
 * RegisterAt and Unregister also call Save.
 */
#include "shell/Alarm.h"

#include <algorithm>
#include <climits>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Json.h"
#include "platform/store/Store.h"
#include "shell/AlarmAndroid.h"

using platform::DateTime;
using platform::Engine;

namespace {
// Tested after parsing, on top of the byte limit; a list of exactly this length is accepted.
constexpr size_t kMaxEntries = 4096;
}

// The registry of one launch, kept as an engine service so each engine (launch) loads its own.
struct Alarm::State {
    // In no fixed order: RegisterInternal sorts the list before its search and then appends the
    // new entry at the end.
    std::vector<Entry> entrys;
    // Which key registered each id during this launch; in memory only, to tell a stale stored
    // id from the key's own.
    std::map<int, std::string> keyOfIndex;
};

Alarm::State& Alarm::GetState(Engine& e) {
    if (auto* s = e.FindService<State>()) return *s;
    // The state has to be installed before Init runs, because Init calls GetState to fill it; the
    // other way round the two would call each other without end.
    State& s = e.SetService<State>(std::make_unique<State>());
    Init(e);
    return s;
}

std::vector<Alarm::Entry>& Alarm::entrys(Engine& e) { return GetState(e).entrys; }

int Alarm::AlarmCount(Engine& e) { return static_cast<int>(entrys(e).size()); }

// A missing key or an unreadable text leaves the list as it was, which is empty on first load. The
// stored text holds no keys, so loaded ids have no known owner in `keyOfIndex`.
void Alarm::Init(Engine& e) {
    auto& store = e.Service<platform::Store>();
    if (!store.HasKey(StoreKey)) return;
    std::string error;
    auto loaded = FromJson(store.GetString(StoreKey), e.Service<platform::WallClock>().Now(), &error);
    if (!loaded) {
        e.log().Error(std::string("Alarm: stored \"") + StoreKey + "\" is " + error + "; starting with no reminders");
        return;
    }
    GetState(e).entrys = std::move(*loaded);
}

std::string Alarm::ToJson(const std::vector<Entry>& entries) {
    // Ordered, so the members keep the entry's declaration order.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& en : entries)
        list.push_back({{"index", en.index}, {"title", en.title}, {"msg", en.msg}, {"date", en.date.ToUniversalIso()}});
    // By default nlohmann's dump throws on invalid UTF-8; the replace handler writes a substitute
    // character, so an odd title cannot stop the registry from being stored.
    return list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// All or nothing: one bad entry rejects the whole list, and the reason names its position counted
// from 0. Unknown members are ignored.
std::optional<std::vector<Alarm::Entry>> Alarm::FromJson(const std::string& text, DateTime now, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<std::vector<Entry>> {
        if (error) *error = why;
        return std::nullopt;
    };
    // The registry holds one launch's 31 entries; the caps only stop a damaged or planted value.
    const platform::JsonResult parsed = platform::ParseJson(text, {.maxBytes = 1024 * 1024, .maxDepth = 4});
    if (!parsed) return fail("not JSON (" + parsed.error + ")");
    const nlohmann::json& j = parsed.value;
    if (!j.is_array()) return fail("not a JSON array");
    if (j.size() > kMaxEntries)
        return fail("a list of " + std::to_string(j.size()) + " entries, more than " + std::to_string(kMaxEntries));
    std::vector<Entry> out;
    for (size_t i = 0; i < j.size(); ++i) {
        const auto& o = j[i];
        const std::string where = "entry " + std::to_string(i);
        if (!o.is_object()) return fail(where + " is not an object");
        Entry en;
        en.date = now;
        if (o.contains("index")) {
            if (!o["index"].is_number_integer()) return fail(where + ": \"index\" is not an integer");
            // Read in 64 bits first so that the range is tested before narrowing: 3000000000 is
            // refused and not wrapped to a negative id.
            const auto v = o["index"].get<int64_t>();
            if (v < INT_MIN || v > INT_MAX) return fail(where + ": \"index\" is out of range");
            en.index = static_cast<int>(v);
        }
        for (auto [key, field] : {std::pair{"title", &en.title}, std::pair{"msg", &en.msg}}) {
            if (!o.contains(key)) continue;
            if (!o[key].is_string()) return fail(where + ": \"" + key + "\" is not a text");
            *field = o[key].get<std::string>();
        }
        if (o.contains("date")) {
            // A value that is not a string and a string that does not parse both end as nullopt
            // and share one error.
            auto d = o["date"].is_string() ? DateTime::ParseIso(o["date"].get<std::string>()) : std::nullopt;
            if (!d) return fail(where + ": \"date\" is not a date-time");
            en.date = *d;
        }
        out.push_back(std::move(en));
    }
    return out;
}

void Alarm::Store(Engine& e) { e.Service<platform::Store>().SetString(StoreKey, ToJson(entrys(e))); }

void Alarm::Register(Engine& e, const std::string& key, const std::string& title, const std::string& message,
                     DateTime alarmTime) {
    Register(e, key, title, message, alarmTime, e.Service<platform::WallClock>().Now());
}

void Alarm::Register(Engine& e, const std::string& key, const std::string& title, const std::string& message,
                     DateTime alarmTime, DateTime now) {
    // An alarm at exactly `now` gives 0 and is dropped. Returning before RegisterAt leaves the
    // key's earlier reminder in place.
    const double hours = now.SecondsUntil(alarmTime) / 3600.0;
    if (hours <= 0) return;
    // now + hours is alarmTime itself; taken as it is so that a second clock read cannot move it.
    RegisterAt(e, key, title, message, alarmTime);
}

// Has no test for a past moment, unlike the overloads that take a date. Half an hour, 0.5, becomes
// 1800 seconds.
void Alarm::Register(Engine& e, const std::string& key, const std::string& title, const std::string& message,
                     double intervalHours) {
    RegisterAt(e, key, title, message, e.Service<platform::WallClock>().Now().AddSeconds(intervalHours * 3600.0));
}

void Alarm::RegisterAt(Engine& e, const std::string& key, const std::string& title, const std::string& message,
                       DateTime date) {
    // Goes first so that the key's old id is free again and can be reused; run after the new id is
    // stored, it would cancel the new reminder.
    Unregister(e, key);
    const int id = RegisterInternal(e, title, message, date);
    GetState(e).keyOfIndex[id] = key;
    auto& store = e.Service<platform::Store>();
    store.SetInt(PREFIX + key, id);
    store.Save();
}

int Alarm::RegisterInternal(Engine& e, const std::string& title, const std::string& message, DateTime date) {
    auto& list = entrys(e);
    // With distinct ids from 0 up in sorted order, each entry sits at the position equal to its id
    // until the first gap. Ids 0, 1, 3 match at positions 0 and 1, then 3 is found at 2, so the
    // new id is 2; without a gap it is the list's size.
    std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.index < b.index; });
    int id = 0;
    while (id < static_cast<int>(list.size()) && list[static_cast<size_t>(id)].index == id) ++id;
    list.push_back(Entry{id, title, message, date});
    AlarmAndroid::Register(e, id, title, message, date);
    Store(e);
    return id;
}

// An id without a known owner comes from before this launch's registrations and is cancelled too.
// If the key holds 3 but 3 now belongs to another key, only the store entry goes.
void Alarm::Unregister(Engine& e, const std::string& key) {
    auto& store = e.Service<platform::Store>();
    const std::string storeKey = PREFIX + key;
    if (!store.HasKey(storeKey)) return;
    const int id = store.GetInt(storeKey, -1);
    auto& owners = GetState(e).keyOfIndex;
    // A stale id now held by another key's reminder of this launch: cancelling it would cancel
    // that reminder; the notification this key once had under the id is already replaced.
    if (auto it = owners.find(id); it == owners.end() || it->second == key) UnregisterInternal(e, id);
    store.DeleteKey(storeKey);
    store.Save();
}

// Removes the notification, the entry and the owner together, so the next RegisterInternal may
// hand the id out again. The id stored under the key is left to Unregister.
void Alarm::UnregisterInternal(Engine& e, int index) {
    // Cancelled also when no entry has the id: the notification may stem from an earlier launch.
    AlarmAndroid::Unregister(e, index);
    std::erase_if(entrys(e), [&](const Entry& en) { return en.index == index; });
    GetState(e).keyOfIndex.erase(index);
    Store(e);
}

std::vector<Alarm::Entry> Alarm::GetUnregisterEntrys(Engine& e, int index) {
    std::vector<Entry> out;
    for (const auto& en : entrys(e))
        if (en.index == index) out.push_back(en);
    return out;
}

// The ids stored under the callers' keys remain and become stale. The next Register or Unregister
// for such a key compares the id with `keyOfIndex`, which is why that map is emptied along with
// the list.
void Alarm::AllUnregister(Engine& e) {
    AlarmAndroid::AllUnregister(e);
    auto& s = GetState(e);
    s.entrys.clear();
    s.keyOfIndex.clear();
    Store(e);
}
