#pragma once
// A video player with the texture it draws into. Tile items are pooled by the manager; an item
// is in the pool, held by a tile that shows its clip, or on its way to a tile.
#include <memory>

#include "platform/assets/Texture.h"
#include "platform/core/Handle.h"
#include "platform/video/Video.h"

struct MoregameVideoItem {
    platform::TextureRef texture;
    platform::Handle<platform::VideoPlayer> videoPlayer;  // empty: a blank item that never enters the pool
};

using MoregameVideoItemRef = std::shared_ptr<MoregameVideoItem>;
