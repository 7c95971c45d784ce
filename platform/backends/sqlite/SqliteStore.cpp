#include "platform/backends/sqlite/SqliteStore.h"

#include <sqlite3.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <system_error>
#include <utility>

namespace platform {
namespace {

// Durability: the log is in WAL mode with synchronous=NORMAL. A commit is then written to the
// WAL file (in the OS page cache) before sqlite3_step returns, and only checkpoints fsync.
// A killed process (SIGKILL, crash) loses nothing that returned, because the kernel still
// writes the page cache out; only a power cut or OS crash could lose the last commits.
// synchronous=FULL would add an fsync to every Set*, which the game does in its frame.
constexpr const char* kSetup[] = {
    "PRAGMA journal_mode=WAL",
    "PRAGMA synchronous=NORMAL",
};
constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)";
constexpr const char* kGet = "SELECT type, value FROM kv WHERE key = ?1";
constexpr const char* kSet =
    "INSERT INTO kv(key, type, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kHas = "SELECT 1 FROM kv WHERE key = ?1";
constexpr const char* kDel = "DELETE FROM kv WHERE key = ?1";
constexpr const char* kDelAll = "DELETE FROM kv";
// Keeps a game frame from stalling for long when another process holds the file.
constexpr int kBusyTimeoutMs = 200;

void Error(Log* log, const std::string& text) {
    if (log) log->Error(text);
}

enum class OpenResult { Ok, NotAStore, Failed };

// Not a database or a damaged one: the only results that make us move the file aside.
bool IsDamage(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Runs `sql` to its end; the first column of the first row goes to `first` when given.
int Run(sqlite3* db, const char* sql, std::string* first = nullptr) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    bool gotFirst = false;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (first && !gotFirst) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            *first = t ? reinterpret_cast<const char*>(t) : "";
            gotFirst = true;
        }
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

struct Opened {
    OpenResult result = OpenResult::Failed;
    sqlite3* db = nullptr;
    std::string message;
};

// SQLite itself may discard the -wal file of a file it cannot read as a database, so a file
// without the database header is rejected before SQLite sees it.
bool LooksLikeDatabase(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return true;  // missing: created fresh; unreadable: SQLite reports why
    char header[16] = {};
    in.read(header, sizeof header);
    if (in.gcount() == 0) return true;  // empty: SQLite treats it as a new database
    return in.gcount() == sizeof header && std::memcmp(header, "SQLite format 3", sizeof header) == 0;
}

// Anything besides our one table (or our table with other columns) is another program's
// database, which must not be changed or moved.
int IsForeign(sqlite3* db, bool* foreign) {
    std::string other;
    int rc = Run(db, "SELECT name FROM sqlite_master WHERE name NOT IN ('kv', 'sqlite_autoindex_kv_1')", &other);
    if (rc != SQLITE_OK) return rc;
    std::string columns;
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info('kv') ORDER BY cid", -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        if (!columns.empty()) columns += ',';
        if (t) columns += reinterpret_cast<const char*>(t);
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return rc;
    *foreign = !other.empty() || (!columns.empty() && columns != "key,type,value");
    return SQLITE_OK;
}

Opened TryOpen(const std::filesystem::path& file, Log* log) {
    Opened out;
    if (!LooksLikeDatabase(file)) {
        out.result = OpenResult::NotAStore;
        out.message = "not a database";
        return out;
    }
    int rc = sqlite3_open_v2(file.c_str(), &out.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto fail = [&](int code, std::string what) {
        out.message = what + ": " + (out.db ? sqlite3_errmsg(out.db) : sqlite3_errstr(code));
        out.result = IsDamage(code) ? OpenResult::NotAStore : OpenResult::Failed;
        sqlite3_close_v2(out.db);
        out.db = nullptr;
        return out;
    };
    if (rc != SQLITE_OK) return fail(rc, "cannot open");
    sqlite3_extended_result_codes(out.db, 1);
    sqlite3_busy_timeout(out.db, kBusyTimeoutMs);

    bool foreign = false;
    if ((rc = IsForeign(out.db, &foreign)) != SQLITE_OK) return fail(rc, "cannot read the schema");
    if (foreign) {
        out.message = "holds another program's tables; left untouched";
        out.result = OpenResult::Failed;
        sqlite3_close_v2(out.db);
        out.db = nullptr;
        return out;
    }

    std::string mode;
    if ((rc = Run(out.db, kSetup[0], &mode)) != SQLITE_OK) return fail(rc, "cannot set WAL mode");
    if (mode != "wal") Error(log, "Store: " + file.string() + " runs in journal mode " + mode + ", not WAL");
    if ((rc = Run(out.db, kSetup[1])) != SQLITE_OK) return fail(rc, "cannot set synchronous mode");

    std::string check;
    if ((rc = Run(out.db, "PRAGMA quick_check", &check)) != SQLITE_OK) return fail(rc, "integrity check failed");
    if (check != "ok") {
        out.message = "integrity check failed: " + check;
        out.result = OpenResult::NotAStore;
        sqlite3_close_v2(out.db);
        out.db = nullptr;
        return out;
    }
    if ((rc = Run(out.db, kCreate)) != SQLITE_OK) return fail(rc, "cannot create the table");
    out.result = OpenResult::Ok;
    return out;
}

bool Exists(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
}

// Renames `file` and its WAL/shared-memory/journal companions to a free "<file>.corrupt-<time>"
// name; the companions go along so that the fresh store does not replay an old log.
std::filesystem::path MoveAside(const std::filesystem::path& file, std::string* error) {
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::filesystem::path aside = file.string() + ".corrupt-" + stamp;
    for (int n = 2; Exists(aside) || Exists(aside.string() + "-wal"); ++n)
        aside = file.string() + ".corrupt-" + stamp + "-" + std::to_string(n);

    std::error_code ec;
    std::filesystem::rename(file, aside, ec);
    if (ec) {
        *error = ec.message();
        return {};
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::filesystem::path companion = file.string() + suffix;
        if (Exists(companion)) std::filesystem::rename(companion, aside.string() + suffix, ec);
        if (ec) {
            *error = "moved the file but not " + companion.string() + ": " + ec.message();
            return {};
        }
    }
    return aside;
}

}  // namespace

std::unique_ptr<SqliteStore> SqliteStore::Open(const std::filesystem::path& file, Log* log) {
    Opened opened = TryOpen(file, log);
    std::filesystem::path aside;
    if (opened.result == OpenResult::NotAStore) {
        std::string error;
        aside = MoveAside(file, &error);
        if (aside.empty()) {
            Error(log, "Store: " + file.string() + " is not a usable store (" + opened.message +
                           ") and cannot be moved aside: " + error);
            return nullptr;
        }
        Error(log, "Store: " + file.string() + " is not a usable store (" + opened.message + "); moved it to " +
                       aside.string() + " and started a fresh store");
        opened = TryOpen(file, log);
    }
    if (opened.result != OpenResult::Ok) {
        Error(log, "Store: " + file.string() + ": " + opened.message);
        return nullptr;
    }
    std::unique_ptr<SqliteStore> store(new SqliteStore(opened.db, log, file));
    store->movedAside_ = aside;
    if (!store->Prepare()) return nullptr;
    return store;
}

SqliteStore::SqliteStore(sqlite3* db, Log* log, std::filesystem::path file)
    : db_(db), log_(log), file_(std::move(file)) {}

SqliteStore::~SqliteStore() {
    for (sqlite3_stmt* st : {get_, set_, has_, del_, delAll_}) sqlite3_finalize(st);
    sqlite3_close_v2(db_);
}

bool SqliteStore::Prepare() {
    struct {
        sqlite3_stmt** st;
        const char* sql;
    } all[] = {{&get_, kGet}, {&set_, kSet}, {&has_, kHas}, {&del_, kDel}, {&delAll_, kDelAll}};
    for (auto& [st, sql] : all) {
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr) != SQLITE_OK) {
            Error(log_, "Store: cannot prepare a statement on " + file_.string() + ": " + sqlite3_errmsg(db_));
            return false;
        }
    }
    return true;
}

