// A batch of writes is one transaction: another reader sees none of it until the outermost
// batch ends, and then all of it; a Save asked for inside runs once, after the commit.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "platform/backends/sqlite/SqliteStore.h"
#include "tests/support/TempDir.h"

namespace {

// Rows as a second connection sees them: only what was committed.
int CommittedRows(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    int rows = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM kv", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            rows = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    return rows;
}

}  // namespace

TEST(StoreBatch, CommitsOnceAtTheOutermostEnd) {
    TempDir dir;
    platform::Log log;
    log.SetEcho(false);
    log.SetCapture(true);
    auto store = platform::SqliteStore::Open(dir / "s.db", &log);
    ASSERT_TRUE(store);
    store->SetInt("before", 1);
    {
        platform::StoreBatch outer(*store);
        for (int i = 0; i < 40; ++i) store->SetInt("k" + std::to_string(i), i);
        {
            platform::StoreBatch inner(*store);
            store->SetString("inner", "x");
            store->DeleteKey("k0");
            store->Save();
        }
        EXPECT_EQ(CommittedRows(dir / "s.db"), 1);  // the inner end commits nothing
        EXPECT_FALSE(store->HasKey("k0"));          // the batch reads its own writes
        EXPECT_EQ(store->GetInt("k39"), 39);
    }
    EXPECT_EQ(CommittedRows(dir / "s.db"), 1 + 39 + 1);
    store->SetInt("after", 2);  // back to one commit per write
    EXPECT_EQ(CommittedRows(dir / "s.db"), 42);
    store.reset();

    auto again = platform::SqliteStore::Open(dir / "s.db", &log);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetString("inner"), "x");
    EXPECT_TRUE(log.Captured().empty());
}
