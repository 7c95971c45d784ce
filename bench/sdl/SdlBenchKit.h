#pragma once
// What the front-end benchmarks share: the design-size software target, the full-screen
// textures of the bare loop, resident memory, and the game scene started headless with real
// pixels from the build's resources and settings.
#include <SDL.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/Scenes.h"
#include "gameplay/GameManager.h"
#include "platform/assets/Assets.h"
#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/backends/png/PngDecoder.h"

namespace benchkit {

constexpr int W = 720, H = 1280;
inline const std::string kBuild = LASTLINE_BUILD_DIR;
inline const std::string kFont = kBuild + "/resources/Font/Comfortaa-Bold.ttf";

// SDL's software renderer on a surface of the design size, as the window game draws.
struct Soft {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ~Soft() {
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
};

// A full-screen texture of noise (so nothing compresses or skips), blended.
inline SDL_Texture* FullScreen(SDL_Renderer* r, Uint32 seed) {
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, W, H);
    std::vector<Uint32> px(static_cast<size_t>(W) * H);
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | static_cast<Uint32>(i * 2654435761u + seed) >> 8;
    SDL_UpdateTexture(t, nullptr, px.data(), W * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}

// This process's resident memory, kB (0 when /proc cannot tell).
inline long RssKb() {
    std::ifstream in("/proc/self/status");
    std::string key;
    long v = 0;
    while (in >> key) {
        if (key == "VmRSS:") {
            in >> v;
            return v;
        }
        in.ignore(1 << 12, '\n');
    }
    return 0;
}

// A quiet engine that decodes the build's pictures; the caller sets its store and any other
// service, then calls LoadGameScene.
inline void PrepareEngine(platform::Engine& e) {
    e.log().SetCapture(false);
    e.log().SetEcho(false);
    auto& assets = e.Service<platform::Assets>();
    assets.SetRoot(kBuild + "/resources");
    assets.SetDecodePixels(true);
    assets.SetImageDecoder(platform::DecodePng);
}

// The loading scene, then the game scene until its first level exists.
inline void LoadGameScene(platform::HeadlessDriver& driver) {
    platform::Engine& e = driver.engine();
    RegisterGameComponents(e);
    RegisterScenes(e, LoadSceneSettings(e, kBuild + "/settings"));
    driver.LoadScene("Loading");
    driver.StepUntil([] { return GameManager::Ins && GameManager::Ins->curLevel; }, 60 * 30);
}

}  // namespace benchkit
