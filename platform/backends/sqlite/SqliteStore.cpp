#include "platform/backends/sqlite/SqliteStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/backends/sqlite/WalCheck.h"
#include "platform/core/Files.h"

namespace platform {
namespace {

// Durability: the log is in WAL mode with synchronous=NORMAL. A commit is then written to the
// WAL file (in the OS page cache) before sqlite3_step returns, and only checkpoints fsync.
// A killed process (SIGKILL, crash) loses nothing that returned, because the kernel still
// writes the page cache out; only a power cut or OS crash could lose the last commits.
// synchronous=FULL would add an fsync to every Set*, which the game does in its frame.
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
// The integrity check reports at most this many problems; enough to tell index from table.
constexpr int kMaxCheckLines = 100;
// A damaged log bigger than this is not copied aside (the store's own log stays far smaller).
constexpr size_t kMaxDamagedLogCopyBytes = 64u << 20;

void Error(Log* log, const std::string& text) {
    if (log) log->Error(text);
}

int Primary(int rc) { return rc & 0xff; }

// Not a database or a damaged one.
bool IsDamage(int rc) { return Primary(rc) == SQLITE_NOTADB || Primary(rc) == SQLITE_CORRUPT; }

// Runs `sql` to its end; the first column of each row goes to `rows` when given.
int Run(sqlite3* db, const char* sql, std::vector<std::string>* rows = nullptr) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (rows) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            rows->push_back(t ? reinterpret_cast<const char*>(t) : "");
        }
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string First(const std::vector<std::string>& rows) { return rows.empty() ? std::string() : rows.front(); }

enum class OpenResult { Ok, NotAStore, Damaged, CannotWrite, Failed };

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

// The log, shared-memory and journal files SQLite opens beside the store: a link or FIFO at any
// of those names would be followed or block, so such a store is not opened at all.
std::vector<std::filesystem::path> Companions(const std::filesystem::path& file) {
    return {file.string() + "-wal", file.string() + "-shm", file.string() + "-journal"};
}

bool Exists(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
}

// A missing store file is created empty and private (SQLite would make it 0644, and gives its
// -wal and -shm files the main file's mode); an existing one of ours loses group and other
// access. Returns "" or why the file cannot be made.
std::string MakePrivate(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    const int createErrno = errno;
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return std::string("cannot create it: ") + std::strerror(createErrno);
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    if (st.st_uid == ::geteuid() && (st.st_mode & 077) != 0) ::chmod(file.c_str(), st.st_mode & 0700);
    return {};
}

// Anything besides our one table (or our table with other columns) is another program's
// database, which must not be changed or moved.
int IsForeign(sqlite3* db, bool* foreign) {
    std::vector<std::string> other;
    int rc = Run(db, "SELECT name FROM sqlite_master WHERE name NOT IN ('kv', 'sqlite_autoindex_kv_1')", &other);
    if (rc != SQLITE_OK) return rc;
    std::vector<std::string> columns;
    rc = Run(db, "SELECT name FROM pragma_table_info('kv') ORDER BY cid", &columns);
    if (rc != SQLITE_OK) return rc;
    std::string joined;
    for (const auto& c : columns) joined += (joined.empty() ? "" : ",") + c;
    *foreign = !other.empty() || (!joined.empty() && joined != "key,type,value");
    return SQLITE_OK;
}

// True when every problem the integrity check names lies in an index, which REINDEX rebuilds
// from the table alone.
bool OnlyIndexDamage(const std::vector<std::string>& problems) {
    for (const auto& p : problems) {
        const bool index = p.find("index") != std::string::npos && p.find("Tree ") == std::string::npos &&
                           p.find("Page ") == std::string::npos && p.find("database disk image") == std::string::npos;
        if (!index) return false;
    }
    return !problems.empty();
}

std::string Summary(const std::vector<std::string>& problems) {
    std::string s = First(problems);
    if (problems.size() > 1) s += " (and " + std::to_string(problems.size() - 1) + " more)";
    return s;
}

Opened Close(Opened out, OpenResult result, std::string message) {
    sqlite3_close_v2(out.db);
    out.db = nullptr;
    out.result = result;
    out.message = std::move(message);
    return out;
}

// Checks the whole file; rebuilds a damaged index in place. Returns Ok, Damaged or a failure.
Opened Check(Opened out, const std::filesystem::path& file, Log* log, bool canRepair) {
    std::vector<std::string> problems;
    const std::string sql = "PRAGMA integrity_check(" + std::to_string(kMaxCheckLines) + ")";
    int rc = Run(out.db, sql.c_str(), &problems);
    if (rc != SQLITE_OK) {
        if (IsDamage(rc)) return Close(std::move(out), OpenResult::Damaged, sqlite3_errstr(rc));
        return Close(std::move(out), OpenResult::CannotWrite, std::string("cannot check it: ") + sqlite3_errstr(rc));
    }
    out.result = OpenResult::Ok;
    if (problems.size() == 1 && problems.front() == "ok") return out;
    if (!canRepair) {
        Error(log, "Store: " + file.string() + " is damaged (" + Summary(problems) +
                       ") and cannot be repaired while it cannot be written; playing on what can be read");
        return out;
    }
    if (OnlyIndexDamage(problems)) {
        std::vector<std::string> again;
        if (Run(out.db, "REINDEX kv") == SQLITE_OK && Run(out.db, sql.c_str(), &again) == SQLITE_OK &&
            First(again) == "ok") {
            Error(log, "Store: " + file.string() + " had a damaged key index (" + Summary(problems) +
                           "); rebuilt it in place, no value was lost");
            return out;
        }
    }
    return Close(std::move(out), OpenResult::Damaged, Summary(problems));
}

Opened TryOpenWritable(const std::filesystem::path& file, Log* log) {
    Opened out;
    if (!LooksLikeDatabase(file)) {
        out.result = OpenResult::NotAStore;
        out.message = "not a database";
        return out;
    }
    if (std::string why = MakePrivate(file); !why.empty()) {
        out.result = Exists(file) ? OpenResult::Failed : OpenResult::CannotWrite;
        out.message = why + (Exists(file) ? "; left untouched" : "");
        return out;
    }
    if (std::string why; !PlainOrMissing(Companions(file), &why)) {
        out.result = OpenResult::Failed;
        out.message = why + "; left untouched";
        return out;
    }
    int rc = sqlite3_open_v2(file.c_str(), &out.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    auto fail = [&](int code, const std::string& what) {
        const std::string msg = what + ": " + (out.db ? sqlite3_errmsg(out.db) : sqlite3_errstr(code));
        return Close(std::move(out), IsDamage(code) ? OpenResult::NotAStore : OpenResult::CannotWrite, msg);
    };
    if (rc != SQLITE_OK) return fail(rc, "cannot open it");
    sqlite3_extended_result_codes(out.db, 1);
    sqlite3_busy_timeout(out.db, kBusyTimeoutMs);
    // A damaged file is kept as it was found: closing must not move its log into it.
    sqlite3_db_config(out.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (sqlite3_db_readonly(out.db, "main") == 1)
        return Close(std::move(out), OpenResult::CannotWrite, "the file cannot be written");

    bool foreign = false;
    if ((rc = IsForeign(out.db, &foreign)) != SQLITE_OK) return fail(rc, "cannot read the schema");
    if (foreign) return Close(std::move(out), OpenResult::Failed, "holds another program's tables; left untouched");

    std::vector<std::string> mode;
    if ((rc = Run(out.db, "PRAGMA journal_mode=WAL", &mode)) != SQLITE_OK) return fail(rc, "cannot set WAL mode");
    if (First(mode) != "wal")
        Error(log, "Store: " + file.string() + " runs in journal mode " + First(mode) + ", not WAL");
    const std::string limits =
        "PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=" + std::to_string(SqliteStore::kWalCheckpointPages) +
        "; PRAGMA journal_size_limit=" + std::to_string(SqliteStore::kWalSizeLimitBytes);
    if ((rc = sqlite3_exec(out.db, limits.c_str(), nullptr, nullptr, nullptr)) != SQLITE_OK)
        return fail(rc, "cannot set the log limits");

    out = Check(std::move(out), file, log, true);
    if (out.result != OpenResult::Ok) return out;
    if ((rc = Run(out.db, kCreate)) != SQLITE_OK) return fail(rc, "cannot create the table");
    sqlite3_db_config(out.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return out;
}

// "file:" URI of a path, for the immutable open.
std::string FileUri(const std::filesystem::path& file) {
    std::string uri = "file:";
    for (unsigned char c : std::filesystem::absolute(file).string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

// Read-only, as a last way to the stored values: first through SQLite's locks (which read the
// log too), then, when even the lock files cannot be made, as an immutable file.
Opened TryOpenReadOnly(const std::filesystem::path& file, Log* log) {
    Opened out;
    std::string why;
    if (!PlainOrMissing(Companions(file), &why)) {
        out.message = why;
        return out;
    }
    for (bool immutable : {false, true}) {
        const std::string name = immutable ? FileUri(file) + "?immutable=1" : file.string();
        const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW | (immutable ? SQLITE_OPEN_URI : 0);
        int rc = sqlite3_open_v2(name.c_str(), &out.db, flags, nullptr);
        bool foreign = false;
        if (rc == SQLITE_OK) {
            sqlite3_extended_result_codes(out.db, 1);
            sqlite3_busy_timeout(out.db, kBusyTimeoutMs);
            rc = IsForeign(out.db, &foreign);
        }
        if (rc == SQLITE_OK && !foreign) rc = Run(out.db, "SELECT count(*) FROM kv");
        if (rc == SQLITE_OK && !foreign) {
            if (immutable)
                Error(log, "Store: " + file.string() +
                               " is read as it is on disk; changes still in its log cannot be read without writing");
            return Check(std::move(out), file, log, false);
        }
        why = foreign ? "holds another program's tables" : (out.db ? sqlite3_errmsg(out.db) : sqlite3_errstr(rc));
        sqlite3_close_v2(out.db);
        out.db = nullptr;
        if (foreign) break;
    }
    out.result = OpenResult::Failed;
    out.message = why;
    return out;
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

// Copies the rows of the damaged store that can still be read into a new file `fresh`. Rows
// are read in rowid order; past a damaged page the scan seeks further on in growing steps.
// Returns the number of rows carried, or -1 when the new file cannot be written.
int Salvage(const std::filesystem::path& damaged, const std::filesystem::path& fresh, std::string* error) {
    sqlite3* from = nullptr;
    sqlite3* to = nullptr;
    int carried = 0;
    auto finish = [&](int result, const std::string& why) {
        sqlite3_close_v2(from);
        sqlite3_close_v2(to);
        if (result < 0) {
            *error = why;
            std::filesystem::remove(fresh);
        }
        return result;
    };
    if (sqlite3_open_v2(damaged.c_str(), &from, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK)
        return finish(-1, "cannot read it again");
    sqlite3_db_config(from, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (std::string why = MakePrivate(fresh); !why.empty()) return finish(-1, fresh.string() + ": " + why);
    if (sqlite3_open_v2(fresh.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK ||
        Run(to, kCreate) != SQLITE_OK || Run(to, "BEGIN") != SQLITE_OK)
        return finish(-1, std::string("cannot write ") + fresh.string() + ": " + sqlite3_errmsg(to));

    sqlite3_stmt* read = nullptr;
    sqlite3_stmt* write = nullptr;
    sqlite3_prepare_v2(from, "SELECT rowid, key, type, value FROM kv NOT INDEXED WHERE rowid > ?1 ORDER BY rowid", -1,
                       &read, nullptr);
    sqlite3_prepare_v2(to, "INSERT OR IGNORE INTO kv(key, type, value) VALUES(?1, ?2, ?3)", -1, &write, nullptr);
    bool writeFailed = !read || !write;
    sqlite3_int64 last = std::numeric_limits<sqlite3_int64>::min();
    sqlite3_int64 skip = 1;
    for (int seeks = 0; read && write && !writeFailed && seeks < 64; ++seeks) {
        sqlite3_bind_int64(read, 1, last);
        int rc;
        bool progressed = false;
        while ((rc = sqlite3_step(read)) == SQLITE_ROW) {
            last = sqlite3_column_int64(read, 0);
            progressed = true;
            const int type = sqlite3_column_int(read, 2);
            if (sqlite3_column_type(read, 1) != SQLITE_TEXT || type < 0 || type > 2) continue;
            sqlite3_bind_value(write, 1, sqlite3_column_value(read, 1));
            sqlite3_bind_int(write, 2, type);
            sqlite3_bind_value(write, 3, sqlite3_column_value(read, 3));
            if (sqlite3_step(write) != SQLITE_DONE)
                writeFailed = true;
            else
                ++carried;
            sqlite3_reset(write);
            if (writeFailed) break;
        }
        sqlite3_reset(read);
        if (rc == SQLITE_DONE || writeFailed) break;
        // A damaged page: look further on.
        if (last == std::numeric_limits<sqlite3_int64>::min()) last = 0;
        skip = progressed ? 1 : skip * 2;
        if (skip > (sqlite3_int64(1) << 40)) break;
        last += skip;
    }
    sqlite3_finalize(read);
    sqlite3_finalize(write);
    if (writeFailed || Run(to, "COMMIT") != SQLITE_OK)
        return finish(-1, std::string("cannot write ") + fresh.string() + ": " + sqlite3_errmsg(to));
    return finish(carried, "");
}

// The dated copy of a damaged log, so that what SQLite drops is still on the disk.
void KeepDamagedLog(const std::filesystem::path& file, const WalReport& wal, Log* log) {
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    const std::filesystem::path copy = file.string() + "-wal.damaged-" + stamp;
    // Read and written through the safe file layer: a copy never lands through a planted link.
    const FileText text = ReadRegularFile(file.string() + "-wal", kMaxDamagedLogCopyBytes);
    const bool kept = text && !Exists(copy) && WriteFileAtomically(copy, text.text);
    Error(log, "Store: the log of " + file.string() + " is damaged after " + std::to_string(wal.validCommits) +
                   " good changes; " + std::to_string(wal.discardedCommits) + " later changes in it are discarded" +
                   (kept ? "; a copy is kept as " + copy.string() : ""));
}

// True when writing may work a moment later: the file (or, when missing, its folder) is one
// this process may write to, so the failure came from the disk (full, an I/O error) rather
// than from access rights or a read-only mount, which do not pass by themselves.
bool MayHeal(const std::filesystem::path& file) {
    const std::filesystem::path where = Exists(file) ? file : file.parent_path().empty() ? "." : file.parent_path();
    return ::access(where.c_str(), W_OK) == 0;
}

// The moment between a failed open for writing and the one more try.
constexpr auto kOpenRetryDelay = std::chrono::milliseconds(100);

}  // namespace

std::unique_ptr<SqliteStore> SqliteStore::Open(const std::filesystem::path& file, Log* log) {
    if (const WalReport wal = CheckWal(file.string() + "-wal"); wal.LosesChanges()) KeepDamagedLog(file, wal, log);

    Opened opened = TryOpenWritable(file, log);
    if (opened.result == OpenResult::CannotWrite && MayHeal(file)) {
        // One failed write (a disk that was full for a moment, a passing I/O error) must not
        // cost the whole run its saves.
        Error(log, "Store: cannot open " + file.string() + " for writing (" + opened.message + "); trying once more");
        std::this_thread::sleep_for(kOpenRetryDelay);
        opened = TryOpenWritable(file, log);
    }
    std::filesystem::path aside;
    std::string carriedNote;
    if (opened.result == OpenResult::Damaged) {
        const std::filesystem::path fresh = file.string() + ".salvage";
        std::filesystem::remove(fresh);
        std::string error;
        const int carried = Salvage(file, fresh, &error);
        if (carried < 0) {
            Error(log, "Store: " + file.string() + " is damaged (" + opened.message +
                           ") and its readable values cannot be carried over: " + error);
            opened.result = OpenResult::CannotWrite;
        } else if ((aside = MoveAside(file, &error)).empty()) {
            std::filesystem::remove(fresh);
            Error(log, "Store: " + file.string() + " is damaged (" + opened.message +
                           ") and cannot be moved aside: " + error);
            opened.result = OpenResult::CannotWrite;
        } else {
            std::error_code ec;
            std::filesystem::rename(fresh, file, ec);
            Error(log, "Store: " + file.string() + " is damaged (" + opened.message + "); carried " +
                           std::to_string(carried) +
                           " readable values into a fresh store and kept the damaged file as " + aside.string());
            opened = TryOpenWritable(file, log);
        }
    } else if (opened.result == OpenResult::NotAStore) {
        std::string error;
        aside = MoveAside(file, &error);
        if (aside.empty()) {
            Error(log, "Store: " + file.string() + " is not a usable store (" + opened.message +
                           ") and cannot be moved aside: " + error);
            return nullptr;
        }
        Error(log, "Store: " + file.string() + " is not a usable store (" + opened.message + "); moved it to " +
                       aside.string() + " and started a fresh store");
        opened = TryOpenWritable(file, log);
    }
    bool readOnly = false;
    std::string problem;
    if (opened.result == OpenResult::CannotWrite && Exists(file)) {
        problem = opened.message;
        opened = TryOpenReadOnly(file, log);
        if (opened.result == OpenResult::Ok) {
            readOnly = true;
            Error(log, "Store: " + file.string() + " cannot be written (" + problem +
                           "); playing on the stored progress, nothing will be saved");
        } else {
            opened.message = problem + "; read-only: " + opened.message;
        }
    }
    if (opened.result != OpenResult::Ok) {
        Error(log, "Store: " + file.string() + ": " + opened.message);
        return nullptr;
    }
    std::unique_ptr<SqliteStore> store(new SqliteStore(opened.db, log, file, readOnly));
    store->movedAside_ = aside;
    if (readOnly) {
        store->ReportSaveProblem("the progress file cannot be written (" + problem + ")");
        store->canHeal_ = MayHeal(file);
        store->lastHeal_ = std::chrono::steady_clock::now();
    }
    if (!store->Prepare()) return nullptr;
    // Start each run on an empty log: frames a killed run left past the end of what it
    // committed would otherwise stay in the file with the same salts, and the next kill would
    // make them look like a damaged log.
    store->Save();
    return store;
}

std::unique_ptr<Store> SqliteStore::OpenOrMemory(const std::filesystem::path& file, Log* log) {
    if (auto store = Open(file, log)) return store;
    Error(log, "Store: nothing will be saved this run; starting from level 1");
    return std::make_unique<MemoryStore>("the progress file " + file.string() + " cannot be opened");
}

SqliteStore::SqliteStore(sqlite3* db, Log* log, std::filesystem::path file, bool readOnly)
    : db_(db), log_(log), file_(std::move(file)), readOnly_(readOnly) {}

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
        if (readOnly_ && st != &get_ && st != &has_) continue;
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

const SqliteStore::Value* SqliteStore::Unsaved(const std::string& key) const {
    static const Value kDeleted;
    if (auto it = unsaved_.find(key); it != unsaved_.end()) return &it->second;
    return unsavedDeleteAll_ ? &kDeleted : nullptr;
}

template <class ReadRow>
bool SqliteStore::Lookup(const std::string& key, ValueType type, ReadRow&& read) {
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

template <class T>
T SqliteStore::Read(const std::string& key, const T& def) {
    if (const Value* v = Unsaved(key)) {
        const T* t = std::get_if<T>(v);
        return t ? *t : def;
    }
    T out = def;
    if constexpr (std::is_same_v<T, int>) {
        Lookup(key, ValueType::Int, [&](sqlite3_stmt* st) { out = sqlite3_column_int(st, 1); });
    } else if constexpr (std::is_same_v<T, float>) {
        Lookup(key, ValueType::Float, [&](sqlite3_stmt* st) {
            // SQLite stores a NaN as NULL; a float row holding NULL was a NaN.
            out = sqlite3_column_type(st, 1) == SQLITE_NULL ? std::numeric_limits<float>::quiet_NaN()
                                                            : static_cast<float>(sqlite3_column_double(st, 1));
        });
    } else {
        Lookup(key, ValueType::String, [&](sqlite3_stmt* st) {
            const char* text = static_cast<const char*>(sqlite3_column_blob(st, 1));
            int size = sqlite3_column_bytes(st, 1);
            out = text ? std::string(text, static_cast<size_t>(size)) : std::string();
        });
    }
    return out;
}

int SqliteStore::GetInt(const std::string& key, int def) { return Read<int>(key, def); }
float SqliteStore::GetFloat(const std::string& key, float def) { return Read<float>(key, def); }
std::string SqliteStore::GetString(const std::string& key, const std::string& def) {
    return Read<std::string>(key, def);
}

int SqliteStore::StepWithRetry(sqlite3_stmt* st) {
    int rc = sqlite3_step(st);
    if (Primary(rc) == SQLITE_FULL) {
        // The log may hold most of the space the store uses: moving it into the main file and
        // truncating it frees that space for the write.
        sqlite3_reset(st);
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        rc = sqlite3_step(st);
    }
    return rc;
}

void SqliteStore::WriteFailed(const char* what, const std::string& key, int rc) {
    Fail(what, key);
    ReportSaveProblem(Primary(rc) == SQLITE_FULL
                          ? "the disk is full"
                          : std::string("the progress file cannot be written (") + sqlite3_errstr(rc) + ")");
}

int SqliteStore::Put(const std::string& key, const Value& value) {
    sqlite3_stmt* st = std::holds_alternative<std::monostate>(value) ? del_ : set_;
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (const int* i = std::get_if<int>(&value)) {
        sqlite3_bind_int(st, 2, static_cast<int>(ValueType::Int));
        sqlite3_bind_int(st, 3, *i);
    } else if (const float* f = std::get_if<float>(&value)) {
        sqlite3_bind_int(st, 2, static_cast<int>(ValueType::Float));
        sqlite3_bind_double(st, 3, *f);
    } else if (const std::string* s = std::get_if<std::string>(&value)) {
        sqlite3_bind_int(st, 2, static_cast<int>(ValueType::String));
        sqlite3_bind_text(st, 3, s->data(), static_cast<int>(s->size()), SQLITE_STATIC);
    }
    const int rc = StepWithRetry(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return rc;
}

void SqliteStore::Write(const std::string& key, Value value) {
    TryHeal();
    if (readOnly_) {
        unsaved_[key] = std::move(value);
        return;
    }
    const int rc = Put(key, value);
    if (rc != SQLITE_DONE) WriteFailed(std::holds_alternative<std::monostate>(value) ? "delete" : "write", key, rc);
    // While an earlier deletion of everything is still owed to the disk, this value stays in
    // memory too: the deletion, written later, must not take it.
    if (rc == SQLITE_DONE && !unsavedDeleteAll_)
        unsaved_.erase(key);
    else
        unsaved_[key] = std::move(value);
    if (rc == SQLITE_DONE && PendingChanges() > 0) FlushUnsaved();
}

void SqliteStore::SetInt(const std::string& key, int value) { Write(key, value); }
void SqliteStore::SetFloat(const std::string& key, float value) { Write(key, value); }
void SqliteStore::SetString(const std::string& key, const std::string& value) { Write(key, value); }

bool SqliteStore::HasKey(const std::string& key) {
    if (const Value* v = Unsaved(key)) return !std::holds_alternative<std::monostate>(*v);
    sqlite3_bind_text(has_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    int rc = sqlite3_step(has_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail("look up", key);
    sqlite3_reset(has_);
    sqlite3_clear_bindings(has_);
    return rc == SQLITE_ROW;
}

void SqliteStore::DeleteKey(const std::string& key) { Write(key, std::monostate{}); }

void SqliteStore::DeleteAll() {
    TryHeal();
    unsaved_.clear();
    unsavedDeleteAll_ = true;
    if (readOnly_) return;
    const int rc = StepWithRetry(delAll_);
    sqlite3_reset(delAll_);
    if (rc != SQLITE_DONE) {
        WriteFailed("delete all keys", "*", rc);
        return;
    }
    unsavedDeleteAll_ = false;
}

bool SqliteStore::FlushUnsaved() {
    if (readOnly_ || batchDepth_ > 0 || PendingChanges() == 0) return PendingChanges() == 0;
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    int rc = SQLITE_DONE;
    if (unsavedDeleteAll_) {
        rc = StepWithRetry(delAll_);
        sqlite3_reset(delAll_);
    }
    for (auto it = unsaved_.begin(); rc == SQLITE_DONE && it != unsaved_.end(); ++it) rc = Put(it->first, it->second);
    if (rc == SQLITE_DONE && StepCommit() == SQLITE_OK) {
        unsaved_.clear();
        unsavedDeleteAll_ = false;
        ClearSaveProblem();
        if (log_) log_->Info("Store: " + file_.string() + " can be written again; the run's changes are saved");
        return true;
    }
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

void SqliteStore::TryHeal() {
    if (!readOnly_ || !canHeal_ || batchDepth_ > 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (now < lastHeal_ + retryInterval_) return;
    lastHeal_ = now;
    Opened opened = TryOpenWritable(file_, nullptr);
    if (opened.result != OpenResult::Ok) {
        sqlite3_close_v2(opened.db);
        return;
    }
    for (sqlite3_stmt** st : {&get_, &set_, &has_, &del_, &delAll_}) {
        sqlite3_finalize(*st);
        *st = nullptr;
    }
    sqlite3_close_v2(db_);
    db_ = opened.db;
    readOnly_ = false;
    canHeal_ = false;
    if (!Prepare()) {
        // Not expected on a file that just opened for writing; a later write reports it.
        readOnly_ = true;
        return;
    }
    if (!FlushUnsaved() && PendingChanges() > 0)
        Error(log_,
              "Store: " + file_.string() + " opened for writing again, but the run's changes still cannot be written");
}

void SqliteStore::Save() {
    TryHeal();
    if (readOnly_) return;
    FlushUnsaved();
    if (batchDepth_ > 0) {
        saveAsked_ = true;
        return;
    }
    int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY)
        Error(log_, "Store: cannot checkpoint " + file_.string() + ": " + sqlite3_errmsg(db_));
}

void SqliteStore::BeginBatch() {
    if (batchDepth_++ > 0 || readOnly_) return;
    saveAsked_ = false;
    // IMMEDIATE takes the write lock now, so no write inside the batch meets a busy file half way.
    inTransaction_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!inTransaction_)
        Error(log_, "Store: cannot begin a transaction on " + file_.string() + ": " + sqlite3_errmsg(db_) +
                        "; writing each value on its own");
}

void SqliteStore::EndBatch() {
    if (batchDepth_ == 0 || --batchDepth_ > 0 || readOnly_) return;
    // A failed write inside may already have ended the transaction (a full disk rolls it back).
    if (inTransaction_ && !sqlite3_get_autocommit(db_)) {
        const int rc = StepCommit();
        if (rc != SQLITE_OK) {
            Error(log_, "Store: cannot commit a transaction on " + file_.string() + ": " + sqlite3_errmsg(db_) +
                            "; its writes are lost");
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            ReportSaveProblem(Primary(rc) == SQLITE_FULL
                                  ? "the disk is full"
                                  : std::string("the progress file cannot be written (") + sqlite3_errstr(rc) + ")");
        }
    }
    inTransaction_ = false;
    if (PendingChanges() > 0) FlushUnsaved();
    if (std::exchange(saveAsked_, false)) Save();
}

int SqliteStore::StepCommit() {
    int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (Primary(rc) == SQLITE_FULL && !sqlite3_get_autocommit(db_)) {
        // Still open: make room and try once more, as a single write does.
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    }
    return rc;
}

}  // namespace platform
