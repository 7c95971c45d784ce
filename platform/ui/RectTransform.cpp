/*
 * Turns anchors, pivot, offsets and sizes into a rect and a matrix to screen pixels. PlacementOf
 * recurses up to the root and builds the result on the way back down, one ChildPlacement step per
 * object, and the screen queries are answered from it. Nothing is cached here, so each query walks
 * the chain of parents again and sees their current values.
 */
#include "platform/ui/RectTransform.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiSettings.h"

namespace platform {

namespace {

Matrix Scale(float s) { return Matrix::TRS({}, 0, {s, s, 1}); }

UiPlacement ScreenRoot(const Engine& e) {
    return {Matrix{}, Rect{0, 0, static_cast<float>(e.screenWidth), static_cast<float>(e.screenHeight)}};
}

Vec2 Apply(const Matrix& m, Vec2 p) { return m.MultiplyPoint({p.x, p.y, 0}).XY(); }

}  // namespace

UiPlacement ChildPlacement(const UiPlacement& parent, const GameObject& child, const Canvas* canvas,
                           const RectTransform* rect) {
    // An overlay canvas ignores whatever lies above it.
    if (canvas) return {Scale(canvas->ScaleFactor()), canvas->CanvasRect()};
    // The parent's matrix stands on the left: a point goes from the child's space into the
    // parent's, then on to the screen.
    if (rect) return {parent.toScreen * rect->MatrixIn(parent.rect), rect->RectIn(parent.rect)};
    // The empty rect gives a RectTransform below this object an anchor box of no size, so its size
    // is sizeDelta alone.
    return {parent.toScreen * child.transform().LocalMatrix(), Rect{}};
}

UiPlacement ChildPlacement(const UiPlacement& parent, const GameObject& child) {
    return ChildPlacement(parent, child, child.GetComponent<Canvas>(), child.GetComponent<RectTransform>());
}

// The recursion does not stop at a Canvas; what was computed above one is simply dropped by
// ChildPlacement.
UiPlacement PlacementOf(const GameObject& go) {
    const UiPlacement parent = go.Parent() ? PlacementOf(*go.Parent()) : ScreenRoot(go.engine());
    return ChildPlacement(parent, go);
}

bool PlacementContains(const UiPlacement& p, Vec2 screen) {
    // Inverted in the plane only: z plays no part on screen, and Matrix::Inverse would turn a
    // collapsed box into the identity instead of making it miss.
    const Matrix& m = p.toScreen;
    const float det = m.a * m.d - m.b * m.c;
    // The negated comparison also rejects a NaN determinant, and it keeps the divisions below away
    // from zero.
    if (!(std::fabs(det) >= 1e-12f)) return false;
    const float dx = screen.x - m.tx, dy = screen.y - m.ty;
    // Solves dx = a*x + c*y and dy = b*x + d*y for the local point. With a = d = 2, b = c = 0, dx
    // = 10 and dy = 4, det is 4 and local is (5, 2).
    const Vec2 local{(m.d * dx - m.c * dy) / det, (-m.b * dx + m.a * dy) / det};
    return p.rect.Contains(local);
}

// For a parent 800 wide, anchors 0 to 1 and sizeDelta.x -20, w is 780, and a pivot of 0.5 puts x
// at -390. A negative size is not clamped; such a rect contains no point.
Rect RectTransform::RectIn(const Rect& parentRect) const {
    const float w = parentRect.width * (anchorMax.x - anchorMin.x) + sizeDelta.x;
    const float h = parentRect.height * (anchorMax.y - anchorMin.y) + sizeDelta.y;
    return {-pivot.x * w, -pivot.y * h, w, h};
}

Matrix RectTransform::MatrixIn(const Rect& parentRect) const {
    const float minX = parentRect.x + anchorMin.x * parentRect.width;
    const float minY = parentRect.y + anchorMin.y * parentRect.height;
    const float spanX = parentRect.width * (anchorMax.x - anchorMin.x);
    const float spanY = parentRect.height * (anchorMax.y - anchorMin.y);
    // With the same parent starting at x = 0, a pivot of 0.5 and anchoredPosition.x 10, at.x is 0
    // + 800 * 0.5 + 10 = 410.
    const Vec3 at{minX + spanX * pivot.x + anchoredPosition.x, minY + spanY * pivot.y + anchoredPosition.y, 0};
    const Transform& t = transform();
    if (t.LocalRotation() == 0) {  // the usual case; spares the trigonometry
        Matrix m;
        const Vec3 s = t.LocalScale();
        // Has to agree with what Matrix::TRS below gives for a rotation of zero.
        m.a = s.x, m.d = s.y, m.sz = s.z, m.tx = at.x, m.ty = at.y;
        return m;
    }
    return Matrix::TRS(at, t.LocalRotation(), t.LocalScale());
}

Rect RectTransform::LocalRect() const { return PlacementOf(gameObject()).rect; }

Matrix RectTransform::LocalToScreen() const { return PlacementOf(gameObject()).toScreen; }

void RectTransform::GetScreenCorners(Vec2 out[4]) const {
    const UiPlacement p = PlacementOf(gameObject());
    const Rect& r = p.rect;
    out[0] = Apply(p.toScreen, {r.x, r.y});
    out[1] = Apply(p.toScreen, {r.x, r.y + r.height});
    out[2] = Apply(p.toScreen, {r.x + r.width, r.y + r.height});
    out[3] = Apply(p.toScreen, {r.x + r.width, r.y});
}

bool RectTransform::ContainsScreenPoint(Vec2 screen) const {
    return PlacementContains(PlacementOf(gameObject()), screen);
}

Vec2 RectTransform::ScreenCenter() const {
    const UiPlacement p = PlacementOf(gameObject());
    return Apply(p.toScreen, p.rect.Center());
}

void RectTransform::LoadSettings(const SettingsReader& s) {
    auto vec2 = [&](const char* key, Vec2& v) { v = ui_detail::ReadVec2(s, key, v); };
    vec2("anchorMin", anchorMin);
    vec2("anchorMax", anchorMax);
    vec2("pivot", pivot);
    vec2("anchoredPosition", anchoredPosition);
    vec2("sizeDelta", sizeDelta);
}

void RectTransform::SaveSettings(SettingsWriter& w) const {
    auto vec2 = [&](const char* key, Vec2 v) { w.Set(key, {v.x, v.y}); };
    vec2("anchorMin", anchorMin);
    vec2("anchorMax", anchorMax);
    vec2("pivot", pivot);
    vec2("anchoredPosition", anchoredPosition);
    vec2("sizeDelta", sizeDelta);
}

}  // namespace platform
