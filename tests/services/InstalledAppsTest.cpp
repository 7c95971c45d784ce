// Which desktop entry answers "is this app installed": the XDG folders in their order, the
// fallbacks for unset or relative variables, and names that are not plain package names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/backends/desktop/InstalledApps.h"
#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/services/Device.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Sets (or unsets) the variables for one case and puts the old values back after it.
class EnvCase {
public:
    // Runs before the case changes anything. Each value is copied into a string because a later
    // setenv may invalidate the pointer getenv gave; a variable that was unset leaves its slot
    // empty.
    EnvCase() {
        for (int i = 0; i < 3; ++i)
            if (const char* v = std::getenv(kNames[i])) saved_[i] = v;
    }
    ~EnvCase() {
        for (int i = 0; i < 3; ++i) Put(kNames[i], saved_[i]);
    }
    // An empty optional unsets the variable, which is a different state from setting it to an
    // empty string; restoring therefore keeps the two apart.
    static void Put(const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    // Shares its index with saved_: slot i holds the old value of kNames[i].
    static constexpr const char* kNames[3] = {"HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS"};
    std::optional<std::string> saved_[3];
};

// The process id in the name keeps test programs running side by side apart. The folder is cleared
// at both ends, so leftovers of a run that was cut short cannot answer a lookup. The constructor
// does not create it; Entry does so along with the parents.
struct Folders {
    fs::path root = fs::temp_directory_path() / ("lastline_apps_" + std::to_string(::getpid()));
    Folders() { fs::remove_all(root); }
    ~Folders() { fs::remove_all(root); }
    // "T/..." names a place under the case's own folder.
    std::optional<std::string> At(const char* v) const {
        // A null pointer stays "no value", which Put turns into an unset variable.
        if (!v) return std::nullopt;
        std::string s = v;
        // Replaces each mark in turn, so a list works too: "T/a:T/b" becomes "<root>/a:<root>/b",
        // while "rel" has no mark and stays relative.
        for (size_t p; (p = s.find("T/")) != std::string::npos;) s.replace(p, 2, root.string() + "/");
        return s;
    }
    void Entry(const std::string& where) const {
        fs::create_directories(fs::path(where).parent_path());
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a lookup runs.
        std::ofstream(where) << "[Desktop Entry]\n";
    }
};

}  // namespace

