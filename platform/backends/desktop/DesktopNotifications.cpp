#include "platform/backends/desktop/DesktopNotifications.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "platform/core/Files.h"
#include "platform/core/Json.h"
#include "platform/store/DataFolder.h"

namespace platform {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kFileName = "notifications.json";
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
    if (!flag("sound", o.sound) || !flag("vibrate", o.vibrate) || !flag("lights", o.lights) ||
        !text("bigIcon", o.bigIcon) || !text("soundName", o.soundName) || !text("channelId", o.channelId))
        return false;
    if (j.contains("backgroundColor")) {
        const Json& c = j["backgroundColor"];
        if (!c.is_array() || c.size() != 4) return false;
        for (const auto& v : c)
            if (!v.is_number()) return false;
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

DesktopNotifications::DesktopNotifications(Engine& engine, std::filesystem::path folder,
                                           std::unique_ptr<NotificationPresenter> presenter, std::string appName)
    : engine_(engine), presenter_(std::move(presenter)) {
    std::string error;
    const std::filesystem::path dir = UserDataFolder(folder.string(), &error);
    if (dir.empty())
        engine_.log().Error("notifications: " + error + "; reminders are kept for this run only");
    else
        path_ = dir / kFileName;
    if (!presenter_) presenter_ = MakeLibnotifyPresenter(appName);
}

DesktopNotifications::~DesktopNotifications() {
    if (dirty_) Write();
}

void DesktopNotifications::OnEndOfFrame() {
    if (dirty_) Write();
}

std::string DesktopNotifications::ToJson(const std::vector<Pending>& pending) {
    Json list = Json::array();
    for (const auto& p : pending)
        list.push_back({{"id", p.id},
                        {"due", p.due.ToIso()},
                        {"title", p.title},
                        {"message", p.message},
                        {"options", OptionsToJson(p.options)}});
    const Json doc = {{"format", kFormat}, {"pending", std::move(list)}};
    // Texts come from settings files; a stray invalid byte must not make the write throw.
    return doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

bool DesktopNotifications::FromJson(const std::string& text, std::vector<Pending>& out, int* skipped,
                                    std::string* error) {
    out.clear();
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
            replaced[it->second] = true;
            it->second = out.size();
        }
        out.push_back(std::move(p));
        replaced.push_back(false);
    }
    size_t kept = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        if (replaced[i]) continue;
        if (kept != i) out[kept] = std::move(out[i]);
        ++kept;
    }
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(kept), out.end());
    std::stable_sort(out.begin(), out.end(), [](const Pending& a, const Pending& b) { return a.due < b.due; });
    return true;
}

void DesktopNotifications::EnsureLoaded() {
    if (loaded_) return;
    loaded_ = true;
    if (path_.empty()) return;
    FileText text = ReadRegularFile(path_, kMaxScheduleBytes);
    if (!text) {
        if (!text.missing) engine_.log().Error("notifications: " + text.error + "; starting with no reminders");
        return;
    }
    std::string error;
    int skipped = 0;
    if (!FromJson(text.text, pending_, &skipped, &error)) {
        // The next change rewrites the file whole; until then it stays as it is.
        engine_.log().Error("notifications: " + path_.string() + " is " + error + "; starting with no reminders");
        pending_.clear();
        return;
    }
    if (skipped > 0)
        engine_.log().Error("notifications: skipped " + std::to_string(skipped) + " unreadable entries in " +
                            path_.string());
    const DateTime now = engine_.Service<WallClock>().Now();
    const size_t before = pending_.size();
    std::erase_if(pending_, [&](const Pending& p) { return p.due < now; });
    if (pending_.size() != before || skipped > 0) Save();
}

void DesktopNotifications::Write() {
    dirty_ = false;
    if (path_.empty()) return;
    std::string error;
    if (!WriteFileAtomically(path_, ToJson(pending_), &error))
        engine_.log().Error("notifications: " + error + "; the schedule on disk is the previous one");
}

int DesktopNotifications::SendNotification(int id, int64_t delaySeconds, const std::string& title,
                                           const std::string& message, const NotificationOptions& options) {
    EnsureLoaded();
    Pending p{id,
              engine_.Service<WallClock>().Now().AddSeconds(static_cast<double>(std::max<int64_t>(delaySeconds, 0))),
              title, message, options};
    std::erase_if(pending_, [&](const Pending& q) { return q.id == id; });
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

void DesktopNotifications::ClearShowedNotifications() { presenter_->CloseShown(); }

const std::vector<DesktopNotifications::Pending>& DesktopNotifications::PendingNotifications() {
    EnsureLoaded();
    return pending_;
}

void DesktopNotifications::OnPoll() {
    const double now = engine_.time().realtime;
    if (lastCheck_ >= 0 && now - lastCheck_ < 1.0) return;
    lastCheck_ = now;
    EnsureLoaded();
    DeliverDue();
    if (std::string error = presenter_->TakeError(); !error.empty())
        engine_.log().Warning("notifications: cannot reach the desktop's notification service (" + error +
                              "); reminders are not shown");
}

void DesktopNotifications::DeliverDue() {
    const DateTime now = engine_.Service<WallClock>().Now();
    auto end = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return now < p.due; });
    if (end == pending_.begin()) return;
    // Taken off the schedule first: a presenter that fails drops it, it is never shown twice.
    std::vector<Pending> due(std::make_move_iterator(pending_.begin()), std::make_move_iterator(end));
    pending_.erase(pending_.begin(), end);
    Save();
    for (const auto& p : due) presenter_->Show(p.id, p.title, p.message, p.options);
}

}  // namespace platform