void SqliteStore::Fail(const char* what, const std::string& key) {
    Error(log_,
          std::string("Store: cannot ") + what + " \"" + key + "\" in " + file_.string() + ": " + sqlite3_errmsg(db_));
}

template <class Read>
bool SqliteStore::Lookup(const std::string& key, ValueType type, Read&& read) {
    sqlite3_bind_text(get_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    int rc = sqlite3_step(get_);
    bool found = false;
    if (rc == SQLITE_ROW) {
        if (sqlite3_column_int(get_, 0) == static_cast<int>(type)) {
            read(get_);
            found = true;
        }
    } else if (rc != SQLITE_DONE) {
        Fail("read", key);
    }
    sqlite3_reset(get_);
    sqlite3_clear_bindings(get_);
    return found;
}

template <class Bind>
void SqliteStore::Write(const std::string& key, ValueType type, Bind&& bindValue) {
    sqlite3_bind_text(set_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(set_, 2, static_cast<int>(type));
    bindValue(set_);
    if (sqlite3_step(set_) != SQLITE_DONE) Fail("write", key);
    sqlite3_reset(set_);
    sqlite3_clear_bindings(set_);
}

int SqliteStore::GetInt(const std::string& key, int def) {
    int out = def;
    Lookup(key, ValueType::Int, [&](sqlite3_stmt* st) { out = sqlite3_column_int(st, 1); });
    return out;
}

float SqliteStore::GetFloat(const std::string& key, float def) {
    float out = def;
    Lookup(key, ValueType::Float, [&](sqlite3_stmt* st) {
        // SQLite stores a NaN as NULL; a float row holding NULL was a NaN.
        out = sqlite3_column_type(st, 1) == SQLITE_NULL ? std::numeric_limits<float>::quiet_NaN()
                                                        : static_cast<float>(sqlite3_column_double(st, 1));
    });
    return out;
}

std::string SqliteStore::GetString(const std::string& key, const std::string& def) {
    std::string out = def;
    Lookup(key, ValueType::String, [&](sqlite3_stmt* st) {
        const char* text = static_cast<const char*>(sqlite3_column_blob(st, 1));
        int size = sqlite3_column_bytes(st, 1);
        out = text ? std::string(text, static_cast<size_t>(size)) : std::string();
    });
    return out;
}

void SqliteStore::SetInt(const std::string& key, int value) {
    Write(key, ValueType::Int, [&](sqlite3_stmt* st) { sqlite3_bind_int(st, 3, value); });
}

void SqliteStore::SetFloat(const std::string& key, float value) {
    Write(key, ValueType::Float, [&](sqlite3_stmt* st) { sqlite3_bind_double(st, 3, value); });
}

void SqliteStore::SetString(const std::string& key, const std::string& value) {
    Write(key, ValueType::String, [&](sqlite3_stmt* st) {
        sqlite3_bind_text(st, 3, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    });
}

bool SqliteStore::HasKey(const std::string& key) {
    sqlite3_bind_text(has_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    int rc = sqlite3_step(has_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail("look up", key);
    sqlite3_reset(has_);
    sqlite3_clear_bindings(has_);
    return rc == SQLITE_ROW;
}

void SqliteStore::DeleteKey(const std::string& key) {
    sqlite3_bind_text(del_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (sqlite3_step(del_) != SQLITE_DONE) Fail("delete", key);
    sqlite3_reset(del_);
    sqlite3_clear_bindings(del_);
}

void SqliteStore::DeleteAll() {
    if (sqlite3_step(delAll_) != SQLITE_DONE)
        Error(log_, "Store: cannot delete all keys in " + file_.string() + ": " + sqlite3_errmsg(db_));
    sqlite3_reset(delAll_);
}

void SqliteStore::Save() {
    if (batchDepth_ > 0) {
        saveAsked_ = true;
        return;
    }
    int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY)
        Error(log_, "Store: cannot checkpoint " + file_.string() + ": " + sqlite3_errmsg(db_));
}

void SqliteStore::BeginBatch() {
    if (batchDepth_++ > 0) return;
    saveAsked_ = false;
    // IMMEDIATE takes the write lock now, so no write inside the batch meets a busy file half way.
    inTransaction_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!inTransaction_)
        Error(log_, "Store: cannot begin a transaction on " + file_.string() + ": " + sqlite3_errmsg(db_) +
                        "; writing each value on its own");
}

void SqliteStore::EndBatch() {
    if (batchDepth_ == 0 || --batchDepth_ > 0) return;
    if (inTransaction_ && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        Error(log_, "Store: cannot commit a transaction on " + file_.string() + ": " + sqlite3_errmsg(db_) +
                        "; its writes are lost");
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    inTransaction_ = false;
    if (std::exchange(saveAsked_, false)) Save();
}

}  // namespace platform
