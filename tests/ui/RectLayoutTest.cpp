/*
 * Checks where rects end up on screen for given anchors, pivots, sizes, parents and scales. Each
 * test sets the fields of a RectTransform and reads its corners or asks whether it contains a
 * point, mostly on a 720 x 1280 screen. No frame is stepped in between, so the results have to
 * follow the fields as they stand at the moment of the query.
 */
#include <gtest/gtest.h>

#include "UiScene.h"

using namespace platform;

namespace {

// Corners run clockwise from the bottom-left: 0 bottom-left, 1 top-left, 2 top-right, 3
// bottom-right. The small tolerance absorbs float rounding from scale and rotation.
void ExpectCorners(const RectTransform& rt, Vec2 bottomLeft, Vec2 topRight) {
    Vec2 c[4];
    rt.GetScreenCorners(c);
    EXPECT_NEAR(c[0].x, bottomLeft.x, 1e-3f);
    EXPECT_NEAR(c[0].y, bottomLeft.y, 1e-3f);
    EXPECT_NEAR(c[1].x, bottomLeft.x, 1e-3f);
    EXPECT_NEAR(c[1].y, topRight.y, 1e-3f);
    EXPECT_NEAR(c[2].x, topRight.x, 1e-3f);
    EXPECT_NEAR(c[2].y, topRight.y, 1e-3f);
    EXPECT_NEAR(c[3].x, topRight.x, 1e-3f);
    EXPECT_NEAR(c[3].y, bottomLeft.y, 1e-3f);
}

}  // namespace

TEST(RectLayout, AnchorsPivotAndSizeAgainstTheCanvas) {
    struct Case {
        const char* name;
        Vec2 anchorMin, anchorMax, pivot, pos, size;
        Vec2 bottomLeft, topRight;
    };
    // The size is added to the distance between the anchors: stretched across 720 with size -20
    // leaves 700, from 10 to 710. The position moves the pivot away from the anchor: in the band,
    // 640 + 100 puts the bottom edge at 740, and height 200 puts the top at 940.
    const Case cases[] = {
        {"centred", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 100}, {310, 590}, {410, 690}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {50, 60}, {10, 20}, {60, 80}},
        {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}, {610, 1220}, {710, 1270}},
        {"pivot off centre", {.5f, .5f}, {.5f, .5f}, {0, 1}, {0, 0}, {100, 40}, {360, 600}, {460, 640}},
        {"stretched with margins", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -40}, {10, 20}, {710, 1260}},
        {"stretched band", {0, .5f}, {1, .5f}, {.5f, 0}, {0, 100}, {0, 200}, {0, 740}, {720, 940}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiScene ui;
        auto* rt = ui.Box("b", {}, {});
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        rt->anchoredPosition = c.pos;
        rt->sizeDelta = c.size;
        ExpectCorners(*rt, c.bottomLeft, c.topRight);
        const Rect local = rt->LocalRect();
        EXPECT_FLOAT_EQ(local.width, c.topRight.x - c.bottomLeft.x);
        // The local rect has its origin at the pivot, so a width of 100 with pivot .5 starts at
        // -50.
        EXPECT_FLOAT_EQ(local.x, -c.pivot.x * local.width);
    }
}

TEST(RectLayout, NestedRectsFollowTheirParent) {
    UiScene ui;
    auto* parent = ui.Box("p", {}, {200, 200});
    parent->anchorMin = parent->anchorMax = {.5f, .5f};
    parent->anchoredPosition = {100, 0};  // 460,640 centre: 360..560 x 540..740
    auto* child = ui.Box("c", {}, {10, 10}, &parent->gameObject());
    // Anchored to the parent's bottom-right corner at 560,540 with its own bottom-left as pivot,
    // so the child lies wholly outside the parent.
    child->anchorMin = child->anchorMax = {1, 0};
    child->pivot = {0, 0};
    ExpectCorners(*child, {560, 540}, {570, 550});

    // 200 - 20 leaves 180 on each axis, a margin of 10 on every side of the parent.
    auto* stretched = ui.Box("s", {}, {-20, -20}, &parent->gameObject());
    stretched->anchorMin = {0, 0};
    stretched->anchorMax = {1, 1};
    ExpectCorners(*stretched, {370, 550}, {550, 730});
}

