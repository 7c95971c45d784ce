/*
 * Connects the widgets to the engine: registers their types by name and fills image sprites from
 * their paths through a loader the caller supplies.
 */
#include "platform/ui/UiComponents.h"

#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace platform {

void RegisterUiComponents(Engine& engine) {
    ComponentTypes& t = engine.componentTypes();
    t.Register<Canvas>("Canvas");
    t.Register<RectTransform>("RectTransform");
    t.Register<CanvasGroup>("CanvasGroup");
    t.Register<Text>("Text");
    t.Register<Image>("Image");
    t.Register<RawImage>("RawImage");
    t.Register<Button>("Button");
    t.Register<Toggle>("Toggle");
}

// An image whose load gave an empty texture is tried again on the next call, since its sprite
// still tests as unset.
void BindUiSprites(GameObject& go, const std::function<TextureRef(const std::string&)>& load) {
    for (Image* img : go.GetComponents<Image>())
        if (!img->sprite && !img->spritePath.empty()) img->sprite = load(img->spritePath);
}

}  // namespace platform
