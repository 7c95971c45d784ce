/*
 * Keeps event lines in an SQLite table whose rising ids give their order: new lines join at the
 * high end, while reading, removal and the cap all work from the low end. Open prepares the
 * statements once and the other methods bind, step and reset them, so each must leave its
 * statement reset for the next call. count_ mirrors the number of rows in memory, which lets Count
 * answer without a query. The connection is opened without SQLite's own mutex, so calls must not
 * overlap between threads.
 */
#include "platform/backends/collector/EventQueue.h"

#include <sqlite3.h>

#include "platform/core/Files.h"
#include "platform/core/Log.h"

namespace platform {

struct EventQueue::Db {
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* oldest = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* dropOldest = nullptr;
    // Statements go before the connection, because sqlite3_close refuses while any remain.
    // Finalizing null does nothing, so this also cleans up after an Open that stopped halfway.
    ~Db() {
        for (sqlite3_stmt* s : {insert, oldest, remove, dropOldest}) sqlite3_finalize(s);
        if (db) sqlite3_close(db);
    }
};

std::unique_ptr<EventQueue> EventQueue::Open(const std::filesystem::path& file, Log* log, size_t maxEvents) {
    std::unique_ptr<EventQueue> q(new EventQueue());
    q->log_ = log;
    q->maxEvents = maxEvents;
    q->db_ = std::make_unique<Db>();
    // Reads SQLite's message while q still holds the connection; q is then destroyed as Open
    // returns.
    auto fail = [&](const std::string& what) -> std::unique_ptr<EventQueue> {
        if (log)
            log->Error("analytics queue " + file.string() + ": " + what + " (" +
                       (q->db_->db ? sqlite3_errmsg(q->db_->db) : "no database") + ")");
        return nullptr;
    };
    // Made private before SQLite sees it (SQLite gives its log files the main file's mode); a
    // link, FIFO or foreign file at any of its names is refused rather than opened.
    std::string why;
    if (!OpenPrivateFile(file, PrivateOpen::ReadWrite, &why) ||
        !PlainOrMissing({file.string() + "-wal", file.string() + "-shm", file.string() + "-journal"}, &why)) {
        if (log) log->Error("analytics queue " + file.string() + ": " + why);
        return nullptr;
    }
    // There is no create flag: SQLite may only open the file prepared above, and fails if it has
    // gone.
    if (sqlite3_open_v2(file.c_str(), &q->db_->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                        nullptr) != SQLITE_OK)
        return fail("cannot open");
    // A lock held by another connection is waited on for up to 200 ms, and the calling thread
    // blocks meanwhile.
    sqlite3_busy_timeout(q->db_->db, 200);
    // In WAL mode, NORMAL skips the disk flush on each commit: a killed process loses nothing,
    // though a power cut may take the latest commits. AUTOINCREMENT never reuses an id, even once
    // the table is empty, so an id held for a batch in flight cannot come to mean a newer event.
    const char* setup =
        "PRAGMA journal_mode=WAL;"
        "PRAGMA synchronous=NORMAL;"
        "CREATE TABLE IF NOT EXISTS events(id INTEGER PRIMARY KEY AUTOINCREMENT, line TEXT NOT NULL);";
    if (sqlite3_exec(q->db_->db, setup, nullptr, nullptr, nullptr) != SQLITE_OK) return fail("cannot set up");
    auto prep = [&](const char* sql, sqlite3_stmt** out) {
        return sqlite3_prepare_v2(q->db_->db, sql, -1, out, nullptr) == SQLITE_OK;
    };
    if (!prep("INSERT INTO events(line) VALUES(?)", &q->db_->insert) ||
        !prep("SELECT id, line FROM events ORDER BY id LIMIT ?", &q->db_->oldest) ||
        !prep("DELETE FROM events WHERE id <= ?", &q->db_->remove) ||
        !prep("DELETE FROM events WHERE id IN (SELECT id FROM events ORDER BY id LIMIT ?)", &q->db_->dropOldest))
        return fail("cannot prepare");
    // Rows left by earlier runs count towards the cap too.
    sqlite3_stmt* count = nullptr;
    if (prep("SELECT COUNT(*) FROM events", &count) && sqlite3_step(count) == SQLITE_ROW)
        q->count_ = static_cast<size_t>(sqlite3_column_int64(count, 0));
    sqlite3_finalize(count);
    return q;
}

// Defined here because Db is incomplete in the header, and unique_ptr needs the full type to
// delete it.
EventQueue::~EventQueue() = default;

bool EventQueue::Enqueue(const std::string& line) {
    if (count_ >= maxEvents && maxEvents > 0) {
        // Makes room for the new line as well: 150 rows under a cap of 100 give 51, leaving 99
        // before the insert. If the delete fails, the insert is still tried.
        const int64_t excess = static_cast<int64_t>(count_ - maxEvents + 1);
        sqlite3_bind_int64(db_->dropOldest, 1, excess);
        if (sqlite3_step(db_->dropOldest) == SQLITE_DONE) {
            const int64_t n = sqlite3_changes(db_->db);
            count_ -= static_cast<size_t>(n);
            dropped += n;
            if (log_)
                log_->Warning("analytics queue full (" + std::to_string(maxEvents) + " events): dropped the oldest " +
                              std::to_string(n));
        }
        sqlite3_reset(db_->dropOldest);
    }
    sqlite3_bind_text(db_->insert, 1, line.data(), static_cast<int>(line.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(db_->insert);
    // A statement must be reset before it can be bound again; clearing the bindings then frees
    // SQLite's copy of the line.
    sqlite3_reset(db_->insert);
    sqlite3_clear_bindings(db_->insert);
    if (rc != SQLITE_DONE) {
        if (log_)
            log_->Error(std::string("analytics queue: an event could not be written (") + sqlite3_errmsg(db_->db) +
                        ")");
        return false;
    }
    ++count_;
    return true;
}

std::vector<EventQueue::Entry> EventQueue::Oldest(size_t n) {
    std::vector<Entry> out;
    sqlite3_bind_int64(db_->oldest, 1, static_cast<int64_t>(n));
    // An error ends the loop just as the last row does, so the result may be short or empty. The
    // text pointer is valid only until the next step, hence the copy.
    while (sqlite3_step(db_->oldest) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(db_->oldest, 1));
        out.push_back({sqlite3_column_int64(db_->oldest, 0),
                       std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(db_->oldest, 1)))});
    }
    sqlite3_reset(db_->oldest);
    return out;
}

void EventQueue::RemoveThrough(int64_t lastId) {
    sqlite3_bind_int64(db_->remove, 1, lastId);
    if (sqlite3_step(db_->remove) == SQLITE_DONE) {
        const auto n = static_cast<size_t>(sqlite3_changes(db_->db));
        // count_ is unsigned, so it stops at 0 instead of wrapping if more rows went than it knew
        // of. When the delete fails, the rows stay and will be sent again.
        count_ = n > count_ ? 0 : count_ - n;
    } else if (log_) {
        log_->Error(std::string("analytics queue: a sent batch could not be removed (") + sqlite3_errmsg(db_->db) +
                    ")");
    }
    sqlite3_reset(db_->remove);
}

}  // namespace platform