TEST(RectLayout, ParentScaleAndRotationCarryToChildren) {
    UiScene ui;
    auto* parent = ui.Box("p", {360, 640}, {100, 100});
    auto* child = ui.Box("c", {}, {10, 10}, &parent->gameObject());
    child->anchorMin = child->anchorMax = {.5f, .5f};
    child->anchoredPosition = {20, 0};

    parent->transform().SetLocalScale({2, 2, 1});
    // Scale doubles both the offset and the size: the centre moves to 360 + 40 = 400 and the width
    // becomes 20, giving 390..410.
    ExpectCorners(*child, {390, 630}, {410, 650});
    EXPECT_TRUE(child->ContainsScreenPoint({405, 645}));
    EXPECT_FALSE(child->ContainsScreenPoint({385, 640}));

    parent->transform().SetLocalScale({1, 1, 1});
    // A quarter turn counterclockwise swings the offset 20,0 to 0,20, so the child's centre moves
    // from 380,640 to 360,660.
    parent->transform().SetLocalRotation(90);
    const Vec2 c = child->ScreenCenter();
    EXPECT_NEAR(c.x, 360, 1e-3f);
    EXPECT_NEAR(c.y, 660, 1e-3f);
    EXPECT_TRUE(child->ContainsScreenPoint({360, 664}));
    EXPECT_FALSE(child->ContainsScreenPoint({380, 640}));
}

TEST(RectLayout, ZeroScaleAnywhereAboveLeavesNoArea) {
    UiScene ui;
    auto* box = ui.Box("popup", {360, 640}, {400, 400});
    // Centred on 360,640 as well and covering 310..410 each way in x, so at full scale the probed
    // point is inside both boxes.
    auto* inner = ui.Box("inner", {200, 200}, {100, 100}, &box->gameObject());
    struct Case {
        const char* name;
        Vec3 scale;
    };
    const Case cases[] = {{"all axes", {0, 0, 0}}, {"x only", {0, 1, 1}}, {"y only", {1, 0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box->transform().SetLocalScale(c.scale);
        EXPECT_FALSE(box->ContainsScreenPoint({360, 640}));
        EXPECT_FALSE(inner->ContainsScreenPoint({360, 640}));
    }
    // z plays no part on screen.
    box->transform().SetLocalScale({1, 1, 0});
    EXPECT_TRUE(inner->ContainsScreenPoint({360, 640}));
    // Inside the popup but left of the inner box, which shows that a zero z keeps the inner box's
    // real size.
    EXPECT_FALSE(inner->ContainsScreenPoint({300, 640}));
}

TEST(RectLayout, CanvasScalesToTheScreenWidth) {
    UiScene ui;
    ui.engine().screenWidth = 1440;
    ui.engine().screenHeight = 2560;
    auto* rt = ui.Box("b", {}, {100, 100});
    rt->anchorMin = rt->anchorMax = {.5f, .5f};
    // The canvas is laid out 720 units wide, so a 1440 pixel screen gives a factor of 2 and a box
    // of 100 units covers 200 pixels.
    EXPECT_FLOAT_EQ(ui.canvas->ScaleFactor(), 2);
    ExpectCorners(*rt, {620, 1180}, {820, 1380});
    auto* top = ui.Box("t", {}, {100, 100});
    top->anchorMin = top->anchorMax = {.5f, 1};
    top->pivot = {.5f, 1};
    // The pivot sits on the screen's top edge at 2560, and 200 pixels down from there is 2360.
    ExpectCorners(*top, {620, 2360}, {820, 2560});
}
