#pragma once
// The analytics events waiting to be sent: a table in an SQLite file in WAL mode. Every event
// is written at once in its own transaction, so a kill at any moment loses none that was
// enqueued; a batch leaves only when `Remove` is called after the collector accepted it. The
// queue is capped: past `maxEvents` the oldest events are dropped (and logged), so it cannot
// fill a disk during a long time offline.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Log;

class EventQueue {
public:
    struct Entry {
        int64_t id;
        std::string line;
    };
    // Opens (or creates) the queue file; nullptr (logged) when it cannot be used.
    static std::unique_ptr<EventQueue> Open(const std::filesystem::path& file, Log* log, size_t maxEvents = 100000);
    ~EventQueue();

    // Adds one event line; false (logged) when the write failed.
    bool Enqueue(const std::string& line);
    // Up to `n` of the oldest events, oldest first.
    std::vector<Entry> Oldest(size_t n);
    // Removes every event up to and including `lastId` (a batch that was accepted).
    void RemoveThrough(int64_t lastId);
    size_t Count() const { return count_; }
    size_t maxEvents;
    int64_t dropped = 0;  // events dropped by the cap in this run

private:
    EventQueue() = default;
    struct Db;
    std::unique_ptr<Db> db_;
    Log* log_ = nullptr;
    size_t count_ = 0;
};

}  // namespace platform
