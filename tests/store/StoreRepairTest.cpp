// Damage found at open: a damaged key index is rebuilt, a damaged table is salvaged into a
// fresh store with the damaged file kept, a damaged log is reported with a copy kept; a store
// that cannot be written plays on read-only; a full disk is met with a checkpoint and a retry.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/backends/sqlite/SqliteStore.h"
#include "platform/backends/sqlite/WalCheck.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScratchMount.h"
#include "tests/support/TempDir.h"

using platform::Log;
using platform::SqliteStore;
namespace fs = std::filesystem;

namespace {

// The game's keys in a store of one table page and one index page, closed cleanly.
const std::pair<const char*, int> kValues[] = {
    {"CurLevel", 37}, {"IsRate", 1}, {"IsSFXOn", 0}, {"IsMusicOn", 1}, {"IsVibrateOn", 1}};

void MakeStore(const fs::path& file) {
    Log log;
    log.SetEcho(false);
    auto s = SqliteStore::Open(file, &log);
    ASSERT_NE(s, nullptr);
    for (auto [k, v] : kValues) s->SetInt(k, v);
}

int RootPage(const fs::path& file, const char* name) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = ?1", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC);
    const int page = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return page;
}

// Overwrites `n` bytes at `offset` from where `text` first appears on page `page`.
void DamageOnPage(const fs::path& file, int page, const std::string& text, int offset, int n, char with) {
    std::string bytes = ReadFile(file);
    const size_t start = static_cast<size_t>(page - 1) * 4096;
    const size_t at = bytes.find(text, start);
    ASSERT_TRUE(at != std::string::npos && at < start + 4096) << text;
    for (int i = 0; i < n; ++i) bytes[at + static_cast<size_t>(offset + i)] = with;
    WriteFile(file, bytes);
}

}  // namespace

TEST(StoreRepair, DamagedKeyIndexIsRebuiltInPlace) {
    TempDir dir;
    const fs::path file = dir / "store.db";
    MakeStore(file);
    // One letter of a key in the index: the quick check passes, lookups by key miss the row.
    DamageOnPage(file, RootPage(file, "sqlite_autoindex_kv_1"), "CurLevel", 0, 1, 'D');

    CapturingLog log;
    auto s = SqliteStore::Open(file, &log);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(log.Has("had a damaged key index")) << log.Texts().front();
    EXPECT_EQ(log.Captured().size(), 1u);
    EXPECT_TRUE(s->MovedAside().empty());
    for (auto [k, v] : kValues) EXPECT_EQ(s->GetInt(k, -1), v) << k;
}

TEST(StoreRepair, DamagedTableIsSalvagedIntoAFreshStoreBesideTheDamagedFile) {
    TempDir dir;
    const fs::path file = dir / "store.db";
    MakeStore(file);
    // The record header of one row: that row is lost, the others are carried over.
    DamageOnPage(file, RootPage(file, "kv"), "IsRate", -3, 3, '\xff');
    const std::string damaged = ReadFile(file);

    CapturingLog log;
    auto s = SqliteStore::Open(file, &log);
    ASSERT_NE(s, nullptr);
    ASSERT_FALSE(s->MovedAside().empty());
    EXPECT_EQ(s->MovedAside().parent_path(), dir.Path());
    EXPECT_NE(s->MovedAside().filename().string().find("store.db.corrupt-20"), std::string::npos);
    EXPECT_TRUE(ReadFile(s->MovedAside()) == damaged);
    EXPECT_TRUE(log.Has("readable values into a fresh store and kept the damaged file as " + s->MovedAside().string()))
        << log.Texts().front();
    EXPECT_EQ(s->GetInt("CurLevel", -1), 37);
    int carried = 0;
    for (auto [k, v] : kValues) carried += s->GetInt(k, -1) == v;
    EXPECT_GE(carried, 3);
    EXPECT_FALSE(fs::exists(dir / "store.db.salvage"));

    // The fresh store is healthy and private.
    s->SetInt("CurLevel", 38);
    s.reset();
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    CapturingLog again;
    s = SqliteStore::Open(file, &again);
    EXPECT_TRUE(again.Captured().empty());
    EXPECT_EQ(s->GetInt("CurLevel"), 38);
}

