#include <nlohmann/json.hpp>

#include "AssetsFixture.h"

using namespace platform;
using nlohmann::json;

// Jobs in the frames' slices, as in the browser, so every step of a read can be watched.
class PrefabPrefetch : public AssetsTest {
protected:
    void SetUp() override {
        AssetsTest::SetUp();
        engine().UseJobs(Jobs::Mode::Slices);
    }
    // A level-sized prefab (40 KB of outline numbers) naming two pictures.
    json BigLevel() {
        json outline = json::array();
        for (int i = 0; i < 3000; ++i) outline.push_back({i * 0.013 - 7.25, -(i % 97) * 0.0831});
        return {{"name", "L"},
                {"children",
                 {{{"name", "A"}, {"components", {{{"type", "TexHolder"}, {"sprite", "T/a"}}}}},
                  {{"name", "B"}, {"components", {{{"type", "TexHolder"}, {"sprite", "T/b"}, {"points", outline}}}}}}}};
    }
};

TEST_F(PrefabPrefetch, ReadInSlicesThenItsPicturesAreAskedForAndTheTreeIsTheFilesOwn) {
    WritePng("T/a", 2, 2);
    WritePng("T/b", 3, 2);
    const json level = BigLevel();
    WritePrefab("P/big", level);
    ASSERT_GT(level.dump().size(), 40000u);

    assets().PrefetchPrefab("P/big");
    for (int i = 0; i < 3; ++i) engine().jobs().RunSlices(0.0);  // a slice of no time: one step each
    EXPECT_TRUE(assets().IsReadingPrefab("P/big"));              // the file and 8 KB of its 40
    EXPECT_FALSE(assets().IsPrefetching("T/a"));
    d.Step();  // a frame's slice takes one more piece, however much time it has
    EXPECT_TRUE(assets().IsReadingPrefab("P/big"));
    ASSERT_TRUE(d.StepUntil([&] { return !assets().IsReadingPrefab("P/big"); }, 60));
    // The frame the read ends in asks for the pictures at its end.
    EXPECT_TRUE(assets().IsPrefetching("T/a"));
    EXPECT_TRUE(assets().IsPrefetching("T/b"));
    const json* kept = assets().LoadPrefab("P/big");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->dump(), level.dump());

    // Asked for while still being read: the rest is read at once, and it is the same tree.
    assets().ReleaseUnusedAssets();
    assets().PrefetchPrefab("P/big");
    engine().jobs().RunSlices(0.0);
    const json* now = assets().LoadPrefab("P/big");
    ASSERT_NE(now, nullptr);
    EXPECT_FALSE(assets().IsReadingPrefab("P/big"));
    EXPECT_EQ(now->dump(), level.dump());
}

TEST_F(PrefabPrefetch, AFileThatCannotBeReadIsReportedWhenItsReadEndsAndAgainWhenLoaded) {
    Write("res/P/broken.json", R"({ "name": "Broken", "children": [ )");
    Write("res/P/list.json", "[1, 2, 3]");
    struct Case {
        const char* path;
        std::string error;
    };
    const Case cases[] = {
        {"P/none", "resource not found: P/none"},
        {"P/broken", "resource is corrupt: " + (dir / "res" / "P" / "broken.json").string() + ": "},
        {"P/list", "the prefab is not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        d.log().ClearCaptured();
        assets().PrefetchPrefab(c.path);
        EXPECT_EQ(ErrorCount(), 0);  // not before the read
        ASSERT_TRUE(d.StepUntil([&] { return !assets().IsReadingPrefab(c.path); }, 10));
        EXPECT_TRUE(HasErrorContaining(c.error));
        EXPECT_EQ(ErrorCount(), 1);
        EXPECT_EQ(assets().LoadPrefab(c.path), nullptr);
        EXPECT_EQ(ErrorCount(), 2);
    }
}
