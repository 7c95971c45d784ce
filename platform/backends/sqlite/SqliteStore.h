#pragma once
// The store as one SQLite file: a single table of (key, type, value), every Set* committed at
// once, prepared statements with bound parameters only.
//
// Opening checks the whole file (integrity check, about a millisecond for the game's few
// keys). A damaged key index is rebuilt in place; a damaged table has its readable rows
// carried into a fresh store, and the damaged file is kept beside it under a dated name; a file
// that is not a database at all is moved aside the same way. Another program's database is
// left untouched and not opened. A file that exists but cannot be written is opened read-only:
// the game plays on the stored values, changes live for the run only, and SaveProblem() says
// why. A write that fails for a full disk checkpoints (which empties the log) and is tried once
// more; one that still fails is kept for the run and reported through SaveProblem().
//
// A failure that may pass (a full disk, an I/O error, not a file or folder without write
// access) heals: opening tries once more after a moment before it settles for read-only; a
// read-only session tries to open the file for writing again at most every RetryInterval();
// and the changes kept in memory are written as soon as a write succeeds again, after which
// SaveProblem() is empty.
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "platform/core/Log.h"
#include "platform/store/Store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class SqliteStore : public Store {
public:
    // Opens or creates the store at `file` (its folder must exist; a new file is made 0600).
    // Errors go to `log` (may be null; the store keeps the pointer, so it must outlive the
    // store). Falls back to a read-only store when the file exists but cannot be written.
    // Returns null when no store can be opened there at all (folder missing or unwritable with
    // no file in it, file locked, another program's database).
    static std::unique_ptr<SqliteStore> Open(const std::filesystem::path& file, Log* log);
    // Open, and when that gives nothing, a MemoryStore whose SaveProblem() says why. Never null.
    static std::unique_ptr<Store> OpenOrMemory(const std::filesystem::path& file, Log* log);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    int GetInt(const std::string& key, int def = 0) override;
    float GetFloat(const std::string& key, float def = 0) override;
    std::string GetString(const std::string& key, const std::string& def = "") override;
    // A write that fails is logged and kept for the run; what was stored before stays as it was.
    void SetInt(const std::string& key, int value) override;
    void SetFloat(const std::string& key, float value) override;
    void SetString(const std::string& key, const std::string& value) override;
    bool HasKey(const std::string& key) override;
    void DeleteKey(const std::string& key) override;
    void DeleteAll() override;
    // Every write is already committed; this also moves the log into the main file and empties
    // it (cheap for a store this small; the game calls it after each change of level).
    void Save() override;
    // One transaction per outermost batch; a failed commit is logged and rolled back, leaving
    // what was stored before the batch.
    void BeginBatch() override;
    void EndBatch() override;

    // The file a rejected or damaged store was moved to by Open, or empty.
    const std::filesystem::path& MovedAside() const { return movedAside_; }
    bool IsReadOnly() const { return readOnly_; }
    // How long a read-only session waits between attempts to write the file again.
    std::chrono::milliseconds RetryInterval() const { return retryInterval_; }
    void SetRetryInterval(std::chrono::milliseconds interval) { retryInterval_ = interval; }
    // Changes of the run not yet on the disk (keys; a deletion of everything counts as one).
    size_t PendingChanges() const { return unsaved_.size() + (unsavedDeleteAll_ ? 1 : 0); }

    // Limits of the write-ahead log: it is moved into the main file every kWalCheckpointPages
    // pages and cut back to kWalSizeLimitBytes afterwards. The store is a few kilobytes; a
    // small log keeps a nearly full disk from being filled by the log alone.
    static constexpr int kWalCheckpointPages = 64;
    static constexpr long long kWalSizeLimitBytes = 256 * 1024;

private:
    SqliteStore(sqlite3* db, Log* log, std::filesystem::path file, bool readOnly);
    enum class ValueType { Int = 0, Float = 1, String = 2 };
    // A change kept in memory only: a value, or monostate for a deletion.
    using Value = std::variant<std::monostate, int, float, std::string>;
    // The run's own value of `key` when the disk does not have it (read-only, failed write).
    const Value* Unsaved(const std::string& key) const;
    template <class T>
    T Read(const std::string& key, const T& def);
    // Runs the lookup and calls `read` with the row when the key exists with type `type`.
    template <class ReadRow>
    bool Lookup(const std::string& key, ValueType type, ReadRow&& read);
    void Write(const std::string& key, Value value);
    // Steps `st` (bound) to its end; on a full disk checkpoints and steps it once more.
    int StepWithRetry(sqlite3_stmt* st);
    void WriteFailed(const char* what, const std::string& key, int rc);
    int StepCommit();
    // Opens the file for writing again when the read-only session may heal and it is time.
    void TryHeal();
    // Writes the changes kept in memory in one transaction; false (kept) when that fails.
    bool FlushUnsaved();
    // Binds and steps the write or deletion of one value; the SQLite result.
    int Put(const std::string& key, const Value& value);
    void Fail(const char* what, const std::string& key);
    bool Prepare();

    sqlite3* db_ = nullptr;
    Log* log_ = nullptr;
    std::filesystem::path file_;
    std::filesystem::path movedAside_;
    bool readOnly_ = false;
    bool canHeal_ = false;  // read-only for a reason that may pass
    std::chrono::milliseconds retryInterval_{2000};
    std::chrono::steady_clock::time_point lastHeal_{};  // the last attempt to write again
    std::map<std::string, Value> unsaved_;
    bool unsavedDeleteAll_ = false;  // the run deleted everything but the disk still has it
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* set_ = nullptr;
    sqlite3_stmt* has_ = nullptr;
    sqlite3_stmt* del_ = nullptr;
    sqlite3_stmt* delAll_ = nullptr;
    int batchDepth_ = 0;
    bool inTransaction_ = false;  // the outermost batch's BEGIN succeeded
    bool saveAsked_ = false;      // Save() called during a batch
};

}  // namespace platform
