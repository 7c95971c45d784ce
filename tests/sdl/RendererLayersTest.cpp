// The renderer draws only what changed (a growing stroke's new segments, everything after the
// still part of the frame), and what it shows equals a fresh drawing of the same frame. Lines
// are one layer: a line crossing itself is not darker where it overlaps.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/sdl/SdlRenderer.h"
#include "platform/render/Render.h"
#include "tests/ui/UiScene.h"

using namespace platform;

namespace {

constexpr int W = 720, H = 1280;

struct Surface {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
    ~Surface() {
        SDL_DestroyRenderer(r);
        SDL_FreeSurface(s);
    }
    Uint32 At(int x, int y) const { return static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x]; }
};

int Channel(Uint32 px, int shift) { return static_cast<int>((px >> shift) & 0xff); }

int MaxDiff(Uint32 a, Uint32 b) {
    int d = 0;
    for (int sh : {0, 8, 16}) d = std::max(d, std::abs(Channel(a, sh) - Channel(b, sh)));
    return d;
}

// A camera, a picture, a stroke, a faint dashed hint and a moving interface box.
struct LayerScene : UiScene {
    LineRenderer* stroke = nullptr;
    LineRenderer* hint = nullptr;
    RectTransform* hand = nullptr;
    LayerScene() {
        RegisterRenderComponents(engine());
        engine().CreateObject("Camera")->AddComponent<Camera>();
        auto* pic = engine().CreateObject("Picture")->AddComponent<SpriteRenderer>();
        auto tex = std::make_shared<Texture>();
        tex->width = tex->height = 64;
        tex->rgba.resize(64 * 64 * 4);
        for (int i = 0; i < 64 * 64; ++i) {
            const bool dark = ((i % 64) / 8 + (i / 64) / 8) % 2 == 0;
            const uint8_t v = dark ? 60 : 220;
            tex->rgba[static_cast<size_t>(i) * 4 + 0] = v;
            tex->rgba[static_cast<size_t>(i) * 4 + 1] = 200;
            tex->rgba[static_cast<size_t>(i) * 4 + 2] = 255 - v;
            tex->rgba[static_cast<size_t>(i) * 4 + 3] = 255;
        }
        pic->sprite = tex;
        pic->size = {6, 6};
        hint = engine().CreateObject("Hint")->AddComponent<LineRenderer>();
        hint->dashed = true;
        hint->color = {0.6f, 0.36f, 0.9f, 0.7f};
        hint->sortingOrder = 1;
        hint->SetPositions({{-2, -2, 0}, {2, 2, 0}, {2, -2, 0}, {-2, 2, 0}});
        stroke = engine().CreateObject("Stroke")->AddComponent<LineRenderer>();
        stroke->color = {0.23f, 0.53f, 1, 1};
        stroke->sortingOrder = 2;
        hand = Box("Hand", {360, 640}, {80, 80});
        hand->gameObject().AddComponent<Image>()->color = {1, 0.4f, 0.4f, 0.9f};
        ImageBox("TopBar", {360, 1220}, {720, 100});
    }
};

Vec3 Wiggle(int i) {
    const float t = static_cast<float>(i) * 0.02f;
    return {-3 + t * 0.5f, 2.5f * std::sin(t * 1.7f), 0};
}

}  // namespace

namespace {

void FramesDrawnBitByBit(bool layersAtOnce, bool fadeAtEnd) {
    LayerScene sc;
    Surface a, b;
    SdlRenderer ra(sc.engine(), a.r, "");
    ra.SetLayersDrawnAtOnce(layersAtOnce);
    const Viewport vp = Viewport::Fit(W, H);
    std::vector<Vec3> pts;
    size_t stillSeen = 0;
    for (int frame = 0; frame < 60; ++frame) {
        for (int k = 0; k < 5; ++k) pts.push_back(Wiggle(static_cast<int>(pts.size())));
        // The last few frames' points move: the layer starts over, and what it had not yet
        // drawn of the old line goes with it.
        if (frame == 45)
            for (size_t k = pts.size() - 30; k < pts.size(); ++k) pts[k].y += 1.f;
        sc.stroke->SetPositions(pts);
        sc.hand->anchoredPosition = {360 + 3.f * static_cast<float>(frame), 640};
        sc.d.Step();
        ra.BuildFrame(vp);
        ASSERT_TRUE(ra.FrameChanged());
        ra.Draw();
        stillSeen = std::max(stillSeen, ra.LastStillCommands());
    }
    EXPECT_GT(stillSeen, 2u) << "the picture under the moving parts was never kept as a still texture";
    if (fadeAtEnd) {
        // Faded, the stroke leaves the still part and is drawn from its own texture, inside the
        // design area's clip, with the hand and the bar after it.
        sc.stroke->color.a = 0.5f;
        sc.d.Step();
        ra.BuildFrame(vp);
        ra.Draw();
    }
    SdlRenderer rb(sc.engine(), b.r, "");
    rb.BuildFrame(vp);
    rb.Draw();
    int differ = 0, worst = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int d = MaxDiff(a.At(x, y), b.At(x, y));
            worst = std::max(worst, d);
            if (d > 48) ++differ;
        }
    // Caps drawn at every frame's end of the stroke leave its feathered edge a shade firmer in
    // places; nothing else may differ.
    EXPECT_LT(differ, 200) << "worst channel difference " << worst;
    // The same frame again is not drawn at all.
    sc.d.Step();
    ra.BuildFrame(vp);
    EXPECT_FALSE(ra.FrameChanged());
}

}  // namespace

