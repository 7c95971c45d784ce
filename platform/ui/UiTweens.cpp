/*
 * Builds tweens that drive one widget value through a getter and a setter. Both lambdas hold a
 * Handle rather than a reference, so once the component is gone the getter returns a zero or
 * default value and the setter skips its write. SetTarget names the GameObject, which can outlive
 * the component.
 */
#include "platform/ui/UiTweens.h"

#include "platform/core/Engine.h"

namespace platform {

namespace {

TweenManager& Tweens(const Component& c) { return c.engine().tweens(); }

}  // namespace

TweenHandle DoFade(CanvasGroup& group, float to, float duration) {
    Handle<CanvasGroup> h(&group);
    return Tweens(group)
        .To([h] { return h ? h->alpha : 0.f; },
            [h](float a) {
                if (h) h->alpha = a;
            },
            to, duration)
        .SetTarget(&group.gameObject());
}

TweenHandle DoFade(Graphic& graphic, float to, float duration) {
    Handle<Graphic> h(&graphic);
    return Tweens(graphic)
        .To([h] { return h ? h->color.a : 0.f; },
            [h](float a) {
                // Touches alpha alone, so a change made to the other channels during the fade
                // survives.
                if (h) h->color.a = a;
            },
            to, duration)
        .SetTarget(&graphic.gameObject());
}

TweenHandle DoAnchorPos(RectTransform& rect, Vec2 to, float duration) {
    Handle<RectTransform> h(&rect);
    return Tweens(rect)
        .To(
            [h] {
                // The position travels as a Vec3 with z at 0, and the setter drops z again.
                return h ? Vec3{h->anchoredPosition.x, h->anchoredPosition.y, 0} : Vec3{};
            },
            [h](Vec3 p) {
                if (h) h->anchoredPosition = p.XY();
            },
            Vec3{to.x, to.y, 0}, duration)
        .SetTarget(&rect.gameObject());
}

// Writes alpha as well, so a DoFade running on the same graphic would compete with it.
TweenHandle DoColor(Graphic& graphic, Color to, float duration) {
    Handle<Graphic> h(&graphic);
    return Tweens(graphic)
        .To([h] { return h ? h->color : Color{}; },
            [h](Color c) {
                if (h) h->color = c;
            },
            to, duration)
        .SetTarget(&graphic.gameObject());
}

TweenHandle DoFillAmount(Image& image, float to, float duration) {
    Handle<Image> h(&image);
    return Tweens(image)
        .To([h] { return h ? static_cast<float>(h->fillAmount) : 0.f; },
            [h](float v) {
                // The assignment clamps: a value of 1.1 from an overshooting easing is stored as
                // 1.
                if (h) h->fillAmount = v;
            },
            to, duration)
        .SetTarget(&image.gameObject());
}

}  // namespace platform
