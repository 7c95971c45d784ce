/*
 * Refits the interface panel and the camera whenever the banner area's height changes. Start
 * subscribes and applies the present height at once; OnDestroy ends the subscription.
 */
#include "app/BannerRoom.h"

#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/services/AdNetworks.h"
#include "platform/ui/RectTransform.h"

using namespace platform;

void BannerRoom::Start() {
    auto& area = engine().Service<BannerArea>();
    Handle<BannerRoom> self(this);
    connection_ = area.changed.Connect([self](float h) {
        if (self) self->Apply(h);
    });
    Apply(area.Height());
}

void BannerRoom::OnDestroy() {
    if (auto* area = engine().FindService<BannerArea>()) area->changed.Disconnect(connection_);
}

void BannerRoom::Apply(float height) {
    const float screenH = 1280;  // design units of the canvas
    if (height < 0) height = 0;
    if (height > screenH / 2) height = screenH / 2;
    if (RectTransform* rt = panel.Get()) {
        rt->sizeDelta.y = -height;
        rt->anchoredPosition.y = height / 2;
    }
    if (Camera* cam = camera.Get()) {
        // Taken once, before the first change to the camera, so later changes do not add up and
        // height 0 restores the original view.
        if (!captured_) {
            baseSize_ = cam->orthographicSize;
            baseY_ = cam->transform().LocalPosition().y;
            captured_ = true;
        }
        // For a height of 128 and a base size of 5 the size is 5 * 1280 / 1152 = 5.56; the camera
        // then drops by 0.56, which leaves the top edge, centre plus size, where it was.
        const float size = baseSize_ * screenH / (screenH - height);
        cam->orthographicSize = size;
        Vec3 p = cam->transform().LocalPosition();
        p.y = baseY_ - (size - baseSize_);
        cam->transform().SetLocalPosition(p);
    }
}
