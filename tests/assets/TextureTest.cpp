#include <nlohmann/json.hpp>

#include "AssetsFixture.h"

using namespace platform;

class TextureCache : public AssetsTest {};

TEST_F(TextureCache, TwoLoadsShareOneHeaderOnlyTexture) {
    WritePng("T/a", 5, 3);
    TextureRef a = assets().LoadTexture("T/a");
    TextureRef b = assets().LoadTexture("T/a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->path, "T/a");
    EXPECT_EQ(a->width, 5);
    EXPECT_EQ(a->height, 3);
    // Decoding has not been switched on here, so the size is known while the pixels are not.
    EXPECT_FALSE(a->IsDecoded());
    EXPECT_EQ(assets().LoadedTextureCount(), 1);
}

TEST_F(TextureCache, ReleaseFreesOnlyUnreferenced) {
    WritePng("T/a", 2, 2);
    WritePng("T/b", 2, 2);
    TextureRef a = assets().LoadTexture("T/a");
    TextureRef b = assets().LoadTexture("T/b");
    // A weak pointer watches the texture without counting as a user; a second TextureRef would
    // keep it from being freed.
    std::weak_ptr<Texture> weakA = a;
    a.reset();
    // The result is the number of textures freed: T/a lost its last outside user, T/b is still
    // held by the local variable.
    EXPECT_EQ(assets().ReleaseUnusedAssets(), 1);
    EXPECT_TRUE(weakA.expired());
    EXPECT_EQ(assets().LoadedTextureCount(), 1);
    EXPECT_EQ(assets().LoadTexture("T/b"), b);
    EXPECT_EQ(assets().ReleaseUnusedAssets(), 0);

    // A freed texture is read again on the next load.
    TextureRef again = assets().LoadTexture("T/a");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(assets().LoadedTextureCount(), 2);
}

// In one frame, like a level change: the old holder is destroyed (end of frame), a new holder
// loads its own texture, and a release is requested. The release must run after the
// destruction, so the old texture goes and the new one stays.
TEST_F(TextureCache, DestroyedHolderFreedByRequestedReleaseAtFrameEnd) {
    WritePng("T/old", 2, 2);
    WritePng("T/new", 2, 2);
    WritePng("T/shared", 2, 2);
    // Its references live exactly as long as the component, so destroying the object is what lets
    // go of the textures.
    struct Holder : Component {
        std::vector<TextureRef> textures;
    };
    struct Swapper : Component {
        Handle<GameObject> old;
        Handle<GameObject> created;
        bool done = false;
        void Update() override {
            // Update runs again in the later steps of this test, and the swap must happen just
            // once.
            if (done) return;
            done = true;
            auto& assets = engine().Service<Assets>();
            // The object is destroyed at the end of the frame, so its holder still refers to T/old
            // while the following lines run.
            engine().Destroy(old.Get());
            // This merely notes the request. Releasing right here would find T/old still in use
            // and keep it.
            assets.RequestReleaseUnusedAssets();
            GameObject* next = engine().CreateObject("new");
            // T/shared is still cached through the old holder and gains a second user here, so it
            // outlives that holder.
            next->AddComponent<Holder>()->textures = {assets.LoadTexture("T/new"), assets.LoadTexture("T/shared")};
            created = next;
        }
    };
    GameObject* old = engine().CreateObject("old");
    old->AddComponent<Holder>()->textures = {assets().LoadTexture("T/old"), assets().LoadTexture("T/shared")};
    std::weak_ptr<Texture> weakOld = old->GetComponent<Holder>()->textures[0];
    auto* swapper = engine().CreateObject("swapper")->AddComponent<Swapper>();
    swapper->old = old;
    // T/old and T/shared; T/new is not loaded before the swap.
    EXPECT_EQ(assets().LoadedTextureCount(), 2);

    d.Step();  // Swapper starts and updates: destroy + request + new load, all in this frame
    EXPECT_TRUE(swapper->done);
    EXPECT_TRUE(weakOld.expired());
    EXPECT_EQ(assets().LoadedTextureCount(), 2);  // new and shared
    ASSERT_TRUE(swapper->created);
    EXPECT_EQ(assets().LoadTexture("T/shared"), swapper->created->GetComponent<Holder>()->textures[1]);

    // A request is served once: releasing the new holder later frees nothing until asked again.
    engine().DestroyImmediate(swapper->created.Get());
    d.Step();
    // The holder is gone and both textures are unused, but the cache keeps them because the
    // earlier request has been used up.
    EXPECT_EQ(assets().LoadedTextureCount(), 2);
    assets().RequestReleaseUnusedAssets();
    d.Step();
    EXPECT_EQ(assets().LoadedTextureCount(), 0);
}

TEST_F(TextureCache, FailuresAreLoggedAndGiveNothing) {
    Write("res/T/text.png", "this is not a picture");
    // These are the first four bytes of the eight-byte PNG signature, so the file starts correctly
    // and then ends too soon.
    Write("res/T/short.png", "\x89PNG");
    // The file exists beside res, so the path itself must be what gets refused.
    Write("outside.png", "");
    struct Case {
        const char* path;
        const char* error;
    };
    const Case cases[] = {
        {"T/missing", "resource not found: T/missing"},
        {"T/text", "resource is corrupt: "},
        {"T/short", "resource is corrupt: "},
        {"../outside", "bad resource path: "},
        {"/tmp/x", "bad resource path: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        d.log().ClearCaptured();
        EXPECT_EQ(assets().LoadTexture(c.path), nullptr);
        EXPECT_TRUE(HasErrorContaining(c.error));
    }
    // A failed load must not leave an entry in the cache.
    EXPECT_EQ(assets().LoadedTextureCount(), 0);
}

TEST_F(TextureCache, DecodesPixelsThroughTheInstalledDecoder) {
    WritePng("T/a", 3, 2);
    assets().SetDecodePixels(true);

    // No decoder installed: the size alone, with a warning.
    d.log().ClearCaptured();
    TextureRef sizeOnly = assets().LoadTexture("T/a");
    ASSERT_NE(sizeOnly, nullptr);
    EXPECT_FALSE(sizeOnly->IsDecoded());
    EXPECT_EQ(d.CapturedLog().size(), 1u);
    // The size-only texture has to leave the cache before the decoder is tried. Otherwise the next
    // load would return that same entry, still without pixels.
    sizeOnly.reset();
    assets().ReleaseUnusedAssets();

    assets().SetImageDecoder(DecodePng);
    TextureRef t = assets().LoadTexture("T/a");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 3);
    EXPECT_EQ(t->height, 2);
    EXPECT_EQ(t->rgba, Picture(3, 2).rgba);
    EXPECT_GT(t->version, 0u);

    // A file whose pixels are damaged is refused when decoding.
    const auto good = dir / "res" / "T" / "a.png";
    std::filesystem::copy_file(good, dir / "res" / "T" / "cut.png");
    // Half of the file is missing from its end, which a load that decodes the pixels must notice.
    std::filesystem::resize_file(dir / "res" / "T" / "cut.png", std::filesystem::file_size(good) / 2);
    d.log().ClearCaptured();
    EXPECT_EQ(assets().LoadTexture("T/cut"), nullptr);
    EXPECT_TRUE(HasErrorContaining("resource is corrupt: "));
}

TEST_F(TextureCache, PrefetchedTexturesMatchDirectLoadsAndErrorsStillReport) {
    WritePng("T/a", 5, 4);
    WritePng("T/b", 2, 2);
    // Both textures are named only inside components of the children, so prefetching by prefab
    // path has to get to them through the JSON.
    WritePrefab("P/level", {{"name", "L"},
                            {"children",
                             {{{"name", "A"}, {"components", {{{"type", "SpriteRenderer"}, {"sprite", "T/a"}}}}},
                              {{"name", "B"}, {"components", {{{"type", "SpriteRenderer"}, {"sprite", "T/b"}}}}}}}});
    // Set ahead of the prefetch, so that prefetched and direct loads work under the same settings.
    assets().SetDecodePixels(true);
    assets().SetImageDecoder(DecodePng);
    assets().PrefetchPrefab("P/level");
    assets().PrefetchTexture("T/missing");
    EXPECT_EQ(assets().LoadedTextureCount(), 0);  // nothing is cached until asked for
    TextureRef a = assets().LoadTexture("T/a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->rgba, Picture(5, 4).rgba);
    EXPECT_EQ(assets().LoadTexture("T/a"), a);
    ASSERT_NE(assets().LoadTexture("T/b"), nullptr);
    // Cleared after the prefetch, so the error must be reported in answer to this load; one logged
    // earlier would reach nobody who asked for the texture.
    d.log().ClearCaptured();
    EXPECT_EQ(assets().LoadTexture("T/missing"), nullptr);
    EXPECT_TRUE(HasErrorContaining("resource not found: T/missing"));
}

// Stands in for the browser's picture worker: each poll answers Waiting `waits` times, then
// `answer` (Decoded with the file's real pixels, or `shortPixels` of them).
struct FakeWorker {
    Assets::HandedDecode answer = Assets::HandedDecode::Decoded;
    bool takes = true;  // false: it cannot take a file (an empty poll)
    bool shortPixels = false;
    int waits = 1;
    std::vector<std::string> asked;
    std::shared_ptr<int> polls = std::make_shared<int>(0);  // held by every poll not yet let go

    int LivePolls() const { return static_cast<int>(polls.use_count()) - 1; }
    Assets::HandedImageDecoder Decoder() {
        return [this](const std::filesystem::path& file) -> Assets::HandedDecodePoll {
            asked.push_back(file.filename().string());
            if (!takes) return {};
            return [this, file, left = waits, hold = polls](Texture& out) mutable {
                if (left-- > 0) return Assets::HandedDecode::Waiting;
                if (answer == Assets::HandedDecode::Decoded) {
                    EXPECT_TRUE(DecodePng(file, out));
                    out.version = 0;  // a worker hands over pixels only
                    if (shortPixels) out.rgba.pop_back();
                }
                return answer;
            };
        };
    }
};

class HandedDecode : public AssetsTest {
protected:
    void SetUp() override {
        AssetsTest::SetUp();
        engine().UseJobs(Jobs::Mode::Slices);  // as in the browser
        assets().SetDecodePixels(true);
        assets().SetImageDecoder([this](const std::filesystem::path& f, Texture& t) {
            ++decodedHere;
            return DecodePng(f, t);
        });
        assets().SetHandedImageDecoder(worker.Decoder());
        WritePng("T/a", 5, 4);
    }
    FakeWorker worker;
    int decodedHere = 0;  // decodes by the image decoder, on this thread
};

TEST_F(HandedDecode, ThePrefetchWaitsForTheAnswerAndFallsBackWhereTheWorkerCannot) {
    struct Case {
        const char* name;
        Assets::HandedDecode answer;
        bool takes, shortPixels;
        bool pixels;  // else a corrupt-file error
        int decodedHere;
    };
    const Case cases[] = {
        {"decoded", Assets::HandedDecode::Decoded, true, false, true, 0},
        {"bad file", Assets::HandedDecode::Corrupt, true, false, false, 0},
        {"pixels short of the size", Assets::HandedDecode::Decoded, true, true, false, 0},
        {"worker unavailable", Assets::HandedDecode::Unavailable, true, false, true, 1},
        {"file not taken", Assets::HandedDecode::Decoded, false, false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        worker.answer = c.answer;
        worker.takes = c.takes;
        worker.shortPixels = c.shortPixels;
        worker.asked.clear();
        decodedHere = 0;
        d.log().ClearCaptured();
        assets().PrefetchTexture("T/a");
        engine().jobs().RunSlices(10.0);
        if (c.takes) {
            // The answer is not in yet: the job waits, nothing is decoded here.
            EXPECT_EQ(engine().jobs().Running(), 1);
            EXPECT_EQ(decodedHere, 0);
            engine().jobs().RunSlices(10.0);
        }
        EXPECT_EQ(engine().jobs().Running(), 0);
        EXPECT_EQ(worker.asked, std::vector<std::string>{"a.png"});
        EXPECT_EQ(worker.LivePolls(), 0);
        EXPECT_EQ(decodedHere, c.decodedHere);  // by the job, off the frame
        TextureRef t = assets().LoadTexture("T/a");
        EXPECT_EQ(decodedHere, c.decodedHere);  // the load only collects
        if (c.pixels) {
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->rgba, Picture(5, 4).rgba);
            EXPECT_EQ(t->width, 5);
            EXPECT_EQ(t->version, 1u);
        } else {
            EXPECT_EQ(t, nullptr);
            EXPECT_TRUE(HasErrorContaining("resource is corrupt: "));
        }
        t.reset();
        assets().ReleaseUnusedAssets();
    }
}

TEST_F(HandedDecode, ALoadThatCannotWaitDecodesAtOnceAndTheJobLetsGo) {
    worker.waits = 1000;  // a worker that is slow to answer
    assets().PrefetchTexture("T/a");
    engine().jobs().RunSlices(10.0);
    EXPECT_EQ(worker.LivePolls(), 1);
    TextureRef t = assets().LoadTexture("T/a");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rgba, Picture(5, 4).rgba);
    EXPECT_EQ(decodedHere, 1);
    EXPECT_FALSE(assets().IsPrefetching("T/a"));
    engine().jobs().RunSlices(10.0);  // the job's next step finds its texture gone
    EXPECT_EQ(engine().jobs().Running(), 0);
    EXPECT_EQ(worker.LivePolls(), 0);
}

TEST_F(HandedDecode, AMissingFileIsNotHandedOnAndReportsAsBefore) {
    assets().PrefetchTexture("T/missing");
    engine().jobs().RunSlices(10.0);
    EXPECT_EQ(engine().jobs().Running(), 0);
    EXPECT_TRUE(worker.asked.empty());
    d.log().ClearCaptured();
    EXPECT_EQ(assets().LoadTexture("T/missing"), nullptr);
    EXPECT_TRUE(HasErrorContaining("resource not found: T/missing"));
}
