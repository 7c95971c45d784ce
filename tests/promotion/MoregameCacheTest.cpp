// The clip folder: which package names get a path, the size cap with least-recently-used
// eviction across runs, and refused writes that leave nothing behind.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "promotion/MoregameCache.h"
#include "promotion/MyExtension.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// A valid name has at least two parts joined by dots, each part starting with a letter and going
// on with letters, digits or underscores. The cases from "a.{" on use the ASCII neighbours of the
// allowed ranges, such as '`' just before 'a' and ':' just after '9', to catch a range that is one
// too wide.
TEST(PackageNames, OnlyApplicationPackageNamesBecomePaths) {
    struct Case {
        // A std::string rather than a C string, because one case holds a zero byte: cut there,
        // "com.g\0x" would read as the valid name "com.g".
        std::string name;
        bool valid;
    } cases[] = {
        {"com.lastline.game", true},
        {"a.b", true},
        {"Com.Z9_z.A", true},
        {"com", false},
        {"", false},
        {"com..game", false},
        {".com.game", false},
        {"com.game.", false},
        {"com.9game", false},
        {"com._game", false},
        {"../../etc", false},
        {"com/x.y", false},
        {"com.ga me", false},
        {"com.g\nx", false},
        {std::string("com.g\0x", 7), false},
        {"com.ga-me", false},
        {"com.gäme", false},
        {"com.game;rm", false},
        {std::string(254, 'a') + ".b", false},
        {"a.{", false},
        {"a.`", false},
        {"a.:", false},
        {"a./", false},
        {"[.b", false},
        {"@.b", false},
    };
    TempDir dir;
    MoregameCache cache(dir.Path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MyExtension::IsValidPackageName(c.name), c.valid);
        EXPECT_EQ(cache.ClipPath(c.name, false).has_value(), c.valid);
    }
    EXPECT_EQ(*cache.ClipPath("com.x.y", true), dir.Path() / "MoreGameImageSG" / "com.x.yFull.mp4");
    EXPECT_FALSE(MoregameCache().ClipPath("com.x.y", false));  // no data folder, no path
}

// Tests set the write time by hand because files committed right after each other can share a
// timestamp, which would leave the eviction order open.
void Age(const fs::path& f, int secondsAgo) {
    fs::last_write_time(f, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
}

TEST(ClipCache, CapEvictsTheLeastRecentlyUsedClipsOfEarlierRuns) {
    TempDir dir;
    const std::string clip(400, 'c');
    {
        // Two clips of 400 bytes fit under the cap of 1000; a third would make 1200.
        MoregameCache run1(dir.Path(), 1000);
        ASSERT_TRUE(run1.Prepare());
        for (const char* p : {"a.old", "a.mid"}) {
            const auto f = *run1.ClipPath(p, false);
            ASSERT_TRUE(run1.WriteTemp(f, clip));
            ASSERT_TRUE(run1.Commit(f));
        }
        // Both are used by this run: a third does not fit and nothing is evicted.
        std::string error;
        EXPECT_FALSE(run1.WriteTemp(*run1.ClipPath("a.new", false), clip, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(fs::exists(MoregameCache::TempPath(*run1.ClipPath("a.new", false))));
    }
    const fs::path folder = dir.Path() / "MoreGameImageSG";
    // Both clips are now left over from an earlier run, so run2 may evict them: dropping a.old
    // brings 800 bytes down to 400, and the new clip makes it 800 again.
    Age(folder / "a.oldSmall.mp4", 300);
    Age(folder / "a.midSmall.mp4", 100);
    MoregameCache run2(dir.Path(), 1000);
    ASSERT_TRUE(run2.Prepare());
    const auto f = *run2.ClipPath("a.new", false);
    ASSERT_TRUE(run2.WriteTemp(f, clip));
    ASSERT_TRUE(run2.Commit(f));
    EXPECT_FALSE(fs::exists(folder / "a.oldSmall.mp4"));  // the oldest made room
    EXPECT_TRUE(fs::exists(folder / "a.midSmall.mp4"));
    EXPECT_TRUE(fs::exists(f));
    EXPECT_EQ(run2.UsedBytes(), 800u);
    // A clip larger than the whole cap is refused outright.
    const auto big = *run2.ClipPath("a.big", false);
    // 1001 is one byte over the cap. a.mid could be evicted, but no eviction would make this clip
    // fit, so nothing is removed for it.
    EXPECT_FALSE(run2.WriteTemp(big, std::string(1001, 'x')));
    EXPECT_FALSE(fs::exists(MoregameCache::TempPath(big)));
    EXPECT_TRUE(fs::exists(folder / "a.midSmall.mp4"));
}

// 3 * 400 is exactly 1200. The two clips of run1 could be evicted by run2, so a comparison that
// treats a full cap as exceeded would show up as 800 used bytes.
TEST(ClipCache, AClipThatExactlyFillsTheCapEvictsNothing) {
    TempDir dir;
    const std::string clip(400, 'c');
    {
        MoregameCache run1(dir.Path(), 1200);
        ASSERT_TRUE(run1.Prepare());
        for (const char* p : {"a.one", "a.two"}) {
            const auto f = *run1.ClipPath(p, false);
            ASSERT_TRUE(run1.WriteTemp(f, clip));
            ASSERT_TRUE(run1.Commit(f));
        }
    }
    MoregameCache run2(dir.Path(), 1200);
    ASSERT_TRUE(run2.Prepare());
    const auto f = *run2.ClipPath("a.three", false);
    ASSERT_TRUE(run2.WriteTemp(f, clip));
    ASSERT_TRUE(run2.Commit(f));
    EXPECT_EQ(run2.UsedBytes(), 1200u);
}

TEST(ClipCache, StartRemovesTemporaryFilesAndRefusesPathsOutsideTheFolder) {
    TempDir dir;
    MoregameCache cache(dir.Path());
    ASSERT_TRUE(cache.Prepare());
    const fs::path folder = dir.Path() / "MoreGameImageSG";
    std::ofstream(folder / "a.bSmall.mp4.part") << "half";
    std::ofstream(folder / "a.bFull.mp4") << "whole";
    // The first Prepare makes the folder exist so that files can be planted in it; this one plays
    // the next start.
    ASSERT_TRUE(cache.Prepare());
    EXPECT_FALSE(fs::exists(folder / "a.bSmall.mp4.part"));
    EXPECT_TRUE(fs::exists(folder / "a.bFull.mp4"));
    // One byte would fit, so the refusal comes from the folder alone.
    EXPECT_FALSE(cache.WriteTemp(dir.Path() / "elsewhere.mp4", "x"));
    EXPECT_FALSE(fs::exists(dir.Path() / "elsewhere.mp4.part"));
}

}  // namespace
