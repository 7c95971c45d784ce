/*
 * Exercises bounded reading, atomic replacement and the cleanup of leftover temporary files on a
 * real file system. Each test works in its own TempDir, prepares it with Put and inspects the
 * result with Slurp and Entries. The entry count matters as much as the contents, because a
 * forgotten temporary file shows up only there.
 */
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

// A file that cannot be opened gives an empty string, so a missing file and an empty one look the
// same here.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream is closed at the end of the statement, so the text is in the file before
// the next line runs. Existing contents are truncated.
void Put(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

// Counts names directly inside the folder, including hidden files, links and subfolders, but does
// not descend.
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
    struct Case {
        const char* name;
        // missing is set only for a path that does not exist, so a caller can tell an absent file
        // from one that was refused.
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
        // The limit is one byte below the size of "big", which makes that case the smallest
        // possible excess.
        platform::FileText r = platform::ReadRegularFile(dir / c.name, 99);
        EXPECT_EQ(static_cast<bool>(r), c.ok);
        EXPECT_EQ(r.missing, c.missing);
        EXPECT_EQ(r.error, c.error);
    }
    // The limit is inclusive: five bytes pass with a limit of five.
    EXPECT_EQ(platform::ReadRegularFile(dir / "ok", 5).text, "hello");
}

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
    // The old file had mode 0644. The result has the new file's private mode, because the target
    // is replaced and not rewritten in place.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Entries(dir.Path()), 1);
}

TEST(AtomicWrite, ALinkInPlaceOfTheTargetIsReplacedNotFollowed) {
    TempDir dir;
    Put(dir / "elsewhere", "keep");
    fs::create_symlink(dir / "elsewhere", dir / "schedule.json");
    // The error pointer may be left out. Since a rename acts on the link itself, the file it
    // points to keeps its text.
    ASSERT_TRUE(platform::WriteFileAtomically(dir / "schedule.json", "new"));
    EXPECT_FALSE(fs::is_symlink(dir / "schedule.json"));
    EXPECT_EQ(Slurp(dir / "schedule.json"), "new");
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
    // The file "inside" is one level down and is not counted, so a leftover temporary file would
    // make this 2.
    EXPECT_EQ(Entries(dir.Path()), 1);
    // A missing folder fails at the creation.
    EXPECT_FALSE(platform::WriteFileAtomically(dir / "no" / "file", "new", &error));
    EXPECT_NE(error.find("cannot create a temporary file beside"), std::string::npos) << error;
}

TEST(AtomicWrite, StaleTemporaryFilesOfOursAreRemovedOthersKept) {
    TempDir dir;
    // A recognised suffix here is ".tmp-" and twelve lower-case letters or digits, with a file
    // name in front of it.
    const std::string ours = "notifications.json.tmp-abcdefghij01";
    const std::string fresh = "notifications.json.tmp-abcdefghij02";
    Put(dir / ours, "half");
    Put(dir / fresh, "in progress");
    Put(dir / "notes.tmp-short", "not ours");
    Put(dir / "notes.tmp-ABCDEFGHIJ01", "not ours");
    fs::create_symlink("/etc/hostname", dir / "x.tmp-abcdefghij03");
    // One hour back, well past the 60-second age given to the cleanup. The fresh file keeps its
    // current time, as a write still in progress would.
    const utimbuf old{::time(nullptr) - 3600, ::time(nullptr) - 3600};
    ASSERT_EQ(::utime((dir / ours).c_str(), &old), 0);
    EXPECT_TRUE(platform::IsAtomicTempName(ours));
    EXPECT_FALSE(platform::IsAtomicTempName(".tmp-abcdefghij01"));

    EXPECT_EQ(platform::RemoveStaleTempFiles(dir.Path(), 60), 1);
    EXPECT_FALSE(fs::exists(dir / ours));
    EXPECT_TRUE(fs::exists(dir / fresh));
    EXPECT_TRUE(fs::exists(dir / "notes.tmp-short"));
    EXPECT_TRUE(fs::exists(dir / "notes.tmp-ABCDEFGHIJ01"));
    EXPECT_TRUE(fs::is_symlink(dir / "x.tmp-abcdefghij03"));
}
