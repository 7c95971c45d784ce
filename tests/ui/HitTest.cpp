/*
 * Checks which graphic a screen point lands on and whether a finger counts as being over the
 * interface. The order tests build overlapping boxes and ask HitName for the topmost one, with an
 * empty name for no hit. One of them compares random layouts with a simple reference search. The
 * pointer tests go through real frames instead, because their answer depends on the touches of the
 * current frame.
 */
#include <gtest/gtest.h>

#include <random>

#include "UiScene.h"

using namespace platform;

TEST(UiHitOrder, LaterSiblingsChildrenAndHigherCanvasesAreOnTop) {
    UiScene ui;
    GameObject* back = ui.ImageBox("back", {360, 640}, {400, 400});
    ui.ImageBox("front", {360, 640}, {100, 100});
    // Counted from the back box's corner at 160,440, the centre is 210,490, so the child covers
    // 200..220 x 480..500.
    ui.ImageBox("child", {50, 50}, {20, 20}, back);  // at the back box's bottom-left corner area
    EXPECT_EQ(ui.HitName({360, 640}), "front");
    // This point is on the child's top edge, y = 500. Top and right edges do not belong to a box,
    // so the hit falls through to the back box.
    EXPECT_EQ(ui.HitName({200, 500}), "back");
    EXPECT_EQ(ui.HitName({210, 490}), "child");
    EXPECT_EQ(ui.HitName({10, 10}), "");

    // A second canvas created later is on top at equal order, and below at a lower order.
    GameObject* overlayGo = ui.engine().CreateObject("Overlay");
    auto* overlay = overlayGo->AddComponent<Canvas>();
    ui.ImageBox("cover", {360, 640}, {720, 1280}, overlayGo);
    EXPECT_EQ(ui.HitName({360, 640}), "cover");
    overlay->sortingOrder = -1;
    EXPECT_EQ(ui.HitName({360, 640}), "front");
    // Nothing on the first canvas covers this point, so the search goes on to the canvas below.
    EXPECT_EQ(ui.HitName({10, 10}), "cover");
}

TEST(UiHitOrder, OnlyRaycastTargetsAreHit) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because none of the lambdas captures anything.
        void (*change)(GameObject& front);
        const char* expect;
    };
    const Case cases[] = {
        {"plain", [](GameObject&) {}, "front"},
        {"inactive", [](GameObject& f) { f.SetActive(false); }, "back"},
        {"inactive parent", [](GameObject& f) { f.Parent()->SetActive(false); }, "back"},
        {"graphic disabled", [](GameObject& f) { f.GetComponent<Image>()->SetEnabled(false); }, "back"},
        {"raycastTarget off", [](GameObject& f) { f.GetComponent<Image>()->raycastTarget = false; }, "back"},
        {"transparent still blocks", [](GameObject& f) { f.GetComponent<Image>()->color.a = 0; }, "front"},
        {"group alpha 0 still blocks", [](GameObject& f) { f.Parent()->AddComponent<CanvasGroup>()->alpha = 0; },
         "front"},
        {"group blocksRaycasts off",
         [](GameObject& f) { f.Parent()->AddComponent<CanvasGroup>()->blocksRaycasts = false; }, "back"},
        {"disabled group has no effect",
         [](GameObject& f) {
             // Blocking is switched off and then the group itself, so its setting must be ignored
             // and the front box stays hittable.
             auto* g = f.Parent()->AddComponent<CanvasGroup>();
             g->blocksRaycasts = false;
             g->SetEnabled(false);
         },
         "front"},
        {"group only stops interaction", [](GameObject& f) { f.AddComponent<CanvasGroup>()->interactable = false; },
         "front"},
        {"scaled to 0",
         [](GameObject& f) {
             // The holder's scale carries down to the front box, which is left without any area to
             // hit.
             f.Parent()->transform().SetLocalScale({0, 0, 0});
         },
         "back"},
        {"canvas disabled", [](GameObject& f) { f.Parent()->Parent()->GetComponent<Canvas>()->SetEnabled(false); },
         "back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiScene ui;
        ui.ImageBox("back", {360, 640}, {400, 400});
        // The front box sits on its own canvas, inside a holder that stands for its group.
        GameObject* topCanvas = ui.engine().CreateObject("Top");
        topCanvas->AddComponent<Canvas>()->sortingOrder = 1;
        // The holder covers 260..460 x 540..740, so the front box at 100,100 inside it is centred
        // on the probed point. It has no graphic of its own, which is why a missed front box gives
        // "back" and not "holder".
        auto* holder = ui.Box("holder", {360, 640}, {200, 200}, topCanvas);
        GameObject* front = ui.ImageBox("front", {100, 100}, {100, 100}, &holder->gameObject());
        c.change(*front);
        EXPECT_EQ(ui.HitName({360, 640}), c.expect);
    }
}

