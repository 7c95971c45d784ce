#pragma once
// A texture: an image loaded by path. Owners hold a TextureRef (shared ownership is the
// reference count); the asset cache frees a texture that nobody else holds when unreferenced
// assets are released. Pixels may be absent (headless runs read only the size).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct Texture {
    std::string path;  // resource path without extension ("Level/Level12_puzzle")
    int width = 0;     // pixels
    int height = 0;
    std::vector<uint8_t> rgba;  // width*height*4 bytes, row 0 at the top; empty when not decoded
    uint64_t version = 0;       // bumped when the pixels change (render targets, video frames)
    bool IsDecoded() const { return !rgba.empty(); }
};

using TextureRef = std::shared_ptr<Texture>;

}  // namespace platform
