// A write that fails once (a disk full for a moment, a passing I/O error) costs nothing: the
// store opens all the same, and what a read-only session changed reaches the disk as soon as
// the file can be written again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/backends/sqlite/SqliteStore.h"
#include "tests/support/FailingWrites.h"
#include "tests/support/TempDir.h"

using platform::Log;
using platform::SqliteStore;

namespace {

Log Quiet() {
    Log log;
    log.SetEcho(false);
    log.SetCapture(true);
    return log;
}

int Stored(const std::filesystem::path& file, const char* key) {
    Log log = Quiet();
    auto s = SqliteStore::Open(file, &log);
    return s ? s->GetInt(key, -1) : -2;
}

// A store at level `level` with a log left over (as a killed run leaves it), so that opening
// it has to write.
void Prepare(const std::filesystem::path& file, int level) {
    Log log = Quiet();
    auto s = SqliteStore::Open(file, &log);
    ASSERT_NE(s, nullptr);
    s->SetInt("CurLevel", level);
}

struct FailedWrite {
    const char* name;
    int error;
    bool existing;  // a store from an earlier run, or the first run
};
const FailedWrite kFailedWrites[] = {
    {"full disk, earlier store", ENOSPC, true},
    {"I/O error, earlier store", EIO, true},
    {"full disk, first run", ENOSPC, false},
    {"I/O error, first run", EIO, false},
};

}  // namespace

TEST(StoreHeals, OneFailedWriteWhileOpeningLeavesTheSessionWritable) {
    for (const FailedWrite& c : kFailedWrites) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto file = dir / "store.db";
        if (c.existing) Prepare(file, 50);
        Log log = Quiet();
        std::unique_ptr<SqliteStore> s;
        {
            FailingWrites once(1, c.error);
            s = SqliteStore::Open(file, &log);
            EXPECT_EQ(once.Failed(), 1);
        }
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(s->IsReadOnly());
        EXPECT_EQ(s->SaveProblem(), "");
        EXPECT_EQ(s->GetInt("CurLevel", 1), c.existing ? 50 : 1);
        s->SetInt("CurLevel", 51);
        s.reset();
        EXPECT_EQ(Stored(file, "CurLevel"), 51);
    }
}

TEST(StoreHeals, AReadOnlySessionWritesItsChangesOnceTheFileCanBeWrittenAgain) {
    for (const FailedWrite& c : kFailedWrites) {
        if (!c.existing) continue;  // with no file to read, there is no read-only session
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto file = dir / "store.db";
        Prepare(file, 50);
        Log log = Quiet();
        FailingWrites always(-1, c.error);
        auto s = SqliteStore::Open(file, &log);
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(s->IsReadOnly());
        EXPECT_NE(s->SaveProblem(), "");
        s->SetRetryInterval(std::chrono::milliseconds(0));
        // Still failing: the changes live in memory.
        s->SetInt("CurLevel", 60);
        s->SetString("Name", "kept");
        s->DeleteKey("Gone");
        EXPECT_TRUE(s->IsReadOnly());
        EXPECT_EQ(s->GetInt("CurLevel", 1), 60);
        EXPECT_EQ(s->PendingChanges(), 3u);
        // The disk recovers: the next change opens the file for writing and saves all of them.
        always.Stop();
        s->SetInt("IsSFXOn", 0);
        EXPECT_FALSE(s->IsReadOnly());
        EXPECT_EQ(s->PendingChanges(), 0u);
        EXPECT_EQ(s->SaveProblem(), "");
        EXPECT_TRUE(log.HasLine("Store: " + file.string() + " can be written again; the run's changes are saved"));
        s.reset();
        EXPECT_EQ(Stored(file, "CurLevel"), 60);
        EXPECT_EQ(Stored(file, "IsSFXOn"), 0);
    }
}

TEST(StoreHeals, AFailedWriteInTheSessionIsWrittenWithTheNextOne) {
    TempDir dir;
    const auto file = dir / "store.db";
    Log log = Quiet();
    auto s = SqliteStore::Open(file, &log);
    ASSERT_NE(s, nullptr);
    {
        FailingWrites once(-1, EIO);
        s->SetInt("CurLevel", 7);
    }
    EXPECT_EQ(s->PendingChanges(), 1u);
    EXPECT_NE(s->SaveProblem(), "");
    s->SetInt("IsRate", 1);
    EXPECT_EQ(s->PendingChanges(), 0u);
    EXPECT_EQ(s->SaveProblem(), "");
    // A deletion of everything that failed is owed too, and takes no value written after it.
    {
        FailingWrites once(-1, ENOSPC);
        s->DeleteAll();
    }
    s->SetInt("CurLevel", 8);
    EXPECT_EQ(s->PendingChanges(), 0u);
    EXPECT_FALSE(s->HasKey("IsRate"));
    s.reset();
    EXPECT_EQ(Stored(file, "CurLevel"), 8);
    EXPECT_EQ(Stored(file, "IsRate"), -1);
}

TEST(StoreHeals, AFileWithoutWriteAccessIsNotRetried) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes any file";
    TempDir dir;
    const auto file = dir / "store.db";
    Prepare(file, 50);
    ::chmod(file.c_str(), 0400);
    Log log = Quiet();
    auto s = SqliteStore::Open(file, &log);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->IsReadOnly());
    for (const auto& line : log.Texts()) EXPECT_EQ(line.find("trying once more"), std::string::npos) << line;
}
