/*
 * Checks file helpers against real entries on disk: size-limited reads, replacing a file whole,
 * clearing leftover temporary files, and opening files and folders for private use. Each test
 * plants files, folders, links or FIFOs in a TempDir, calls the helper, then compares its result
 * and error text with what Slurp, Entries and ModeOf find on disk. A refusal therefore has to give
 * its reason and also leave the planted entries as they were. The tests share no data, but one of
 * them changes the umask, which belongs to the whole process, and must put it back.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <fstream>
#include <sstream>

#include "platform/core/Files.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as "", the same as an empty one. Links are followed, so a
// link's own state needs a separate is_symlink check.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The unnamed stream is closed at the end of the statement, so the text is in the file before the
// caller's next line runs.
void Put(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

// Counts the names directly inside `dir`, without going into subfolders. A temporary file left
// beside the target would raise the count by one.
int Entries(const fs::path& dir) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
    return n;
}

}  // namespace

TEST(FileRead, RefusesWhatIsNotARegularFileOrTooLarge) {
    TempDir dir;
    Put(dir / "ok", "hello");
    Put(dir / "big", std::string(100, 'x'));
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // `missing` is true for an absent path only; the other refusals leave it false, so a caller
    // can tell "not there" from "there but refused".
    struct Case {
        const char* name;
        bool ok, missing;
        std::string error;
    };
    const Case cases[] = {
        {"ok", true, false, ""},
        {"big", false, false, (dir / "big").string() + " is 100 bytes, more than the limit of 99"},
        {"folder", false, false, (dir / "folder").string() + " is not a regular file"},
        // A FIFO with no writer would block a plain open forever.
        {"fifo", false, false, (dir / "fifo").string() + " is not a regular file"},
        {"none", false, true, (dir / "none").string() + " does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::FileText r = platform::ReadRegularFile(dir / c.name, 99);
        EXPECT_EQ(static_cast<bool>(r), c.ok);
        EXPECT_EQ(r.missing, c.missing);
        EXPECT_EQ(r.error, c.error);
    }
    // The limit is inclusive: 5 bytes pass a limit of 5, while the 100 bytes of "big" fail a limit
    // of 99.
    EXPECT_EQ(platform::ReadRegularFile(dir / "ok", 5).text, "hello");
}

// The old file is set to 0644, so finding 0600 afterwards shows that the mode is not carried over
// from the file being replaced.
TEST(AtomicWrite, ReplacesTheFilePrivatelyAndLeavesNoTemporaryFile) {
    TempDir dir;
    const fs::path target = dir / "schedule.json";
    Put(target, "old");
    ::chmod(target.c_str(), 0644);
    std::string error;
    ASSERT_TRUE(platform::WriteFileAtomically(target, "new", &error)) << error;
    EXPECT_EQ(Slurp(target), "new");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // st_mode also holds the file type; the mask keeps just the permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Entries(dir.Path()), 1);
}

TEST(AtomicWrite, ALinkInPlaceOfTheTargetIsReplacedNotFollowed) {
    TempDir dir;
    Put(dir / "elsewhere", "keep");
    fs::create_symlink(dir / "elsewhere", dir / "schedule.json");
    ASSERT_TRUE(platform::WriteFileAtomically(dir / "schedule.json", "new"));
    EXPECT_FALSE(fs::is_symlink(dir / "schedule.json"));
    EXPECT_EQ(Slurp(dir / "schedule.json"), "new");
    // The link's former target keeps its text, so the write did not go through the link.
    EXPECT_EQ(Slurp(dir / "elsewhere"), "keep");
}

TEST(AtomicWrite, FailureLeavesTheOldStateAndNoTemporaryFile) {
    TempDir dir;
    // A folder in place of the file: the rename fails after the temporary file is written.
    fs::create_directory(dir / "schedule.json");
    Put(dir / "schedule.json" / "inside", "x");
    std::string error;
    EXPECT_FALSE(platform::WriteFileAtomically(dir / "schedule.json", "new", &error));
    EXPECT_NE(error.find("cannot replace " + (dir / "schedule.json").string()), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(dir / "schedule.json"));
    // The one entry is the folder itself; "inside" lies a level deeper and is not counted.
    EXPECT_EQ(Entries(dir.Path()), 1);
    // A missing folder fails at the creation.
    EXPECT_FALSE(platform::WriteFileAtomically(dir / "no" / "file", "new", &error));
    EXPECT_NE(error.find("cannot create a temporary file beside"), std::string::npos) << error;
}

// A temporary name needs something before ".tmp-" and a suffix of the right form: "abcdefghij01"
// is accepted, "short" and the capitals are not.
TEST(AtomicWrite, StaleTemporaryFilesOfOursAreRemovedOthersKept) {
    TempDir dir;
    const std::string ours = "notifications.json.tmp-abcdefghij01";
    const std::string fresh = "notifications.json.tmp-abcdefghij02";
    Put(dir / ours, "half");
    Put(dir / fresh, "in progress");
    Put(dir / "notes.tmp-short", "not ours");
    Put(dir / "notes.tmp-ABCDEFGHIJ01", "not ours");
    fs::create_symlink("/etc/hostname", dir / "x.tmp-abcdefghij03");
    // Sets both access and modification time an hour back. `fresh` keeps the time it was just
    // written, so with the limit of 60 only `ours` is old enough to go.
    const utimbuf old{::time(nullptr) - 3600, ::time(nullptr) - 3600};
    ASSERT_EQ(::utime((dir / ours).c_str(), &old), 0);
    EXPECT_TRUE(platform::IsAtomicTempName(ours));
    EXPECT_FALSE(platform::IsAtomicTempName(".tmp-abcdefghij01"));

    EXPECT_EQ(platform::RemoveStaleTempFiles(dir.Path(), 60), 1);
    EXPECT_FALSE(fs::exists(dir / ours));
    EXPECT_TRUE(fs::exists(dir / fresh));
    EXPECT_TRUE(fs::exists(dir / "notes.tmp-short"));
    EXPECT_TRUE(fs::exists(dir / "notes.tmp-ABCDEFGHIJ01"));
    // is_symlink looks at the link itself, so the check holds whether or not its target exists.
    EXPECT_TRUE(fs::is_symlink(dir / "x.tmp-abcdefghij03"));
}

namespace {

// lstat reports on a link rather than its target. The mask includes the setuid, setgid and sticky
// bits, so a stray one fails the comparison; a path that cannot be examined gives 0, which matches
// none of the expected modes.
mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

}  // namespace

TEST(PrivateFile, OpensOnlyRegularFilesOfOursAndMakesThemPrivate) {
    using platform::PrivateOpen;
    struct Case {
        const char* name;
        PrivateOpen how;
        const char* planted;  // "", "file", "link", "fifo", "folder"
        bool opens;
        const char* contentAfter;  // after writing "new" (files that open)
        const char* why;           // part of the error when refused
    } cases[] = {
        {"new file", PrivateOpen::Append, "", true, "new", ""},
        {"append", PrivateOpen::Append, "file", true, "oldnew", ""},
        {"truncate", PrivateOpen::Truncate, "file", true, "new", ""},
        {"read and write", PrivateOpen::ReadWrite, "file", true, "new", ""},
        {"fresh on nothing", PrivateOpen::Fresh, "", true, "new", ""},
        {"fresh on a file", PrivateOpen::Fresh, "file", false, "", "already exists"},
        {"link", PrivateOpen::Append, "link", false, "", "is a symbolic link"},
        {"link, truncate", PrivateOpen::Truncate, "link", false, "", "is a symbolic link"},
        {"FIFO", PrivateOpen::Append, "fifo", false, "", "is not a regular file"},
        {"FIFO, read and write", PrivateOpen::ReadWrite, "fifo", false, "", "is not a regular file"},
        {"folder", PrivateOpen::Truncate, "folder", false, "", "is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // `victim` is what the planted link points to. It must still read "old" after every open,
        // which matters most for Truncate, where following the link would empty it.
        const fs::path p = dir / "f", victim = dir / "victim";
        std::ofstream(victim) << "old";
        const std::string planted = c.planted;
        if (planted == "file") {
            std::ofstream(p) << "old";
            ::chmod(p.c_str(), 0644);
        }
        if (planted == "link") fs::create_symlink(victim, p);
        if (planted == "fifo") {
            ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
        }
        if (planted == "folder") fs::create_directory(p);
        std::string why;
        platform::FileDescriptor fd = platform::OpenPrivateFile(p, c.how, &why);  // never blocks
        EXPECT_EQ(static_cast<bool>(fd), c.opens) << why;
        EXPECT_EQ(Slurp(victim), "old");
        if (!c.opens) {
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
            continue;
        }
        // Append puts the text after the planted "old", giving "oldnew"; Truncate has emptied the
        // file first, giving "new".
        EXPECT_TRUE(platform::WriteAll(fd.Get(), "new"));
        if (c.how == PrivateOpen::ReadWrite) {
            char back[3] = {};
            // pread takes its own offset, so the text just written can be read back without
            // seeking. It adds no terminating zero, hence the explicit length below.
            EXPECT_EQ(::pread(fd.Get(), back, sizeof back, 0), 3);
            EXPECT_EQ(std::string(back, 3), "new");
        }
        // Blocking again: a read on an empty pipe would wait; a file's flags show it.
        EXPECT_EQ(::fcntl(fd.Get(), F_GETFL) & O_NONBLOCK, 0);
        // Close-on-exec keeps the descriptor from passing to a program started later.
        EXPECT_NE(::fcntl(fd.Get(), F_GETFD) & FD_CLOEXEC, 0);
        fd.Close();
        EXPECT_EQ(Slurp(p), c.contentAfter);
        EXPECT_EQ(ModeOf(p), 0600u);
    }
}

TEST(PrivateFolder, MakesFoldersPrivateAndRefusesLinksAndFiles) {
    TempDir dir;
    // Missing parents too, exactly 0700 whatever the umask.
    const mode_t before = ::umask(0777);
    const fs::path deep = dir / "a" / "b" / "c";
    std::string why;
    // With a umask of 0777 a plain mkdir yields mode 0, so each level needs its mode set
    // explicitly. Keep this check non-fatal: an ASSERT would return before the umask is restored
    // and affect later tests.
    EXPECT_TRUE(platform::MakePrivateFolder(deep, &why)) << why;
    ::umask(before);
    for (const fs::path& p : {dir / "a", dir / "a" / "b", deep}) EXPECT_EQ(ModeOf(p), 0700u) << p;
    EXPECT_TRUE(platform::MakePrivateFolder(deep, &why)) << why;  // again: fine

    // An old folder others may write into becomes private; one they may only read is kept.
    fs::create_directory(dir / "loose");
    ::chmod((dir / "loose").c_str(), 0777);
    fs::create_directory(dir / "shared");
    ::chmod((dir / "shared").c_str(), 0755);
    EXPECT_TRUE(platform::MakePrivateFolder(dir / "loose"));
    EXPECT_TRUE(platform::MakePrivateFolder(dir / "shared"));
    EXPECT_EQ(ModeOf(dir / "loose"), 0700u);
    // 0755 gives group and others no write bit, so it stays, whereas 0777 was cut to 0700.
    EXPECT_EQ(ModeOf(dir / "shared"), 0755u);

    fs::create_directory(dir / "elsewhere");
    fs::create_symlink(dir / "elsewhere", dir / "link");
    // Refused even though the link leads to a real folder.
    EXPECT_FALSE(platform::MakePrivateFolder(dir / "link", &why));
    EXPECT_NE(why.find("is a symbolic link"), std::string::npos) << why;
    std::ofstream(dir / "file") << "x";
    EXPECT_FALSE(platform::MakePrivateFolder(dir / "file", &why));
    EXPECT_NE(why.find("exists and is not a folder"), std::string::npos) << why;
    EXPECT_FALSE(platform::MakePrivateFolder(dir / "file" / "sub", &why));
    EXPECT_FALSE(platform::MakePrivateFolder("", &why));
}
