#pragma once
// A canvas on the design screen with helpers to place boxes by their centre.
#include <string>

#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/ui/Ui.h"

struct UiScene {
    platform::HeadlessDriver d;
    platform::GameObject* canvasGo = nullptr;
    platform::Canvas* canvas = nullptr;

    UiScene() {
        canvasGo = d.engine().CreateObject("Canvas");
        canvas = canvasGo->AddComponent<platform::Canvas>();
        d.engine().Service<platform::EventSystem>();
    }
    platform::Engine& engine() { return d.engine(); }
    platform::EventSystem& events() { return d.engine().Service<platform::EventSystem>(); }

    // A box anchored at its parent's bottom-left corner, centred `center` units from it.
    platform::RectTransform* Box(const std::string& name, platform::Vec2 center, platform::Vec2 size,
                                 platform::GameObject* parent = nullptr) {
        platform::GameObject* go = d.engine().CreateObject(name, parent ? parent : canvasGo);
        auto* rt = go->AddComponent<platform::RectTransform>();
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->anchoredPosition = center;
        rt->sizeDelta = size;
        return rt;
    }
    // A box with an Image, so it is hit.
    platform::GameObject* ImageBox(const std::string& name, platform::Vec2 center, platform::Vec2 size,
                                   platform::GameObject* parent = nullptr) {
        auto* rt = Box(name, center, size, parent);
        rt->gameObject().AddComponent<platform::Image>();
        return &rt->gameObject();
    }
    std::string HitName(platform::Vec2 p) {
        platform::GameObject* hit = events().RaycastAt(p);
        return hit ? hit->Name() : "";
    }
};