// With the line layers drawn every frame and with them drawn only when needed (a stroke the
// still part takes in is drawn there alone until then), ending on the growing stroke or on it
// faded.
TEST(RendererLayers, FramesDrawnBitByBitEqualAFreshDrawing) {
    for (const bool atOnce : {true, false})
        for (const bool fade : {false, true}) {
            SCOPED_TRACE(std::string(atOnce ? "layers drawn at once" : "layers drawn when needed") +
                         (fade ? ", stroke faded at the end" : ""));
            FramesDrawnBitByBit(atOnce, fade);
        }
}

namespace {

// Moves the hand 6 units right and 4 down a frame for `frames` frames; every frame drawn in part
// must stay within maxW x maxH. Returns how many were drawn in part; `a` then holds what the
// surface shows and `b` a fresh drawing of the same scene.
int MoveTheHand(LayerScene& sc, Surface& a, Surface& b, int frames, int maxW, int maxH) {
    SdlRenderer ra(sc.engine(), a.r, "");
    const Viewport vp = Viewport::Fit(W, H);
    int partial = 0;
    for (int frame = 0; frame < frames; ++frame) {
        sc.hand->anchoredPosition = {300 + 6.f * static_cast<float>(frame), 640 - 4.f * static_cast<float>(frame)};
        sc.d.Step();
        ra.BuildFrame(vp);
        ra.Draw();
        if (const SDL_Rect* d = ra.LastDamage()) {
            ++partial;
            EXPECT_LE(d->w, maxW);
            EXPECT_LE(d->h, maxH);
        }
    }
    SdlRenderer rb(sc.engine(), b.r, "");
    rb.BuildFrame(vp);
    rb.Draw();
    EXPECT_EQ(rb.LastDamage(), nullptr);  // a first frame is drawn whole
    return partial;
}

int DifferingPixels(const Surface& a, const Surface& b) {
    int differ = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) differ += a.At(x, y) != b.At(x, y);
    return differ;
}

}  // namespace

// Only the hand moves (the tutorial's level 1): each frame redraws and reports just the pixels
// around the hand's old and new places, and what the surface shows equals a fresh drawing (the
// hand's picture, shown larger than its texture, from its copy at the shown size).
TEST(RendererLayers, AMovingHandRedrawsOnlyAroundItself) {
    LayerScene sc;
    auto pic = std::make_shared<Texture>();
    pic->width = pic->height = 16;
    pic->rgba.resize(16 * 16 * 4);
    for (size_t i = 0; i < pic->rgba.size(); ++i) pic->rgba[i] = static_cast<uint8_t>(i * 37 % 251);
    sc.hand->gameObject().GetComponent<Image>()->sprite = pic;
    std::vector<Vec3> pts;
    for (int k = 0; k < 40; ++k) pts.push_back(Wiggle(k));
    sc.stroke->SetPositions(pts);
    Surface a, b;
    // The 80-unit box moved 6 and 4: its two places and a little filtering margin.
    EXPECT_GE(MoveTheHand(sc, a, b, 20, 80 + 6 + 6, 80 + 4 + 6), 18);
    EXPECT_EQ(DifferingPixels(a, b), 0);
}

