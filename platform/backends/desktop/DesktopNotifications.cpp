/*
 * Keeps reminders in a list sorted by due time, mirrors it to a JSON file and hands those that
 * come due to a presenter. Sending, cancelling, clearing and polling first load the file once,
 * then change the list and only mark it dirty. The end of the frame, or the destructor, writes the
 * file; when units are in use, a write that succeeds posts ids and due times to a background job.
 * Its results wait until a later poll collects them, and the latest one decides whether timers or
 * this process show what falls due.
 */
#include "platform/backends/desktop/DesktopNotifications.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "platform/backends/desktop/NotificationUnits.h"
#include "platform/core/Files.h"
#include "platform/core/Json.h"
#include "platform/store/DataFolder.h"

namespace platform {
namespace {

using Json = nlohmann::ordered_json;

constexpr int kFormat = 1;
// A day's plan is 31 entries of a few hundred bytes; these caps are hundreds of times that and
// keep a damaged or planted schedule from slowing the start.
constexpr size_t kMaxScheduleBytes = 1024 * 1024;
constexpr size_t kMaxScheduleEntries = 4096;

Json OptionsToJson(const NotificationOptions& o) {
    Json actions = Json::array();
    for (const auto& a : o.actions) actions.push_back({{"identifier", a.identifier}, {"title", a.title}});
    return {{"backgroundColor", {o.backgroundColor.r, o.backgroundColor.g, o.backgroundColor.b, o.backgroundColor.a}},
            {"sound", o.sound},
            {"vibrate", o.vibrate},
            {"lights", o.lights},
            {"bigIcon", o.bigIcon},
            {"soundName", o.soundName},
            {"channelId", o.channelId},
            {"actions", std::move(actions)}};
}

// Missing members keep their defaults; members of the wrong kind make the entry unreadable.
bool OptionsFromJson(const Json& j, NotificationOptions& o) {
    if (!j.is_object()) return false;
    auto flag = [&](const char* key, bool& out) {
        if (!j.contains(key)) return true;
        if (!j[key].is_boolean()) return false;
        out = j[key].get<bool>();
        return true;
    };
    auto text = [&](const char* key, std::string& out) {
        if (!j.contains(key)) return true;
        if (!j[key].is_string()) return false;
        out = j[key].get<std::string>();
        return true;
    };
    // The chain stops at the first bad member, so o may be half filled on false; FromJson then
    // discards the whole entry.
    if (!flag("sound", o.sound) || !flag("vibrate", o.vibrate) || !flag("lights", o.lights) ||
        !text("bigIcon", o.bigIcon) || !text("soundName", o.soundName) || !text("channelId", o.channelId))
        return false;
    if (j.contains("backgroundColor")) {
        const Json& c = j["backgroundColor"];
        if (!c.is_array() || c.size() != 4) return false;
        for (const auto& v : c)
            // A float must hold it: an infinite colour would be written back as null.
            if (!JsonNumber(v, -FLT_MAX, FLT_MAX)) return false;
        o.backgroundColor = {c[0].get<float>(), c[1].get<float>(), c[2].get<float>(), c[3].get<float>()};
    }
    if (j.contains("actions")) {
        if (!j["actions"].is_array()) return false;
        for (const auto& a : j["actions"]) {
            if (!a.is_object() || !a.contains("identifier") || !a["identifier"].is_string() || !a.contains("title") ||
                !a["title"].is_string())
                return false;
            o.actions.push_back({a["identifier"].get<std::string>(), a["title"].get<std::string>()});
        }
    }
    return true;
}

}  // namespace

// Reconciles the units in a job off the frame. Only the newest schedule matters: one posted
// while a reconcile runs waits, and a later one replaces it.
class DesktopNotifications::Syncer {
public:
    Syncer(Jobs& jobs, std::unique_ptr<NotificationUnits> units)
        : jobs_(jobs), s_(std::make_shared<Shared>(std::move(units))) {}
    // A schedule posted just before exit is still reconciled.
    ~Syncer() { Flush(); }
    // Leaves the newest schedule in next and starts a job only when none runs. If A is being
    // reconciled while B and then C are posted, C overwrites B and only C is reconciled after A.
    void Post(std::vector<UnitReminder> reminders, DateTime now) {
        std::lock_guard lock(s_->mutex);
        s_->next = Batch{std::move(reminders), now};
        if (s_->running) return;  // the running job takes it when it is done with the last
        s_->running = true;
        // The lambda holds its own reference to the shared state, so the state lives as long as
        // the job does.
        job_ = jobs_.Start([s = s_] { return s->Step(); });
    }
    std::vector<NotificationUnits::Result> Take() {
        std::lock_guard lock(s_->mutex);
        return std::exchange(s_->results, {});
    }
    void Flush() { jobs_.Finish(job_); }

private:
    struct Batch {
        std::vector<UnitReminder> reminders;
        DateTime now;
    };
    struct Shared {
        explicit Shared(std::unique_ptr<NotificationUnits> u) : units(std::move(u)) {}
        // One reconcile per step; the job ends when no schedule is waiting.
        JobStep Step() {
            // The batch is moved out under the lock but reconciled without it; otherwise a Post on
            // the frame would wait for the external commands Reconcile runs.
            Batch batch;
            {
                std::lock_guard lock(mutex);
                if (!next) {
                    // Cleared under the same lock that found next empty: a Post either comes
                    // before and its batch is seen here, or comes after and starts a new job. No
                    // schedule is left lying between the two.
                    running = false;
                    return JobStep::Done;
                }
                batch = std::move(*next);
                next.reset();
            }
            NotificationUnits::Result r = units->Reconcile(batch.reminders, batch.now);
            std::lock_guard lock(mutex);
            results.push_back(std::move(r));
            return JobStep::More;
        }
        std::unique_ptr<NotificationUnits> units;  // the job's only: one job runs at a time
        std::mutex mutex;
        std::optional<Batch> next;                       // guarded by mutex
        std::vector<NotificationUnits::Result> results;  // guarded by mutex
        bool running = false;                            // guarded by mutex: a job is started
    };

