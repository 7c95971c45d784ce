/*
 * Checks the texture cache: loading by path, sharing, release of unused entries, failures, pixel
 * decoding and prefetching. The cache keeps a loaded texture alive until a release finds that
 * nobody else holds it, so the tests steer lifetimes by dropping their own TextureRef and then
 * releasing directly or by request at the end of a frame. Files are written below res first, and
 * the decoding switch and decoder must be set before the load they are meant to affect.
 */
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
