#pragma once
// Tween shortcuts for widget values, on the engine's TweenManager. Each tween is bound to the
// widget's GameObject (it dies with it, and KillTweensOf(object) finds it) and does nothing
// once the widget component itself is gone. Start values are read at the first advance.
#include "platform/core/Tween.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace platform {

// The group's alpha.
TweenHandle DoFade(CanvasGroup& group, float to, float duration);
// The alpha of the graphic's colour alone.
TweenHandle DoFade(Graphic& graphic, float to, float duration);
TweenHandle DoAnchorPos(RectTransform& rect, Vec2 to, float duration);
TweenHandle DoColor(Graphic& graphic, Color to, float duration);
// The fill amount (kept within 0..1 even when an easing overshoots).
TweenHandle DoFillAmount(Image& image, float to, float duration);

}  // namespace platform
