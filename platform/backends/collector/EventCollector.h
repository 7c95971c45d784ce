#pragma once
// Where the desktop build's analytics go. The analytics service, the engine's analytics and
// the attribution tracker all write JSON lines, one event per line:
//
//   {"id":"<32 hex digits>","target":"analytics","name":"level_7_complete",
//    "params":{"play_time":31.5},"time":"2026-12-18T09:32:48.1234567+01:00",
//    "install":"<random id>","session":"<per run>"}
//
// `id` is random and belongs to one event: it is written into the queue and the files with the
// line, so every copy of an event that is sent again (a batch in flight when the game ended
// goes out again at the next start) carries the same id, and a collector keeps exactly one.
//
// With a collector URL, each line goes at once into the queue on disk (EventQueue) and the
// collector sends batches, oldest first, as one POST of JSON lines (application/x-ndjson). A
// batch leaves the queue only after a 2xx answer; a failure backs off (doubling up to
// `maxBackoffSeconds`) and tries again. Without a URL the lines go to a local file that
// rotates at `maxFileBytes` (events.jsonl, then events.1.jsonl ...).
//
// Settings (the "analytics" object of the ads settings file):
//   {"collectorUrl": "", "batchSize": 100, "maxEvents": 100000, "timeoutSeconds": 15,
//    "maxFileBytes": 1048576, "maxFiles": 3}
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "platform/backends/collector/EventQueue.h"
#include "platform/core/Files.h"
#include "platform/net/WebClient.h"
#include "platform/services/Analytics.h"

namespace platform {

struct CollectorSettings {
    std::string collectorUrl;
    size_t batchSize = 100;
    size_t maxEvents = 100000;
    double timeoutSeconds = 15;
    double firstBackoffSeconds = 2;
    double maxBackoffSeconds = 300;
    size_t maxFileBytes = 1 << 20;
    int maxFiles = 3;
    // Reads the settings object; absent or bad members keep their values.
    void Read(const std::string& jsonText, Log& log);
};

class EventCollector : public EngineService {
public:
    // Keeps its queue (or its files) in `folder`, made private (0700) when missing; its files
    // are 0600 and never a link or FIFO planted there. An unusable folder leaves events in the
    // log.
    EventCollector(Engine& engine, const std::filesystem::path& folder, CollectorSettings settings);
    ~EventCollector() override;

    // Writes one event; `params` is a JSON object text ("{}" for none).
    void Record(const char* target, const std::string& name, const std::string& paramsJson);

    void OnPoll() override;

    const std::string& installId() const { return installId_; }
    const std::string& sessionId() const { return sessionId_; }
    EventQueue* queue() { return queue_.get(); }
    bool IsSending() const { return inFlight_ != 0; }
    int64_t sentBatches = 0;
    int64_t failedBatches = 0;
    double backoffSeconds() const { return backoff_; }

private:
    // False when the line could not be written (the caller logs it instead).
    bool AppendToFile(const std::string& line);
    Engine& engine_;
    std::random_device random_;
    CollectorSettings settings_;
    std::filesystem::path folder_;
    std::unique_ptr<EventQueue> queue_;
    FileDescriptor file_;
    bool fileRefused_ = false;
    size_t fileBytes_ = 0;
    std::string installId_, sessionId_;
    WebRequestId inFlight_ = 0;
    double nextAttempt_ = 0;  // real-time seconds
    double backoff_ = 0;
};

// The three report services over one collector.
class CollectorAnalytics : public AnalyticsService {
public:
    explicit CollectorAnalytics(EventCollector& c) : c_(c) {}
    void LogEvent(const std::string& name) override;
    void LogEvent(const std::string& name, const std::string& parameter, double value) override;
    void LogEventWithParameters(const std::string& name, const std::vector<EventParameter>& parameters) override;

private:
    EventCollector& c_;
};

class CollectorEngineAnalytics : public EngineAnalytics {
public:
    explicit CollectorEngineAnalytics(EventCollector& c) : c_(c) {}
    void CustomEvent(const std::string& name) override;

private:
    EventCollector& c_;
};

class CollectorAttribution : public AttributionTracker {
public:
    explicit CollectorAttribution(EventCollector& c) : c_(c) {}
    void Send(const AttributionEvent& event) override;

private:
    EventCollector& c_;
};

// Installs the collector and the three services on `engine`.
EventCollector& InstallEventCollector(Engine& engine, const std::filesystem::path& folder, CollectorSettings settings);

}  // namespace platform