    Jobs& jobs_;
    std::shared_ptr<Shared> s_;
    JobHandle job_;
};

DesktopNotifications::DesktopNotifications(Engine& engine, std::filesystem::path folder,
                                           std::unique_ptr<NotificationPresenter> presenter, std::string appName,
                                           std::unique_ptr<NotificationUnits> units)
    : engine_(engine), presenter_(std::move(presenter)) {
    std::string error;
    const std::filesystem::path dir = UserDataFolder(folder.string(), &error);
    if (dir.empty())
        engine_.log().Error("notifications: " + error + "; reminders are kept for this run only");
    else
        path_ = dir / FileName;
    if (!presenter_) presenter_ = MakeLibnotifyPresenter(appName);
    // Units derived from a schedule that lives in memory only would outlive it.
    if (units && !path_.empty()) syncer_ = std::make_unique<Syncer>(engine_.jobs(), std::move(units));
}

// The order matters: Write posts the last schedule to the syncer, and destroying the syncer waits
// for it. With the syncer gone first, SyncUnits would do nothing and the units would lag behind
// the file.
DesktopNotifications::~DesktopNotifications() {
    if (dirty_) Write();
    syncer_.reset();
}

void DesktopNotifications::OnEndOfFrame() {
    if (dirty_) Write();
}

// Only schedules already posted are waited for; a change still marked dirty reaches the syncer
// with the next Write.
void DesktopNotifications::FlushUnits() {
    if (syncer_) syncer_->Flush();
    TakeUnitResults();
}

std::string DesktopNotifications::ToJson(const Schedule& schedule) {
    Json list = Json::array();
    for (const auto& p : schedule.pending)
        list.push_back({{"id", p.id},
                        {"due", p.due.ToIso()},
                        {"title", p.title},
                        {"message", p.message},
                        {"options", OptionsToJson(p.options)}});
    Json shown = Json::array();
    for (const auto& n : schedule.shown) shown.push_back({{"id", n.id}, {"bus", n.bus}, {"owner", n.owner}});
    Json doc = {{"format", kFormat}, {"pending", std::move(list)}};
    if (!schedule.shown.empty()) doc["shown"] = std::move(shown);
    if (!schedule.enabled) doc["enabled"] = false;
    // Texts come from settings files; a stray invalid byte must not make the write throw.
    return doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::optional<DesktopNotifications::Schedule> DesktopNotifications::ReadSchedule(const std::filesystem::path& path,
                                                                                 int* skipped, std::string* error) {
    if (skipped) *skipped = 0;
    FileText text = ReadRegularFile(path, kMaxScheduleBytes);
    if (!text) {
        if (text.missing) return Schedule{};
        if (error) *error = text.error;
        return std::nullopt;
    }
    std::string why;
    Schedule s;
    if (!FromJson(text.text, s, skipped, &why)) {
        if (error) *error = path.string() + " is " + why;
        return std::nullopt;
    }
    return s;
}

// Checks the document as a whole, reads the entries one by one, squeezes out replaced ones, then
// sorts. The output is reset first, so it is empty after a failure.
bool DesktopNotifications::FromJson(const std::string& text, Schedule& schedule, int* skipped, std::string* error) {
    schedule = Schedule{};
    std::vector<Pending>& out = schedule.pending;
    if (skipped) *skipped = 0;
    JsonResult parsed = ParseJson(text, {.maxBytes = kMaxScheduleBytes, .maxDepth = 8});
    const nlohmann::json& doc = parsed.value;
    if (!parsed || !doc.is_object() || !doc.contains("pending") || !doc["pending"].is_array()) {
        if (error)
            *error = parsed ? "not a notification schedule" : "not a notification schedule (" + parsed.error + ")";
        return false;
    }
    // Later entries for an id replace earlier ones; kept by position so the pass stays linear.
    std::unordered_map<int, size_t> byId;
    std::vector<bool> replaced;
    size_t seen = 0;
    for (const auto& e : doc["pending"]) {
        if (++seen > kMaxScheduleEntries) {
            if (skipped) ++*skipped;
            continue;
        }
        Pending p;
        // contains comes before each lookup because operator[] on a const JSON object has
        // undefined behaviour for a missing key.
        bool ok = e.is_object() && e.contains("id") && e.contains("due") && e["due"].is_string() &&
                  e.contains("title") && e["title"].is_string() && e.contains("message") && e["message"].is_string();
        if (ok) {
            const auto id = e["id"].is_number_integer() ? JsonInt(e["id"], INT32_MIN, INT32_MAX) : std::nullopt;
            auto due = DateTime::ParseIso(e["due"].get<std::string>());
            ok = id.has_value() && due.has_value() &&
                 (!e.contains("options") || OptionsFromJson(e["options"], p.options));
            if (ok) {
                p.id = *id;
                p.due = *due;
                p.title = e["title"].get<std::string>();
                p.message = e["message"].get<std::string>();
            }
        }
        if (!ok) {
            if (skipped) ++*skipped;
            continue;
        }
        // One pending notification per id, as the scheduling keeps it.
        if (auto [it, fresh] = byId.try_emplace(p.id, out.size()); !fresh) {
            // The older entry is only flagged; erasing it here would shift the positions stored in
            // byId.
            replaced[it->second] = true;
            it->second = out.size();
        }
        out.push_back(std::move(p));
        replaced.push_back(false);
    }
    // Moves the surviving entries down over the flagged ones. For ids 7, 9, 7 the flags are true,
    // false, false: entry 1 moves to slot 0, entry 2 to slot 1, kept ends at 2 and the last slot
    // is erased.
    size_t kept = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        if (replaced[i]) continue;
        if (kept != i) out[kept] = std::move(out[i]);
        ++kept;
    }
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(kept), out.end());
    // SendNotification and DeliverDue rely on this order; the sort is stable, so entries due at
    // the same time stay in file order.
    std::stable_sort(out.begin(), out.end(), [](const Pending& a, const Pending& b) { return a.due < b.due; });
    if (doc.contains("enabled") && doc["enabled"].is_boolean()) schedule.enabled = doc["enabled"].get<bool>();
    if (doc.contains("shown") && doc["shown"].is_array()) {
        for (const auto& n : doc["shown"]) {
            // The range is checked on the 64-bit value before the cast: 4294967296 would otherwise
            // become id 0. Negative ids are refused because the library does not store them as
            // unsigned.
            if (!n.is_object() || !n.contains("id") || !n["id"].is_number_unsigned() || !n.contains("bus") ||
                !n["bus"].is_string() || !n.contains("owner") || !n["owner"].is_string() ||
                n["id"].get<uint64_t>() > UINT32_MAX) {
                if (skipped) ++*skipped;
                continue;
            }
            schedule.shown.push_back({static_cast<uint32_t>(n["id"].get<uint64_t>()), n["bus"].get<std::string>(),
                                      n["owner"].get<std::string>()});
        }
    }
    return true;
}

