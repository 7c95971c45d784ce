#pragma once
// The popups' open and close: the box's scale moves linearly over 0.3 s. A popup component
// has `box` (the scaled part) and `IsAnimRuning` (set for the whole animation).
#include "platform/core/Engine.h"
#include "platform/core/Tween.h"

// Opens from scale 0 to `scale`, whatever the popup was doing.
template <class Popup>
void OpenPopup(Popup& popup, float scale) {
    popup.IsAnimRuning = true;
    platform::GameObject* box = popup.box.Get();
    if (!box) return;
    box->transform().SetLocalScale({0, 0, 0});
    popup.gameObject().SetActive(true);
    platform::Handle<Popup> self(&popup);
    platform::DoScale(box->transform(), scale, 0.3f).SetEase(platform::Ease::Linear).OnComplete([self] {
        if (self) self->IsAnimRuning = false;
    });
}

// Shrinks to 0, then hides the popup's object.
template <class Popup>
void ClosePopup(Popup& popup) {
    popup.IsAnimRuning = true;
    platform::GameObject* box = popup.box.Get();
    if (!box) return;
    platform::Handle<Popup> self(&popup);
    platform::DoScale(box->transform(), 0.f, 0.3f).SetEase(platform::Ease::Linear).OnComplete([self] {
        if (!self) return;
        self->IsAnimRuning = false;
        self->gameObject().SetActive(false);
    });
}