TEST(StoreRepair, DamagedLogIsReportedAndKept) {
    TempDir dir;
    TempDir crash;
    const fs::path file = dir / "store.db";
    {
        Log log;
        log.SetEcho(false);
        auto s = SqliteStore::Open(file, &log);
        s->Save();
        for (int level = 1; level <= 5; ++level) s->SetInt("CurLevel", level);
        // The files as a crash leaves them: the changes are only in the log.
        fs::copy_file(file, crash / "store.db");
        fs::copy_file(file.string() + "-wal", crash / "store.db-wal");
    }
    const fs::path wal = crash / "store.db-wal";
    std::string log = ReadFile(wal);
    const platform::WalReport before =
        platform::CheckWalBytes(reinterpret_cast<const unsigned char*>(log.data()), log.size());
    EXPECT_EQ(before.validCommits, 5);
    EXPECT_EQ(before.discardedCommits, 0);
    // A byte in the first page of the third change (a change is one or more frames, the last
    // of which carries the commit mark).
    size_t frame = 0;
    for (int commits = 0; commits < 2; ++frame)
        if (log.compare(32 + frame * (24 + 4096) + 4, 4, std::string(4, '\0')) != 0) ++commits;
    log[32 + frame * (24 + 4096) + 24 + 100] ^= 0x5a;
    WriteFile(wal, log);
    const platform::WalReport after =
        platform::CheckWalBytes(reinterpret_cast<const unsigned char*>(log.data()), log.size());
    EXPECT_EQ(after.validCommits, 2);
    EXPECT_EQ(after.discardedCommits, 3);

    CapturingLog logged;
    auto s = SqliteStore::Open(crash / "store.db", &logged);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(logged.Has("is damaged after 2 good changes; 3 later changes in it are discarded"))
        << logged.Texts().front();
    EXPECT_EQ(s->GetInt("CurLevel"), 2);
    int copies = 0;
    for (const auto& e : fs::directory_iterator(crash.Path()))
        if (e.path().filename().string().rfind("store.db-wal.damaged-", 0) == 0) {
            ++copies;
            EXPECT_TRUE(ReadFile(e.path()) == log);
        }
    EXPECT_EQ(copies, 1);
}

// A kill between the two writes of a frame leaves the last change's header without its page:
// that change was never reported done, so the open is quiet and keeps every earlier change.
TEST(StoreRepair, TornLastWriteIsNotDamage) {
    TempDir dir;
    TempDir crash;
    const fs::path file = dir / "store.db";
    {
        Log log;
        log.SetEcho(false);
        auto s = SqliteStore::Open(file, &log);
        for (int level = 1; level <= 4; ++level) s->SetInt("CurLevel", level);
        fs::copy_file(file, crash / "store.db");
        fs::copy_file(file.string() + "-wal", crash / "store.db-wal");
    }
    const fs::path wal = crash / "store.db-wal";
    std::string log = ReadFile(wal);
    const size_t frameSize = 24 + 4096;
    const size_t frames = (log.size() - 32) / frameSize;
    struct Case {
        const char* name;
        size_t frame;  // whose page gets a flipped byte
        bool losesChanges;
    };
    for (const Case c : {Case{"the last frame", frames - 1, false}, Case{"an earlier frame", frames - 2, true}}) {
        SCOPED_TRACE(c.name);
        std::string damaged = log;
        damaged[32 + c.frame * frameSize + 24 + 100] ^= 0x5a;
        const platform::WalReport r =
            platform::CheckWalBytes(reinterpret_cast<const unsigned char*>(damaged.data()), damaged.size());
        EXPECT_EQ(r.LosesChanges(), c.losesChanges) << r.validCommits << " " << r.discardedCommits;
    }
    std::string torn = log;
    torn[32 + (frames - 1) * frameSize + 24 + 100] ^= 0x5a;
    WriteFile(wal, torn);
    CapturingLog logged;
    auto s = SqliteStore::Open(crash / "store.db", &logged);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(logged.Captured().empty()) << logged.Texts().front();
    EXPECT_EQ(s->GetInt("CurLevel"), 3);
}