bool DesktopNotifications::FromJson(const std::string& text, std::vector<Pending>& out, int* skipped,
                                    std::string* error) {
    Schedule s;
    const bool ok = FromJson(text, s, skipped, error);
    out = std::move(s.pending);
    return ok;
}

void DesktopNotifications::EnsureLoaded() {
    if (loaded_) return;
    // Set before reading, so a file that cannot be read is reported once and not tried again at
    // each call.
    loaded_ = true;
    if (path_.empty()) return;
    std::string error;
    int skipped = 0;
    auto loaded = ReadSchedule(path_, &skipped, &error);
    if (!loaded) {
        // The next change rewrites the file whole; until then it stays as it is.
        engine_.log().Error("notifications: " + error + "; starting with no reminders");
        // Posts an empty list, which makes Reconcile take away units left from earlier runs, whose
        // reminders this run does not know.
        SyncUnits();
        return;
    }
    // pending_ refers to the vector inside schedule_, so it shows the loaded entries after this
    // assignment.
    schedule_ = std::move(*loaded);
    if (skipped > 0)
        engine_.log().Error("notifications: skipped " + std::to_string(skipped) + " unreadable entries in " +
                            path_.string());
    const DateTime now = engine_.Service<WallClock>().Now();
    const size_t before = pending_.size();
    // One due exactly now is kept and left to DeliverDue; only earlier ones go.
    std::erase_if(pending_, [&](const Pending& p) { return p.due < now; });
    // Save leads to a Write at the end of the frame, which syncs the units itself; with nothing to
    // write they have to be synced from here.
    if (pending_.size() != before || skipped > 0)
        Save();
    else
        SyncUnits();  // repair: the units are brought in line with the file as it is
}

