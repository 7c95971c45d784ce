// The SQLite file itself: damaged files are moved aside and replaced, foreign databases are
// left alone, and a killed writer loses nothing it reported as written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/backends/sqlite/SqliteStore.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

using platform::Log;
using platform::LogLevel;
using platform::SqliteStore;

namespace {

bool HasError(const Log& log) {
    for (const auto& l : log.Captured())
        if (l.level == LogLevel::Error) return true;
    return false;
}

// A healthy store file of several pages, as bytes.
std::string HealthyStoreBytes() {
    // The folder outlives the inner block, at whose end the store closes. SQLite then folds its
    // log into the main file, so the bytes read afterwards hold all 500 values.
    TempDir dir;
    {
        Log log;
        auto s = SqliteStore::Open(dir / "h.db", &log);
        for (int i = 0; i < 500; ++i) s->SetString("key" + std::to_string(i), std::string(100, 'v'));
    }
    return ReadFile(dir / "h.db");
}

std::string DamagedPages() {
    std::string bytes = HealthyStoreBytes();
    // For a file of N pages the loop fills from byte 4096 up to (N - 1) * 4096, so the last page
    // also stays as it was.
    const size_t page = 4096;
    // Keeps page 1 (the schema) readable so that the damage is found in the table itself.
    for (size_t i = page; i + page < bytes.size(); ++i) bytes[i] = static_cast<char>(0xAB);
    return bytes;
}

std::string DamagedHeader() {
    std::string bytes = HealthyStoreBytes();
    // An SQLite file starts with a 16-byte signature. The replacement is 16 characters long too,
    // so everything behind it keeps its offset.
    bytes.replace(0, 16, "not the header!!");
    return bytes;
}

TEST(StoreCorruptFile, IsMovedAsideIntactAndAFreshStoreStarts) {
    // A file with a database header goes through SQLite, which by itself resets a -wal file
    // that holds no valid log; only files that are no database keep theirs byte for byte.
    struct Case {
        const char* name;
        std::string bytes;
        bool walKept;
    } cases[] = {
        {"text file", std::string(5000, 't') + "\nnot a database\n", true},
        {"a few bytes", "garbage", true},
        {"damaged header", DamagedHeader(), true},
        {"damaged pages", DamagedPages(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto file = dir / "store.db";
        WriteFile(file, c.bytes);
        // A leftover log under the store's name. It has to leave along with the damaged file, or
        // the fresh store would find a log that is not its own.
        WriteFile(file.string() + "-wal", "old log");

        CapturingLog log;
        auto s = SqliteStore::Open(file, &log);
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(HasError(log));
        ASSERT_FALSE(s->MovedAside().empty());
        EXPECT_EQ(s->MovedAside().parent_path(), dir.Path());
        // Compared inside EXPECT_TRUE so that a failure does not print thousands of raw bytes.
        EXPECT_TRUE(ReadFile(s->MovedAside()) == c.bytes);
        if (c.walKept) {
            EXPECT_EQ(ReadFile(s->MovedAside().string() + "-wal"), "old log");
        }
        // The open store may have a -wal file of its own by now, so only the old content is ruled
        // out, not the file.
        EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal") && ReadFile(file.string() + "-wal") == "old log");

        // The two cases built from a healthy store once held key1, so finding it here would mean
        // that the old table is still in use.
        EXPECT_FALSE(s->HasKey("key1"));
        s->SetInt("CurLevel", 9);
        // Closes the store so that the second open starts from the file alone. That open must be
        // silent, which shows the damage was dealt with once and for all.
        s.reset();

        CapturingLog again;
        s = SqliteStore::Open(file, &again);
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(again.Captured().empty());
        EXPECT_TRUE(s->MovedAside().empty());
        EXPECT_EQ(s->GetInt("CurLevel"), 9);
    }
}

// The second garbage overwrites the fresh store left by the first round. Were both rounds to use
// the same aside name, the second move would destroy the first kept file.
TEST(StoreCorruptFile, SecondDamagedFileGetsItsOwnAsideName) {
    TempDir dir;
    auto file = dir / "store.db";
    std::vector<std::filesystem::path> asides;
    for (const char* bytes : {"first garbage", "second garbage"}) {
        WriteFile(file, bytes);
        CapturingLog log;
        auto s = SqliteStore::Open(file, &log);
        ASSERT_NE(s, nullptr);
        asides.push_back(s->MovedAside());
    }
    ASSERT_NE(asides[0], asides[1]);
    EXPECT_EQ(ReadFile(asides[0]), "first garbage");
    EXPECT_EQ(ReadFile(asides[1]), "second garbage");
}

TEST(StoreOpenFails, ForeignDatabaseIsLeftUntouched) {
    // The first database has a table with the store's own name, kv, but other columns; the second
    // has no such table at all. Neither may be taken for a damaged store.
    const char* cases[] = {
        "CREATE TABLE kv(a, b); INSERT INTO kv VALUES(1, 2);",
        "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('x', 3);",
    };
    for (const char* sql : cases) {
        SCOPED_TRACE(sql);
        TempDir dir;
        auto file = dir / "store.db";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        // Closed before the bytes are read, so that they are the finished file and no connection
        // of the test holds it during the open.
        sqlite3_close(db);
        std::string before = ReadFile(file);

        CapturingLog log;
        EXPECT_EQ(SqliteStore::Open(file, &log), nullptr);
        EXPECT_TRUE(HasError(log));
        EXPECT_TRUE(ReadFile(file) == before);
        // The database is the only entry in the folder: no aside copy and no log file was left
        // behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
    }
}

TEST(StoreOpenFails, MissingFolderGivesNullAndAnError) {
    TempDir dir;
    CapturingLog log;
    EXPECT_EQ(SqliteStore::Open(dir / "missing" / "store.db", &log), nullptr);
    EXPECT_TRUE(HasError(log));
    EXPECT_EQ(SqliteStore::Open(dir / "missing" / "store.db", nullptr), nullptr);  // no log: still no crash
}

// The child writes keys and reports each returned write; the parent kills it mid-stream.
std::string Key(int round, int i) { return "r" + std::to_string(round) + "/" + std::to_string(i); }

// Runs in the forked child and leaves through _exit, so the test framework's exit handlers and
// buffered output, copied from the parent, do not run twice. Codes 2 and 3 tell the parent whether
// the open or the report failed.
[[noreturn]] void WriteUntilKilled(const std::filesystem::path& file, int round, int reportFd) {
    Log log;
    log.SetEcho(false);
    auto s = SqliteStore::Open(file, &log);
    if (!s) _exit(2);
    for (int i = 0; i < 10000000; ++i) {
        s->SetInt(Key(round, i), i * 7 + round);
        // The quotes in key and value would break an SQL statement that had them pasted in
        // unescaped.
        s->SetString(Key(round, i) + "'s", "value \"" + std::to_string(i) + "\"");
        // Sent only after both writes have returned, so a reported i vouches for both keys. An int
        // is far below the size up to which pipe writes are atomic, so a kill leaves no half
        // report.
        if (write(reportFd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(3);
    }
    _exit(0);
}

TEST(StoreSurvivesKill, EveryReportedWriteIsStoredAfterSigkill) {
    TempDir dir;
    auto file = dir / "store.db";
    std::vector<int> reported;  // per round: number of writes the child reported
    // All rounds share one file, so each later child opens a store whose last writer was killed.
    for (int killAfter : {200, 350, 600}) {
        int round = static_cast<int>(reported.size());
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            WriteUntilKilled(file, round, fds[1]);
        }
        // The parent has to drop its copy of the write end; otherwise read would never see the end
        // of the pipe after the child's death, and the loop would hang.
        close(fds[1]);

        std::vector<int> seen;
        std::string pending;
        char buf[4096];
        bool killed = false;
        for (;;) {
            ssize_t n = read(fds[0], buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;  // the child is gone and the pipe is drained
            pending.append(buf, static_cast<size_t>(n));
            // A read may stop in the middle of an int. Of 10 bytes, with a 4-byte int, two reports
            // are taken and 2 bytes wait for the next read.
            while (pending.size() >= sizeof(int)) {
                int i;
                std::memcpy(&i, pending.data(), sizeof i);
                seen.push_back(i);
                pending.erase(0, sizeof i);
            }
            // Reading goes on after the kill, because reports already in the pipe also stand for
            // finished writes. The count can therefore end above killAfter.
            if (!killed && static_cast<int>(seen.size()) >= killAfter) {
                kill(pid, SIGKILL);
                killed = true;
            }
        }
        close(fds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // Any other ending means the child stopped by itself, and the round would prove nothing
        // about a kill.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child ended with status " << status;
        ASSERT_GE(static_cast<int>(seen.size()), killAfter);
        // Reports run 0, 1, 2 and so on without a gap, so their number alone is enough to know
        // which keys to look up later.
        for (size_t k = 0; k < seen.size(); ++k) ASSERT_EQ(seen[k], static_cast<int>(k));
        reported.push_back(static_cast<int>(seen.size()));

        // A killed writer's file is healthy: it opens without complaint and holds every write.
        CapturingLog log;
        auto s = SqliteStore::Open(file, &log);
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(log.Captured().empty()) << ::testing::PrintToString(log.Texts());
        EXPECT_TRUE(s->MovedAside().empty());
        // Earlier rounds are checked again, since a later kill must not cost them anything. In
        // round 1, i = 3 gives key "r1/3" with 3 * 7 + 1 = 22; the default -1 can never be a
        // stored value. Writes finished but not yet reported may also be present and are not
        // looked at.
        for (int r = 0; r <= round; ++r) {
            for (int i = 0; i < reported[r]; ++i) {
                ASSERT_EQ(s->GetInt(Key(r, i), -1), i * 7 + r) << Key(r, i);
                ASSERT_EQ(s->GetString(Key(r, i) + "'s"), "value \"" + std::to_string(i) + "\"") << Key(r, i);
            }
        }
    }
}

}  // namespace