TEST(StoreReadOnly, UnwritableStorePlaysOnItsValuesAndSaysWhy) {
    ScratchMount mount;
    if (!mount.Ok()) GTEST_SKIP() << mount.Why();
    const fs::path file = mount / "store.db";
    MakeStore(file);
    const std::string bytes = ReadFile(file);
    ASSERT_TRUE(mount.SetReadOnly(true));

    CapturingLog log;
    auto s = SqliteStore::Open(file, &log);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->IsReadOnly());
    EXPECT_TRUE(log.Has("cannot be written")) << log.Texts().front();
    EXPECT_NE(s->SaveProblem().find("cannot be written"), std::string::npos) << s->SaveProblem();
    EXPECT_EQ(s->SaveProblemSerial(), 1);
    for (auto [k, v] : kValues) EXPECT_EQ(s->GetInt(k, -1), v) << k;

    // Changes hold for the run and are never written.
    s->SetInt("CurLevel", 38);
    s->SetString("APIInfo", "{}");
    s->DeleteKey("IsRate");
    EXPECT_EQ(s->GetInt("CurLevel"), 38);
    EXPECT_EQ(s->GetString("APIInfo"), "{}");
    EXPECT_FALSE(s->HasKey("IsRate"));
    s->Save();
    s->DeleteAll();
    EXPECT_FALSE(s->HasKey("CurLevel"));
    s.reset();
    EXPECT_TRUE(ReadFile(file) == bytes);

    // Nothing there at all: no store, and the caller's fallback says why.
    CapturingLog none;
    auto fallback = SqliteStore::OpenOrMemory(mount / "other.db", &none);
    ASSERT_NE(fallback, nullptr);
    EXPECT_FALSE(fallback->SaveProblem().empty());
    EXPECT_EQ(fallback->GetInt("CurLevel", 1), 1);
}

TEST(StoreFullDisk, CheckpointsAndRetriesAndReportsWhatStillFails) {
    ScratchMount mount("512k");
    if (!mount.Ok()) GTEST_SKIP() << mount.Why();
    const fs::path file = mount / "store.db";
    CapturingLog log;
    auto s = SqliteStore::Open(file, &log);
    ASSERT_NE(s, nullptr);
    s->SetString("APIInfo", std::string(2000, 'a'));
    // Fill the disk but for 40 KB: room for ten log pages.
    {
        std::ofstream fill(mount / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (fill.write(block.data(), block.size())) fill.flush();
    }
    fs::resize_file(mount / "filler", fs::file_size(mount / "filler") - 40 * 1024);
    // Won levels as the game stores them, each followed by a checkpoint: the log is folded back
    // every time. Then writes with no checkpoint between them: the log grows until the disk is
    // full, and the failed write checkpoints and goes through on its second try.
    for (int level = 1; level <= 100; ++level) {
        s->SetInt("CurLevel", level);
        s->Save();
    }
    for (int level = 101; level <= 200; ++level) s->SetInt("CurLevel", level);
    EXPECT_EQ(s->SaveProblem(), "");
    EXPECT_EQ(s->GetInt("CurLevel"), 200);
    // A write that needs new pages fails even after the checkpoint: kept for the run, reported.
    s->SetString("Big", std::string(200000, 'b'));
    EXPECT_EQ(s->SaveProblem(), "the disk is full");
    EXPECT_EQ(s->GetString("Big").size(), 200000u);
    const int serial = s->SaveProblemSerial();
    s->SetString("Big2", std::string(200000, 'b'));
    EXPECT_EQ(s->SaveProblemSerial(), serial);  // the same problem is shown once
    s.reset();

    s = SqliteStore::Open(file, &log);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetInt("CurLevel"), 200);
    EXPECT_EQ(s->GetString("APIInfo").size(), 2000u);
    EXPECT_FALSE(s->HasKey("Big"));
}