void DesktopNotifications::Write() {
    // Cleared before trying, so after a failed write the next attempt comes with the next change,
    // not with every frame.
    dirty_ = false;
    if (path_.empty()) return;
    // `lastline --notify` may have recorded what it showed since this run read the file; those
    // records stay, so the next launch can close them (unless this run closed them already).
    if (auto disk = ReadSchedule(path_, nullptr, nullptr)) {
        auto known = [](const std::vector<ShownNotification>& list, const ShownNotification& n) {
            return std::find(list.begin(), list.end(), n) != list.end();
        };
        // The file still lists records this run has closed, since it predates the clearing;
        // without the closedRecords_ test they would come back with this write. Only shown records
        // are taken from disk; the pending list in memory replaces the one there.
        for (const auto& n : disk->shown)
            if (!known(schedule_.shown, n) && !known(closedRecords_, n)) schedule_.shown.push_back(n);
    }
    std::string error;
    if (!WriteFileAtomically(path_, ToJson(schedule_), &error)) {
        engine_.log().Error("notifications: " + error + "; the schedule on disk is the previous one");
        // The units are left alone too, so they keep matching the schedule that is still on disk.
        return;
    }
    SyncUnits();
}

// Turned-off reminders post an empty list, so the existing units are removed. Only id and due time
// go along; the service a timer starts is given the id, not the texts.
void DesktopNotifications::SyncUnits() {
    if (!syncer_) return;
    std::vector<UnitReminder> reminders;
    if (schedule_.enabled)
        for (const auto& p : pending_) reminders.push_back({p.id, p.due});
    syncer_->Post(std::move(reminders), engine_.Service<WallClock>().Now());
}