TEST(InstalledApps, EntriesAreFoundInTheXdgFoldersInTheirOrder) {
    // In the three variable columns nullptr means unset.
    struct Case {
        const char* name;
        const char* home;
        const char* dataHome;
        const char* dataDirs;
        std::vector<const char*> entries;  // where "com.t.a.desktop" files exist
        const char* found;                 // the one answered, nullptr: not installed
    } cases[] = {
        {"XDG_DATA_HOME",
         "T/h",
         "T/x",
         nullptr,
         {"T/x/applications/com.t.a.desktop"},
         "T/x/applications/com.t.a.desktop"},
        {"HOME without XDG_DATA_HOME",
         "T/h",
         nullptr,
         nullptr,
         {"T/h/.local/share/applications/com.t.a.desktop"},
         "T/h/.local/share/applications/com.t.a.desktop"},
        {"relative XDG_DATA_HOME falls back to HOME",
         "T/h",
         "rel",
         nullptr,
         {"T/h/.local/share/applications/com.t.a.desktop"},
         "T/h/.local/share/applications/com.t.a.desktop"},
        {"HOME unused once XDG_DATA_HOME is set",
         "T/h",
         "T/x",
         "T/none",
         {"T/h/.local/share/applications/com.t.a.desktop"},
         nullptr},
        {"each of XDG_DATA_DIRS",
         nullptr,
         nullptr,
         "T/a:T/b",
         {"T/b/applications/com.t.a.desktop"},
         "T/b/applications/com.t.a.desktop"},
        {"empty and relative parts skipped",
         nullptr,
         nullptr,
         ":rel::T/b:",
         {"T/b/applications/com.t.a.desktop"},
         "T/b/applications/com.t.a.desktop"},
        {"the first folder wins",
         "T/h",
         "T/x",
         "T/a:T/b",
         {"T/b/applications/com.t.a.desktop", "T/a/applications/com.t.a.desktop", "T/x/applications/com.t.a.desktop"},
         "T/x/applications/com.t.a.desktop"},
        {"the first data dir before the second",
         nullptr,
         nullptr,
         "T/a:T/b",
         {"T/b/applications/com.t.a.desktop", "T/a/applications/com.t.a.desktop"},
         "T/a/applications/com.t.a.desktop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnvCase env;
        Folders t;
        // All three are put in every row, also the unset ones, so the values of the machine
        // running the test never mix in.
        EnvCase::Put("HOME", t.At(c.home));
        EnvCase::Put("XDG_DATA_HOME", t.At(c.dataHome));
        EnvCase::Put("XDG_DATA_DIRS", t.At(c.dataDirs));
        // The rows about order list the later folders first, so the order of creation cannot
        // produce the expected answer by chance.
        for (const char* e : c.entries) t.Entry(*t.At(e));
        const fs::path want = c.found ? fs::path(*t.At(c.found)) : fs::path();
        EXPECT_EQ(DesktopEntryOf("com.t.a"), want);
        // No row writes this name: an entry for another app in the same folder must not count.
        EXPECT_EQ(DesktopEntryOf("com.t.b"), fs::path());

        // The same question asked through the Device service, which must agree with the direct
        // lookup on yes or no.
        HeadlessDriver d;
        Device& dev = d.engine().Service<Device>();
        UseDesktopInstalledApps(dev);
        EXPECT_EQ(dev.IsAppInstalled("com.t.a"), c.found != nullptr);
    }
}

TEST(InstalledApps, RelativeFoldersAreNotSearchedEvenWhereTheyExist) {
    EnvCase env;
    Folders t;
    const fs::path cwd = fs::current_path();
    // Needed before the change of directory, since the root does not exist yet.
    fs::create_directories(t.root);
    fs::current_path(t.root);
    // Two baits under the working directory: this one for "rel" taken as a data folder, the next
    // for "rel" taken as HOME.
    t.Entry("rel/applications/com.t.a.desktop");
    t.Entry("rel/.local/share/applications/com.t.a.desktop");
    EnvCase::Put("HOME", "rel");
    EnvCase::Put("XDG_DATA_HOME", "rel");
    EnvCase::Put("XDG_DATA_DIRS", "rel");
    const fs::path found = DesktopEntryOf("com.t.a");
    // Restored before the check and before the root, until now the working directory, is removed.
    fs::current_path(cwd);
    EXPECT_EQ(found, fs::path());
}

TEST(InstalledApps, OnlyAPlainNameOfARegularFileCounts) {
    EnvCase env;
    Folders t;
    EnvCase::Put("HOME", t.At("T/h"));
    EnvCase::Put("XDG_DATA_HOME", t.At("T/x"));
    EnvCase::Put("XDG_DATA_DIRS", t.At("T/none"));
    // Each bait exists on disk, so an empty answer comes from refusing it, not from a missing
    // file. This one has the right name but is a folder.
    fs::create_directories(*t.At("T/x/applications/com.t.dir.desktop"));
    // Where "../outside" would lead from T/x/applications.
    t.Entry(*t.At("T/x/outside.desktop"));
    // The file an empty name would give once the suffix is added.
    t.Entry(*t.At("T/x/applications/.desktop"));
    EXPECT_EQ(DesktopEntryOf("com.t.dir"), fs::path()) << "a folder is no entry";
    EXPECT_EQ(DesktopEntryOf("../outside"), fs::path()) << "a name never reaches outside the folders";
    EXPECT_EQ(DesktopEntryOf(""), fs::path());
}
