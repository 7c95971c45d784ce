#pragma once
// A texture drawn as it is in its RectTransform (downloaded pictures, video frames), tinted
// by `color`. Set in code; an empty texture draws nothing.
#include "platform/assets/Texture.h"
#include "platform/ui/Graphic.h"

namespace platform {

class RawImage : public Graphic {
public:
    TextureRef texture;
};

}  // namespace platform