// Results come oldest first, so timers_ ends up describing the latest reconcile; until the first
// arrives it is false and this process shows the reminders.
void DesktopNotifications::TakeUnitResults() {
    if (!syncer_) return;
    for (const auto& r : syncer_->Take()) {
        for (const auto& e : r.errors) engine_.log().Error(e);
        if (!r.notice.empty() && !noticeLogged_) {
            engine_.log().Info(r.notice);
            noticeLogged_ = true;
        }
        timers_ = r.mode == NotificationUnits::Mode::Timers;
    }
}

int DesktopNotifications::SendNotification(int id, int64_t delaySeconds, const std::string& title,
                                           const std::string& message, const NotificationOptions& options) {
    EnsureLoaded();
    // A negative delay counts as 0: -5 gives a reminder due now, handled by the next poll that
    // passes the one-second gate.
    Pending p{id,
              engine_.Service<WallClock>().Now().AddSeconds(static_cast<double>(std::max<int64_t>(delaySeconds, 0))),
              title, message, options};
    // An id has at most one pending reminder, so sending it again replaces the old one. It is
    // removed before the search below because erasing would invalidate the position found.
    std::erase_if(pending_, [&](const Pending& q) { return q.id == id; });
    // Finds the first entry due later than the new one, so equal times keep the order of sending:
    // a reminder due at 20 goes into 10, 20, 30 at index 2.
    auto at = std::upper_bound(pending_.begin(), pending_.end(), p.due,
                               [](const DateTime& due, const Pending& q) { return due < q.due; });
    pending_.insert(at, std::move(p));
    Save();
    return id;
}

void DesktopNotifications::CancelNotification(int id) {
    EnsureLoaded();
    if (std::erase_if(pending_, [&](const Pending& q) { return q.id == id; }) > 0) Save();
}

// CloseShown covers what this presenter showed; the records cover other runs and, through OnPoll,
// this one as well. They are copied to closedRecords_ before the list is cleared, since Write
// needs them to recognise those still in the file.
void DesktopNotifications::ClearShowedNotifications() {
    EnsureLoaded();
    presenter_->CloseShown();
    if (!schedule_.shown.empty()) {
        presenter_->CloseRecorded(schedule_.shown);
        closedRecords_.insert(closedRecords_.end(), schedule_.shown.begin(), schedule_.shown.end());
        schedule_.shown.clear();
        Save();
    }
}

const std::vector<DesktopNotifications::Pending>& DesktopNotifications::PendingNotifications() {
    EnsureLoaded();
    return pending_;
}

void DesktopNotifications::OnPoll() {
    const double now = engine_.time().realtime;
    // With a check at 10.0, a frame at 10.5 returns here and one at 11.0 goes on. The negative
    // start value lets the first poll through.
    if (lastCheck_ >= 0 && now - lastCheck_ < 1.0) return;
    lastCheck_ = now;
    EnsureLoaded();
    TakeUnitResults();
    DeliverDue();
    if (auto shown = presenter_->TakeShown(); !shown.empty()) {
        schedule_.shown.insert(schedule_.shown.end(), shown.begin(), shown.end());
        Save();
    }
    if (std::string error = presenter_->TakeError(); !error.empty())
        engine_.log().Warning("notifications: cannot reach the desktop's notification service (" + error +
                              "); reminders are not shown");
}

void DesktopNotifications::DeliverDue() {
    const DateTime now = engine_.Service<WallClock>().Now();
    // The list is sorted, so everything before the first entry still ahead of now is due; an entry
    // due exactly now counts as due.
    auto end = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return now < p.due; });
    if (end == pending_.begin()) return;
    // Taken off the schedule first: a presenter that fails drops it, it is never shown twice.
    std::vector<Pending> due(std::make_move_iterator(pending_.begin()), std::make_move_iterator(end));
    pending_.erase(pending_.begin(), end);
    Save();
    // The timers show them (also while the game runs); showing them here too would double them.
    if (timers_ || !schedule_.enabled) return;
    for (const auto& p : due) presenter_->Show(p.id, p.title, p.message, p.options);
}

}  // namespace platform
