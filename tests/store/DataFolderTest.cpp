/*
 * Checks how platform::UserDataFolder picks, creates, vets and tidies the game's data folder, with
 * a fresh TempDir for each case. The first test steers the choice through environment variables,
 * which ScopedEnv records and restores; the later tests pass the folder directly as the override.
 * A refusal shows as an empty path, with the reason in the error string when the caller passes
 * one.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>

#include "platform/store/DataFolder.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Sets the three variables for one case and puts the old values back afterwards.
class ScopedEnv {
public:
    // Only records the present values; the test changes them through Put. An unset variable is
    // kept as nullopt, apart from an empty one, so that the destructor can unset it again.
    ScopedEnv() {
        for (const char* name : kNames) {
            const char* v = std::getenv(name);
            saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    ~ScopedEnv() {
        // Entry i of saved_ belongs to kNames[i], because the constructor fills it in that order.
        for (size_t i = 0; i < saved_.size(); ++i) Put(kNames[i], saved_[i]);
    }
    // An empty string sets the variable to empty and nullopt removes it; the case table needs
    // both.
    static void Put(const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    static constexpr const char* kNames[] = {"LASTLINE_DATA_DIR", "XDG_DATA_HOME", "HOME"};

private:
    std::vector<std::optional<std::string>> saved_;
};

TEST(UserDataFolder, PicksTheFirstSetSourceAndCreatesItPrivate) {
    // "T/" stands for the test's temp folder; nullopt leaves a variable unset.
    using Opt = std::optional<std::string>;
    // Rows follow the order of precedence. The override and LASTLINE_DATA_DIR are used as given,
    // XDG_DATA_HOME gets "/lastline" appended, and HOME gets "/.local/share/lastline".
    struct Case {
        const char* name;
        std::string override;
        Opt dataDir, xdg, home;
        std::string expected;  // empty: failure
    } cases[] = {
        {"override wins", "T/o", "T/d", "T/x", "T/h", "T/o"},
        {"LASTLINE_DATA_DIR", "", "T/d", "T/x", "T/h", "T/d"},
        {"XDG_DATA_HOME", "", std::nullopt, "T/x", "T/h", "T/x/lastline"},
        {"empty variables are unset", "", "", "", "T/h", "T/h/.local/share/lastline"},
        {"relative XDG_DATA_HOME ignored", "", std::nullopt, "rel", "T/h", "T/h/.local/share/lastline"},
        {"HOME", "", std::nullopt, std::nullopt, "T/h", "T/h/.local/share/lastline"},
        {"nothing set", "", std::nullopt, std::nullopt, std::nullopt, ""},
        {"relative HOME refused", "", std::nullopt, std::nullopt, "h", ""},
        {"relative HOME after a relative XDG_DATA_HOME", "", std::nullopt, "rel", "./h", ""},
        {"parent is a file", "T/file/sub", std::nullopt, std::nullopt, std::nullopt, ""},
        {"path is a file", "T/file", std::nullopt, std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        // A plain file for the last two cases to run into, once as the parent and once as the
        // folder itself.
        std::ofstream(tmp / "file") << "x";
        // Only a leading "T/" is replaced, so "T/x" becomes x inside the temp folder, while "rel",
        // "./h" and "" reach the function unchanged.
        auto resolve = [&](const std::string& s) {
            return s.rfind("T/", 0) == 0 ? (tmp.Path() / s.substr(2)).string() : s;
        };
        auto resolveOpt = [&](const Opt& o) { return o ? Opt(resolve(*o)) : o; };
        // Must come before the Put calls, or it would record the test's own values. Being local to
        // the loop body, it also restores them on `continue`.
        ScopedEnv env;
        ScopedEnv::Put("LASTLINE_DATA_DIR", resolveOpt(c.dataDir));
        ScopedEnv::Put("XDG_DATA_HOME", resolveOpt(c.xdg));
        ScopedEnv::Put("HOME", resolveOpt(c.home));

        std::string error;
        fs::path got = platform::UserDataFolder(resolve(c.override), &error);
        if (c.expected.empty()) {
            EXPECT_TRUE(got.empty()) << got;
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(platform::UserDataFolder(resolve(c.override)), fs::path());  // no error sink: same result
            continue;
        }
        EXPECT_EQ(got, fs::path(resolve(c.expected)));
        EXPECT_TRUE(error.empty()) << error;
        struct stat st {};
        // Nothing created the expected folder beforehand; for HOME that means the parents .local
        // and share had to be made as well.
        ASSERT_EQ(stat(got.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
}

TEST(UserDataFolder, ExistingFolderIsUsedWithItsContents) {
    TempDir tmp;
    fs::create_directory(tmp / "data");
    std::ofstream(tmp / "data" / "store.db") << "kept";
    EXPECT_EQ(platform::UserDataFolder((tmp / "data").string()), tmp / "data");
    std::ifstream in(tmp / "data" / "store.db");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "kept");
}

TEST(UserDataFolder, SharedOrForeignFolderIsRefusedWithTheReason) {
    struct Case {
        const char* name;
        unsigned mode;
        bool foreign;
        const char* reason;
    } cases[] = {
        {"writable by others", 0777, false, "can be written by other users (mode 0777)"},
        {"writable by the group", 0770, false, "can be written by other users (mode 0770)"},
        {"another user's", 0700, true, "belongs to user 4242"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        const fs::path dir = tmp / "data";
        fs::create_directory(dir);
        // The mode is set separately because the umask can take bits away when a folder is
        // created.
        ASSERT_EQ(::chmod(dir.c_str(), c.mode), 0);
        // Giving a folder away normally needs root. The skip leaves the whole test, so this case
        // stands last, after the two that need no privilege.
        if (c.foreign && ::chown(dir.c_str(), 4242, 4242) != 0) GTEST_SKIP() << "cannot give a folder away here";
        std::string error;
        EXPECT_EQ(platform::UserDataFolder(dir.string(), &error), fs::path());
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_NE(error.find(dir.string()), std::string::npos) << error;
    }
}

TEST(UserDataFolder, OwnFilesAreMadePrivateAndStaleTemporaryFilesGo) {
    TempDir tmp;
    const fs::path dir = tmp / "data";
    fs::create_directory(dir);
    std::ofstream(dir / "store.db") << "kept";
    ::chmod((dir / "store.db").c_str(), 0644);
    const fs::path stale = dir / "notifications.json.tmp-0123456789ab";
    std::ofstream(stale) << "half written";
    // Access and modification time both go back two hours (7200 s), since a file written just now
    // would not count as stale.
    const struct timespec old[2] = {{::time(nullptr) - 7200, 0}, {::time(nullptr) - 7200, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, stale.c_str(), old, 0), 0);

    EXPECT_EQ(platform::UserDataFolder(dir.string()), dir);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "store.db").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists(stale));
}

}  // namespace