TEST(UiHitOrder, GraphicsOutsideACanvasOrWithoutARectAreNotHit) {
    UiScene ui;
    // This one has a rect and an image but no canvas above it; noRect below has the canvas but no
    // rect.
    GameObject* loose = ui.engine().CreateObject("loose");
    auto* rt = loose->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->anchoredPosition = {50, 50};
    loose->AddComponent<Image>();
    ui.engine().CreateObject("noRect", ui.canvasGo)->AddComponent<Image>();
    // The rect does contain the point, so the miss on the next line can only come from the missing
    // canvas.
    EXPECT_TRUE(rt->ContainsScreenPoint({50, 50}));
    EXPECT_EQ(ui.HitName({50, 50}), "");
    EXPECT_EQ(ui.HitName({0, 0}), "");
}

// Against a brute-force reference: axis-aligned boxes straight under the canvas; the last one
// in tree order that contains the point wins.
TEST(UiHitOrder, MatchesBruteForceOverRandomLayouts) {
    // The fixed seed repeats the same layouts in every run, so a reported failure can be
    // reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(0, 720), size(10, 300);
    for (int layout = 0; layout < 20; ++layout) {
        UiScene ui;
        struct Box {
            float x0, y0, x1, y1;
            bool target;
        };
        std::vector<Box> boxes;
        for (int i = 0; i < 15; ++i) {
            // Braces evaluate left to right, which keeps the order of the random draws fixed. The
            // factor stretches y to at most 1224, inside the 1280 high screen.
            const Vec2 c{pos(rng), pos(rng) * 1.7f}, s{size(rng), size(rng)};
            GameObject* go = ui.ImageBox(std::to_string(i), c, s);
            // About one box in four is no target and must let the hit through to whatever lies
            // beneath.
            const bool target = rng() % 4 != 0;
            go->GetComponent<Image>()->raycastTarget = target;
            // Centre plus and minus half the size: centre 360,640 with size 100,50 gives 310..410
            // x 615..665.
            boxes.push_back({c.x - s.x / 2, c.y - s.y / 2, c.x + s.x / 2, c.y + s.y / 2, target});
        }
        for (int probe = 0; probe < 50; ++probe) {
            const Vec2 p{pos(rng), pos(rng) * 1.7f};
            std::string expect;
            // There is no early exit: later boxes overwrite earlier ones, so the last match, the
            // topmost box, remains. With no match the name stays empty, as HitName reports it.
            for (size_t i = 0; i < boxes.size(); ++i) {
                const Box& b = boxes[i];
                if (b.target && p.x >= b.x0 && p.x < b.x1 && p.y >= b.y0 && p.y < b.y1) expect = std::to_string(i);
            }
            ASSERT_EQ(ui.HitName(p), expect) << "layout " << layout << " at " << p.x << "," << p.y;
        }
    }
}

TEST(PointerOverInterface, FollowsTheFingersTouch) {
    UiScene ui;
    // The panel fills the top band of the screen, y from 1120 to 1280; 1190 and 1200 are on it,
    // 300 and 600 are not.
    ui.ImageBox("panel", {360, 1200}, {720, 160});
    EventSystem& es = ui.events();

    ui.d.TouchDown(360, 1200, 0);
    ui.d.TouchDown(360, 300, 1);
    ui.d.Step();  // both Began
    EXPECT_TRUE(es.IsPointerOverGameObject(0));
    EXPECT_FALSE(es.IsPointerOverGameObject(1));
    // Finger 2 never touched the screen, which counts as not being over anything.
    EXPECT_FALSE(es.IsPointerOverGameObject(2));

    // The fingers trade places, so an answer remembered from the press would be wrong for both.
    ui.d.TouchMove(360, 600, 0);
    ui.d.TouchMove(360, 1190, 1);
    ui.d.Step();
    EXPECT_FALSE(es.IsPointerOverGameObject(0));
    EXPECT_TRUE(es.IsPointerOverGameObject(1));

    ui.d.TouchUp(360, 1190, 1);
    ui.d.Step();
    EXPECT_TRUE(es.IsPointerOverGameObject(1));  // the ended touch is still this frame's
    ui.d.Step();
    EXPECT_FALSE(es.IsPointerOverGameObject(1));
}

TEST(PointerOverInterface, SeenByAComponentInTheFrameTheTouchBegins) {
    UiScene ui;
    ui.ImageBox("panel", {360, 1200}, {720, 160});
    struct Probe : Component {
        std::vector<bool> seen;
        void Update() override {
            Input& in = engine().Service<Input>();
            // The count is checked first because GetTouch(0) needs a touch to exist. Only the
            // Began frame is recorded, so each tap adds one entry.
            if (in.TouchCount() > 0 && in.GetTouch(0).phase == TouchPhase::Began)
                seen.push_back(engine().Service<EventSystem>().IsPointerOverGameObject(in.GetTouch(0).fingerId));
        }
    };
    auto* probe = ui.engine().CreateObject("probe")->AddComponent<Probe>();
    // A frame without touches lets the probe start before the first tap.
    ui.d.Step();
    ui.d.Tap(360, 1200);
    ui.d.Tap(360, 200);
    EXPECT_EQ(probe->seen, (std::vector<bool>{true, false}));
}
