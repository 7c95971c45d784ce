/*
 * Fetches JSON documents of string values through the web client and serves them by key, in two
 * flavours. HttpRemoteConfig moves values in stages: a fetch fills fetched_, Activate copies that
 * to active_ and the Store, and GetString reads active_ before defaults_. HttpRemoteSettings has
 * no such stage: a good answer replaces its values at once and completed reports the outcome.
 * Answers that need no request are held until OnPoll, so callers must keep polling to receive
 * them.
 */
#include "platform/backends/simulated/HttpRemoteConfig.h"

#include "platform/core/Json.h"
#include "platform/net/WebClient.h"
#include "platform/store/Store.h"

namespace platform {

// Fails as a whole only when the text does not parse or its top level is not an object. For
// example, {"a":"x","b":3} gives just a = x, and {} gives an empty map, which callers treat as a
// success. `error` may be null.
std::optional<std::map<std::string, std::string>> ParseRemoteValues(const std::string& body, size_t maxBytes,
                                                                    std::string* error) {
    JsonResult r = ParseJson(body, {.maxBytes = maxBytes, .maxDepth = 4});
    if (!r || !r.value.is_object()) {
        if (error) *error = r ? "not a JSON object" : r.error;
        return std::nullopt;
    }
    std::map<std::string, std::string> out;
    for (auto& [k, v] : r.value.items())
        if (v.is_string()) out[k] = v.get<std::string>();
    return out;
}

namespace {

std::string ValuesToJson(const std::map<std::string, std::string>& values) {
    // Invalid UTF-8 is written as the replacement character; the library's default handler would
    // throw instead.
    return nlohmann::json(values).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

HttpRemoteConfig::HttpRemoteConfig(Engine& engine, RemoteDocumentSource source)
    : engine_(engine), source_(std::move(source)) {
    // Without a Store the object still works, but starts with no active values and Activate keeps
    // nothing for later runs.
    if (Store* store = engine_.FindService<Store>()) {
        const std::string kept = store->GetString(StoreKey, "");
        if (!kept.empty()) {
            std::string error;
            if (auto values = ParseRemoteValues(kept, 1 << 20, &error))
                active_ = std::move(*values);
            else
                engine_.log().Warning("remote config: the kept values are unreadable (" + error + "); dropped");
        }
    }
}

HttpRemoteConfig::~HttpRemoteConfig() {
    // The reply callback captures `this`, so a request still in flight must be cancelled before
    // the object goes. Zero means none is in flight.
    if (request_)
        if (auto* web = engine_.FindService<WebClient>()) web->Cancel(request_);
}

HttpRemoteSettings::~HttpRemoteSettings() {
    if (request_)
        if (auto* web = engine_.FindService<WebClient>()) web->Cancel(request_);
}

void HttpRemoteConfig::OnPoll() {
    if (later_.empty()) return;
    // The list is moved out before the calls, since a callback may queue another through Later;
    // that would otherwise change the vector being walked. Whatever is queued here runs on the
    // next poll.
    auto due = std::move(later_);
    later_.clear();
    for (auto& fn : due) fn();
}

void HttpRemoteConfig::CheckDependencies(std::function<void(bool)> done) {
    // dependenciesAvailable is read when the callback runs, not when the check is asked for, so a
    // change before the next poll still counts.
    Later([this, done = std::move(done)] { done(dependenciesAvailable); });
}

void HttpRemoteConfig::SetDefaults(std::map<std::string, std::string> defaults, std::function<void()> done) {
    defaults_ = std::move(defaults);
    if (done) Later(std::move(done));
}

void HttpRemoteConfig::Fetch(double cacheExpirySeconds, std::function<void()> done) {
    const double now = engine_.time().realtime;
    // Only a success is reused. With an expiry of 3600 and a fetch at 100, a call at 200 sends
    // nothing; an expiry of 0 always sends. After a failure the next call tries again whatever the
    // expiry.
    if (hasFetched_ && status_ == FetchStatus::Success && now - lastFetchRealtime_ < cacheExpirySeconds) {
        if (done) Later(std::move(done));
        return;
    }
    status_ = FetchStatus::Pending;
    if (source_.url.empty()) {
        engine_.log().Info("remote config: no server set; the defaults serve");
        status_ = FetchStatus::Failure;
        if (done) Later(std::move(done));
        return;
    }
    WebRequest r;
    r.url = source_.url;
    r.timeoutSeconds = source_.timeoutSeconds;
    r.maxBodyBytes = source_.maxBytes;
    request_ = engine_.Service<WebClient>().Send(std::move(r), [this, done = std::move(done)](const WebResponse& resp) {
        // Cleared first, so the destructor does not try to cancel a request that has already been
        // answered.
        request_ = 0;
        std::string error;
        std::optional<std::map<std::string, std::string>> values;
        if (!resp.Ok())
            error = resp.result == WebResult::Success ? "status " + std::to_string(resp.status)
                                                      : std::string(WebResultName(resp.result)) + " " + resp.error;
        else
            values = ParseRemoteValues(resp.body, source_.maxBytes, &error);
        if (values) {
            fetched_ = std::move(*values);
            hasFetched_ = true;
            lastFetchRealtime_ = engine_.time().realtime;
            status_ = FetchStatus::Success;
        } else {
            engine_.log().Warning("remote config: fetch failed (" + error + ")");
            // fetched_ and hasFetched_ keep the last good answer, so a later Activate still
            // applies it.
            status_ = FetchStatus::Failure;
        }
        // Runs after success and failure alike; callers tell them apart through LastFetchStatus.
        if (done) done();
    });
}

void HttpRemoteConfig::Activate(std::function<void()> done) {
    // With nothing fetched in this run, the values loaded from the Store stay active and `done` is
    // still called.
    if (hasFetched_) {
        active_ = fetched_;
        if (Store* store = engine_.FindService<Store>()) store->SetString(StoreKey, ValuesToJson(active_));
    }
    if (done) Later(std::move(done));
}

std::string HttpRemoteConfig::GetString(const std::string& key) const {
    // Activated values hide defaults of the same key, even when the activated text is empty.
    if (auto it = active_.find(key); it != active_.end()) return it->second;
    if (auto it = defaults_.find(key); it != defaults_.end()) return it->second;
    return "";
}

HttpRemoteSettings::HttpRemoteSettings(Engine& engine, RemoteDocumentSource source)
    : engine_(engine), source_(std::move(source)) {}

void HttpRemoteSettings::ForceUpdate() {
    if (source_.url.empty()) {
        // A flag, not a count: several calls before the next poll end in a single completed event.
        pendingNoServer_ = true;  // completes, unchanged, on the next poll
        return;
    }
    WebRequest r;
    r.url = source_.url;
    r.timeoutSeconds = source_.timeoutSeconds;
    r.maxBodyBytes = source_.maxBytes;
    request_ = engine_.Service<WebClient>().Send(std::move(r), [this](const WebResponse& resp) {
        request_ = 0;
        std::string error = resp.Ok() ? "" : "no answer";
        std::optional<std::map<std::string, std::string>> values;
        if (resp.Ok()) values = ParseRemoteValues(resp.body, source_.maxBytes, &error);
        bool changed = false;
        if (values) {
            // Compared before the move, which overwrites the old values.
            changed = *values != values_;
            values_ = std::move(*values);
        } else {
            engine_.log().Warning("remote settings: refresh failed (" + error + ")");
        }
        // Raised on failure too, with false for the first two arguments and the count of the
        // values still held.
        completed.Invoke(changed, values.has_value(), static_cast<int>(values_.size()));
    });
}

void HttpRemoteSettings::OnPoll() {
    if (!pendingNoServer_) return;
    // Lowered before the event, so a handler that calls ForceUpdate again gets its answer on the
    // following poll.
    pendingNoServer_ = false;
    completed.Invoke(false, false, static_cast<int>(values_.size()));
}

std::string HttpRemoteSettings::GetString(const std::string& key, const std::string& def) const {
    auto it = values_.find(key);
    return it == values_.end() ? def : it->second;
}

}  // namespace platform
