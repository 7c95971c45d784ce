/*
 * Turns each analytics call into one JSON line and hands it to the first sink that takes it: the
 * disk queue, then the local file, then the log. The constructor settles which sinks exist: a null
 * queue_ turns sending off, and an empty folder_ rules out files as well. OnPoll sends the queue's
 * oldest lines as one request at a time, and the answer either removes them or sets the time of
 * the next try. The three report classes only build the params text and call Record on the
 * collector they share.
 */
#include "platform/backends/collector/EventCollector.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <random>

#include "platform/core/DateTime.h"
#include "platform/core/Files.h"
#include "platform/core/Json.h"
#include "platform/store/Store.h"

namespace platform {

namespace {

constexpr const char* kInstallIdKey = "AnalyticsInstallId";

// 128 random bits as 32 lowercase hex digits.
std::string RandomId(std::random_device& rd) {
    // Each 32-bit draw gives eight digits, lowest four bits first: 0x1234abcd becomes "dcba4321".
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(32);
    for (int i = 0; i < 4; ++i) {
        const uint32_t v = rd();
        for (int k = 0; k < 8; ++k) out += hex[(v >> (k * 4)) & 15];
    }
    return out;
}

// Returns the text with its quotes and escapes. Bytes that are not valid UTF-8 become the
// replacement character; the library's default is to throw, which would let one bad name break the
// caller.
std::string Quote(const std::string& s) {
    return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string Number(double v) {
    // JSON has no NaN or infinity, so they are written as null and the line stays parseable.
    if (!std::isfinite(v)) return "null";
    return nlohmann::json(v).dump();
}

}  // namespace

// Each key is checked by itself, so one bad value costs only that setting: it is logged and the
// member keeps what it held before. Text that does not parse, or is not an object, changes
// nothing.
void CollectorSettings::Read(const std::string& jsonText, Log& log) {
    JsonResult r = ParseJson(jsonText, {.maxBytes = 64 * 1024, .maxDepth = 4});
    if (!r || !r.value.is_object()) {
        log.Error("analytics settings are not a JSON object; the defaults serve");
        return;
    }
    const auto& j = r.value;
    auto refused = [&](const char* key, const char* want) {
        log.Error(std::string("analytics setting '") + key + "' is not " + want + "; using its default");
    };
    if (j.contains("collectorUrl")) {
        if (j["collectorUrl"].is_string())
            collectorUrl = j["collectorUrl"].get<std::string>();
        else
            refused("collectorUrl", "a text");
    }
    auto size = [&](const char* key, size_t& out, int64_t lo, int64_t hi) {
        if (!j.contains(key)) return;
        if (auto v = JsonInt64(j[key], lo, hi))
            out = static_cast<size_t>(*v);
        else
            refused(key, "a whole number in range");
    };
    auto number = [&](const char* key, double& out, double lo, double hi) {
        if (!j.contains(key)) return;
        if (auto v = JsonNumber(j[key], lo, hi))
            out = *v;
        else
            refused(key, "a number in range");
    };
    size("batchSize", batchSize, 1, 10000);
    // The lower bound keeps out 0, which EventQueue::Enqueue takes to mean no cap at all.
    size("maxEvents", maxEvents, 10, 10000000);
    size("maxFileBytes", maxFileBytes, 1024, int64_t(1) << 32);
    if (j.contains("maxFiles")) {
        if (auto v = JsonInt(j["maxFiles"], 1, 100))
            maxFiles = *v;
        else
            refused("maxFiles", "a whole number in range");
    }
    number("timeoutSeconds", timeoutSeconds, 0.1, 600);
    number("firstBackoffSeconds", firstBackoffSeconds, 0, 3600);
    number("maxBackoffSeconds", maxBackoffSeconds, 0, 86400);
}

// random_ is declared before sessionId_ in the class, so it is already built when RandomId draws
// from it here; the members must keep that order.
EventCollector::EventCollector(Engine& engine, const std::filesystem::path& folder, CollectorSettings settings)
    : engine_(engine), settings_(std::move(settings)), folder_(folder), sessionId_(RandomId(random_)) {
    // The install id outlives the run only through the Store. Without one, a new id is drawn each
    // time and every run looks like a new install.
    if (Store* store = engine_.FindService<Store>()) {
        installId_ = store->GetString(kInstallIdKey, "");
        if (installId_.empty()) {
            installId_ = RandomId(random_);
            store->SetString(kInstallIdKey, installId_);
        }
    } else {
        installId_ = RandomId(random_);
    }
    std::string why = "no data folder";
    if (folder_.empty() || !MakePrivateFolder(folder_, &why)) {
        engine_.log().Error("analytics: no usable folder (" + why + "); events go to the log only");
        // An empty folder_ is what Record tests before trying the file, and queue_ is still null
        // here, so every event goes to the log.
        folder_.clear();
        return;
    }
    if (!settings_.collectorUrl.empty()) {
        if (!WebClient::IsAllowedUrl(settings_.collectorUrl)) {
            engine_.log().Error("analytics: the collector address is not http or https; events stay in files");
            settings_.collectorUrl.clear();
        } else {
            // When Open fails, queue_ stays null: OnPoll then does nothing and Record goes
            // straight to the file.
            queue_ = EventQueue::Open(folder_ / "events.db", &engine_.log(), settings_.maxEvents);
        }
    }
}

// The callback of a pending request captures this, so the request is cancelled before the
// collector goes. Its events are still in the queue, since only an accepted answer removes them.
EventCollector::~EventCollector() {
    if (inFlight_)
        if (auto* web = engine_.FindService<WebClient>()) web->Cancel(inFlight_);
}

// paramsJson is pasted in unquoted, so it must already be a valid JSON object; target and name are
// escaped here. A line the queue refuses falls through to the file, and OnPoll never sends lines
// from there because it reads only the queue.
void EventCollector::Record(const char* target, const std::string& name, const std::string& paramsJson) {
    // The id travels with the line, so a batch sent again after a kill or a lost answer
    // carries the same ids and a collector can keep one copy of each event.
    std::string line = "{\"id\":\"";
    line += RandomId(random_);
    line += "\",\"target\":";
    line += Quote(target);
    line += ",\"name\":";
    line += Quote(name);
    line += ",\"params\":";
    line += paramsJson;
    line += ",\"time\":\"";
    line += engine_.Service<WallClock>().Now().ToIso();
    line += "\",\"install\":\"";
    line += installId_;
    line += "\",\"session\":\"";
    line += sessionId_;
    line += "\"}";
    if (queue_) {
        if (queue_->Enqueue(line)) return;
    }
    if (!folder_.empty() && AppendToFile(line)) return;
    engine_.log().Info("analytics " + line);
}

bool EventCollector::AppendToFile(const std::string& line) {
    // The extra 1 is the newline. With a limit of 1048576 and 1048500 bytes written, a 75-byte
    // line just fits and a 76-byte line rotates first. The test needs an open file, because
    // fileBytes_ is only known once the file has been opened; a line longer than the limit still
    // goes whole into the next file.
    if (file_ && fileBytes_ + line.size() + 1 > settings_.maxFileBytes) {
        file_.Close();
        std::error_code ec;
        const auto name = [&](int i) {
            return folder_ / (i == 0 ? std::string("events.jsonl") : "events." + std::to_string(i) + ".jsonl");
        };
        // Renames and removals act on the names themselves, never on what a link points to.
        std::filesystem::remove(name(settings_.maxFiles), ec);
        // Goes from the highest number down so that each file moves to a name just vacated: 2 to
        // 3, 1 to 2, then the current file to 1. Going upwards would overwrite files not yet
        // moved. Gaps in the sequence only set ec, which is ignored.
        for (int i = settings_.maxFiles - 1; i >= 0; --i) std::filesystem::rename(name(i), name(i + 1), ec);
        if (settings_.maxFiles <= 1) std::filesystem::remove(name(1), ec);
    }
    if (!file_) {
        const auto path = folder_ / "events.jsonl";
        std::string why;
        file_ = OpenPrivateFile(path, PrivateOpen::Append, &why);
        if (!file_) {
            // Once per run: the same refusal for every event would drown the log.
            if (!fileRefused_) engine_.log().Error("analytics: cannot write events: " + why);
            fileRefused_ = true;
            return false;
        }
        struct stat st {};
        // The file may hold lines from an earlier run, so the count starts from its real size, or
        // from 0 when that cannot be read.
        fileBytes_ = ::fstat(file_.Get(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
    }
    const std::string text = line + '\n';
    if (!WriteAll(file_.Get(), text)) {
        engine_.log().Error("analytics: cannot write events to " + (folder_ / "events.jsonl").string() + ": " +
                            std::strerror(errno));
        // A failed write may have left part of the line behind. Closing makes the next event
        // reopen the file and read its true size again.
        file_.Close();
        return false;
    }
    fileBytes_ += text.size();
    return true;
}

void EventCollector::OnPoll() {
    // Idle cost: a few comparisons; the queue is read only when a batch is due.
    if (!queue_ || inFlight_ || queue_->Count() == 0 || engine_.time().realtime < nextAttempt_) return;
    auto batch = queue_->Oldest(settings_.batchSize);
    if (batch.empty()) return;
    std::string body;
    for (auto& e : batch) {
        body += e.line;
        body += '\n';
    }
    // Events recorded while the request is out get higher ids, so removing through this one leaves
    // them queued.
    const int64_t lastId = batch.back().id;
    WebRequest r;
    r.method = "POST";
    r.url = settings_.collectorUrl;
    r.headers = {{"Content-Type", "application/x-ndjson"}};
    r.body = std::move(body);
    r.timeoutSeconds = settings_.timeoutSeconds;
    r.maxBodyBytes = 64 * 1024;
    // Whatever the outcome, inFlight_ is cleared first, or OnPoll would never send again. Success
    // also resets the backoff, so the next batch may leave on the next poll.
    inFlight_ = engine_.Service<WebClient>().Send(std::move(r), [this, lastId](const WebResponse& resp) {
        inFlight_ = 0;
        if (resp.Ok()) {
            queue_->RemoveThrough(lastId);
            ++sentBatches;
            backoff_ = 0;
            nextAttempt_ = 0;
            return;
        }
        ++failedBatches;
        // With the defaults the waits run 2, 4, 8 and so on to 256, then stay at 300 seconds until
        // a batch is accepted.
        backoff_ = backoff_ <= 0 ? settings_.firstBackoffSeconds : std::min(backoff_ * 2, settings_.maxBackoffSeconds);
        nextAttempt_ = engine_.time().realtime + backoff_;
        engine_.log().Warning("analytics: the collector refused a batch (" +
                              (resp.result == WebResult::Success ? "status " + std::to_string(resp.status)
                                                                 : std::string(WebResultName(resp.result))) +
                              "); next try in " + std::to_string(static_cast<int>(backoff_)) + " s");
    });
}

void CollectorAnalytics::LogEvent(const std::string& name) { c_.Record("analytics", name, "{}"); }

void CollectorAnalytics::LogEvent(const std::string& name, const std::string& parameter, double value) {
    c_.Record("analytics", name, "{" + Quote(parameter) + ":" + Number(value) + "}");
}

void CollectorAnalytics::LogEventWithParameters(const std::string& name,
                                                const std::vector<EventParameter>& parameters) {
    std::string params = "{";
    for (const EventParameter& p : parameters) {
        // A size above 1 means something already follows the opening brace, so a comma is due.
        if (params.size() > 1) params += ',';
        params += Quote(p.name) + ":" + Number(p.value);
    }
    c_.Record("analytics", name, params + "}");
}

void CollectorEngineAnalytics::CustomEvent(const std::string& name) { c_.Record("engine", name, "{}"); }

void CollectorAttribution::Send(const AttributionEvent& event) {
    std::string params = "{";
    // One flag serves both loops, so the first number gets a comma exactly when some text field
    // came before it: a="x" and n=2 give {"a":"x","n":2.0}.
    bool first = true;
    for (auto& [k, v] : event.fields) {
        params += (first ? "" : ",") + Quote(k) + ":" + Quote(v);
        first = false;
    }
    for (auto& [k, v] : event.numbers) {
        params += (first ? "" : ",") + Quote(k) + ":" + Number(v);
        first = false;
    }
    params += "}";
    c_.Record("attribution", AttributionEventName(event.type), params);
}

// The Store must already be on the engine, since the collector looks it up while being built. The
// three services keep a reference to the collector, so it must outlive them.
EventCollector& InstallEventCollector(Engine& engine, const std::filesystem::path& folder, CollectorSettings settings) {
    auto& c = engine.SetService<EventCollector>(std::make_unique<EventCollector>(engine, folder, std::move(settings)));
    engine.SetService<AnalyticsService>(std::make_unique<CollectorAnalytics>(c));
    engine.SetService<EngineAnalytics>(std::make_unique<CollectorEngineAnalytics>(c));
    engine.SetService<AttributionTracker>(std::make_unique<CollectorAttribution>(c));
    return c;
}

}  // namespace platform