// What a coming frame would pay all at once is done ahead after frames that cost little: the
// picture of a view switched off below a shown parent is uploaded (a level's solved view), and
// a render target waits for the next line. Frames drawn whole do none of it, and what a frame
// that then shows them draws equals a fresh drawing.
TEST(RendererLayers, QuietFramesPrepareWhatTheNextViewNeeds) {
    LayerScene sc;
    auto picture = [](uint8_t shade) {
        auto t = std::make_shared<Texture>();
        t->width = t->height = 32;
        t->rgba.assign(32 * 32 * 4, shade);
        return t;
    };
    GameObject* level = sc.engine().CreateObject("Level");
    GameObject* solved = sc.engine().CreateObject("Solved");
    solved->SetParent(level, false);
    auto* view = solved->AddComponent<SpriteRenderer>();
    view->sprite = picture(120);
    view->size = {3, 3};
    view->sortingOrder = 3;
    GameObject* card = sc.engine().CreateObject("Card");  // off below an object that is off
    card->SetParent(solved, false);
    card->AddComponent<SpriteRenderer>()->sprite = picture(30);
    card->SetActive(false);
    solved->SetActive(false);
    std::vector<Vec3> pts;
    for (int k = 0; k < 40; ++k) pts.push_back(Wiggle(k));
    sc.stroke->SetPositions(pts);
    sc.d.Step();

    Surface a, b;
    SdlRenderer ra(sc.engine(), a.r, "");
    const Viewport vp = Viewport::Fit(W, H);
    ra.BuildFrame(vp);
    ra.Draw();
    const size_t shown = ra.CachedTextureCount();
    ra.PrepareAhead(true);
    EXPECT_EQ(ra.CachedTextureCount(), shown);  // drawn whole: nothing more this frame
    for (int frame = 0; frame < 12; ++frame) {
        sc.d.Step();
        ra.BuildFrame(vp);
        ASSERT_FALSE(ra.FrameChanged());
        ra.PrepareAhead(false);
        EXPECT_EQ(ra.CachedTextureCount(), shown + 1) << "frame " << frame;  // the view, not the card
    }
    EXPECT_TRUE(ra.HasSpareTarget());

    // The view comes on and the stroke starts over (a new layer): nothing is uploaded or made now.
    solved->SetActive(true);
    sc.stroke->SetPositions({{-1, -1, 0}, {1, 1, 0}});
    sc.hint->SetPositionCount(0);
    auto* fresh = sc.engine().CreateObject("Ink")->AddComponent<LineRenderer>();
    fresh->color = {0.1f, 0.1f, 0.1f, 1};
    fresh->sortingOrder = 4;
    fresh->SetPositions({{-2, 1, 0}, {2, -1, 0}});
    sc.d.Step();
    ra.BuildFrame(vp);
    ra.Draw();
    EXPECT_EQ(ra.CachedTextureCount(), shown + 1);
    EXPECT_FALSE(ra.HasSpareTarget());  // the new line's layer took it
    SdlRenderer rb(sc.engine(), b.r, "");
    rb.BuildFrame(vp);
    rb.Draw();
    int differ = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) differ += a.At(x, y) != b.At(x, y);
    EXPECT_EQ(differ, 0);
}

// A picture that shows only part of its square (the hand's lower corner) costs, and redraws
// where it moves, only the part that shows; what is drawn equals a fresh drawing, and the part
// that shows is there.
TEST(RendererLayers, APictureWithTransparentMarginsRedrawsOnlyWhatShows) {
    LayerScene sc;
    auto pic = std::make_shared<Texture>();
    pic->width = pic->height = 64;
    pic->rgba.assign(64 * 64 * 4, 0);
    for (int y = 40; y < 56; ++y)
        for (int x = 36; x < 56; ++x) {
            uint8_t* p = &pic->rgba[(static_cast<size_t>(y) * 64 + x) * 4];
            p[0] = 250, p[1] = 20, p[2] = 20, p[3] = 255;
        }
    sc.hand->gameObject().GetComponent<Image>()->sprite = pic;
    sc.hand->gameObject().GetComponent<Image>()->color = {1, 1, 1, 1};
    sc.hand->sizeDelta = {128, 128};
    Surface a, b;
    // 20 x 16 texels shown at twice their size, a texel of margin each side, the move and the
    // filtering margin: far less than the 128-unit square.
    EXPECT_GE(MoveTheHand(sc, a, b, 12, 44 + 6 + 6, 36 + 4 + 6), 10);
    EXPECT_EQ(DifferingPixels(a, b), 0);
    // Box centre (366, 684 from the top) less 64, plus texel 46 x 2 (red's middle).
    const Uint32 red = a.At(366 - 64 + 92, 684 - 64 + 96);
    EXPECT_GT(Channel(red, 16), 200);
    EXPECT_LT(Channel(red, 8), 60);
}

