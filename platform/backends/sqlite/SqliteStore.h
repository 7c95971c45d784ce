#pragma once
// The store as one SQLite file: a single table of (key, type, value), every Set* committed at
// once, prepared statements with bound parameters only. A file that is not a database or is
// damaged is renamed aside with its companions (never deleted) and a fresh store starts in its
// place; another program's database is left untouched and not opened.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/Log.h"
#include "platform/store/Store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class SqliteStore : public Store {
public:
    // Opens or creates the store at `file` (its folder must exist). Errors go to `log` (may
    // be null; the store keeps the pointer, so it must outlive the store). Returns null when
    // no store can be opened there at all (folder missing or read-only, file locked, another
    // program's database); the caller then falls back to a MemoryStore.
    static std::unique_ptr<SqliteStore> Open(const std::filesystem::path& file, Log* log);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    int GetInt(const std::string& key, int def = 0) override;
    float GetFloat(const std::string& key, float def = 0) override;
    std::string GetString(const std::string& key, const std::string& def = "") override;
    // A failed write is logged; what was stored before stays as it was.
    void SetInt(const std::string& key, int value) override;
    void SetFloat(const std::string& key, float value) override;
    void SetString(const std::string& key, const std::string& value) override;
    bool HasKey(const std::string& key) override;
    void DeleteKey(const std::string& key) override;
    void DeleteAll() override;
    // Every write is already committed; this also checkpoints the log into the main file.
    void Save() override;
    // One transaction per outermost batch; a failed commit is logged and rolled back, leaving
    // what was stored before the batch.
    void BeginBatch() override;
    void EndBatch() override;

    // The file a rejected store was moved to by Open, or empty.
    const std::filesystem::path& MovedAside() const { return movedAside_; }

private:
    SqliteStore(sqlite3* db, Log* log, std::filesystem::path file);
    enum class ValueType { Int = 0, Float = 1, String = 2 };
    // Runs the lookup and calls `read` with the row when the key exists with type `type`.
    template <class Read>
    bool Lookup(const std::string& key, ValueType type, Read&& read);
    // Binds key and type; `bindValue` binds parameter 3; then runs the upsert.
    template <class Bind>
    void Write(const std::string& key, ValueType type, Bind&& bindValue);
    void Fail(const char* what, const std::string& key);
    bool Prepare();

    sqlite3* db_ = nullptr;
    Log* log_ = nullptr;
    std::filesystem::path file_;
    std::filesystem::path movedAside_;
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
