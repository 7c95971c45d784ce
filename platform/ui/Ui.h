#pragma once
// Interface widgets, as data and logic (drawing belongs to the render backends).
//
// A Canvas object is a screen-space overlay over the whole screen; objects under it carry a
// RectTransform, laid out from anchors, pivot, anchored position and size against the parent's
// rect and then placed through their Transform's local scale and rotation (RectTransform.h).
// Graphics (Text, Image, RawImage) draw in that rect; CanvasGroups fade and switch whole
// subtrees; Buttons and Toggles react to presses. The EventSystem, an engine service polled
// right after Input, tells which graphic the pointer hits and dispatches clicks
// (EventSystem.h). UiTweens.h animates widget values through the engine's tweens.
//
// Scene assembly: RegisterUiComponents(engine) so settings files can name the widgets, then
// engine.Service<EventSystem>() before the first touch.
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Rect.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiComponents.h"
#include "platform/ui/UiTweens.h"