TEST(RendererLayers, AStrokeFrameDrawsOnlyItsNewPointsWhateverItsLength) {
    size_t vertices[2] = {0, 0};
    int i = 0;
    for (int n : {300, 3000}) {
        LayerScene sc;
        Surface s;
        SdlRenderer r(sc.engine(), s.r, "");
        const Viewport vp = Viewport::Fit(W, H);
        std::vector<Vec3> pts;
        for (int k = 0; k < n; ++k) pts.push_back({-3 + 6.f * static_cast<float>(k) / static_cast<float>(n), 0, 0});
        sc.stroke->SetPositions(pts);
        r.BuildFrame(vp);
        r.Draw();
        EXPECT_GT(r.LastLineVertices(), static_cast<size_t>(n));  // drawn whole the first time
        sc.stroke->SetPositionCount(n + 1);
        sc.stroke->SetPosition(n, {3.2f, 0.1f, 0});
        r.BuildFrame(vp);
        r.Draw();
        vertices[i++] = r.LastLineVertices();
    }
    EXPECT_GT(vertices[0], 0u);
    EXPECT_EQ(vertices[0], vertices[1]);
}

TEST(RendererLayers, AFaintLineIsNotDarkerWhereItCrossesItself) {
    LayerScene sc;
    sc.hint->SetPositionCount(0);
    Surface s;
    SdlRenderer r(sc.engine(), s.r, "");
    const Viewport vp = Viewport::Fit(W, H);
    sc.stroke->color = {0, 0, 0, 0.5f};
    sc.stroke->width = 0.3f;
    // Over to the right, back over itself, then down: the top is covered twice, the left side once.
    sc.stroke->SetPositions({{-3.3f, 5, 0}, {3, 5, 0}, {-3.3f, 5, 0}, {-3.3f, -5, 0}});
    r.BuildFrame(vp);
    r.Draw();
    const int y = static_cast<int>(640 - 5 * 100);  // world y 5 at 100 pixels per unit
    const Uint32 twice = s.At(360, y), once = s.At(30, 640 + 100);
    const Uint32 bg = s.At(360, y + 40);
    EXPECT_LE(MaxDiff(twice, once), 2);
    for (int sh : {0, 8, 16}) EXPECT_NEAR(Channel(twice, sh), Channel(bg, sh) / 2, 3);
}

// An opaque plain image over the whole design area hides the scene: nothing under it is drawn.
// Anything short of that (a shade of transparency, a pixel uncovered, a faded group, a texture)
// leaves the scene drawn.
TEST(RendererLayers, AnOpaqueFullScreenImageHidesWhatIsUnderIt) {
    struct Case {
        const char* name;
        float alpha, width, groupAlpha;
        bool textured, hides;
    };
    const Case cases[] = {
        {"opaque", 1, 720, 1, false, true},           {"nearly opaque", 0.97f, 720, 1, false, false},
        {"one pixel short", 1, 719, 1, false, false}, {"faded group", 1, 720, 0.5f, false, false},
        {"textured", 1, 720, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerScene sc;
        std::vector<Vec3> pts;
        for (int k = 0; k < 40; ++k) pts.push_back(Wiggle(k));
        sc.stroke->SetPositions(pts);
        GameObject* panel = sc.ImageBox("Panel", {c.width / 2, 640}, {c.width, 1280});
        auto* img = panel->GetComponent<Image>();
        img->color = {1, 0.97f, 0.93f, c.alpha};
        if (c.textured) {
            auto tex = std::make_shared<Texture>();
            tex->width = tex->height = 2;
            tex->rgba.assign(16, 255);
            img->sprite = tex;
        }
        if (c.groupAlpha < 1) panel->AddComponent<CanvasGroup>()->alpha = c.groupAlpha;
        sc.ImageBox("Badge", {360, 200}, {100, 100})->GetComponent<Image>()->color = {0, 0, 1, 1};
        sc.d.Step();
        Surface s;
        SdlRenderer r(sc.engine(), s.r, "");
        r.BuildFrame(Viewport::Fit(W, H));
        r.Draw();
        if (c.hides) {
            EXPECT_EQ(r.CommandCount(), 4u);  // clear, design clip, the panel, the badge above it
            const Uint32 panelPx = s.At(5, 5);
            int other = 0;
            for (int y = 0; y < H; y += 7)
                for (int x = 0; x < W; x += 7)
                    if ((std::abs(x - 360) > 50 || std::abs(y - (H - 200)) > 50) && s.At(x, y) != panelPx) ++other;
            EXPECT_EQ(other, 0);
            EXPECT_EQ(s.At(360, H - 200), 0xff0000ffu);
        } else {
            EXPECT_GT(r.CommandCount(), 6u);
        }
    }
}
