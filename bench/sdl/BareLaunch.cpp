// The yardstick of a launch: opens a 720 x 1280 window with the renderer named on the command
// line ("software" or "opengl", chosen the way the game chooses), uploads two full-screen
// textures, draws them and a 300-point line, presents, prints "first frame shown" and runs
// `frames` more frames (default 0) before it quits. bench/sdl/launch.py times it against the
// game.
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::string kind = argc > 1 ? argv[1] : "software";
    const int frames = argc > 2 ? std::atoi(argv[2]) : 0;
    const bool software = kind == "software";
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, software ? "0" : "1");
    if (!software) SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    constexpr int W = 720, H = 1280;
    SDL_Window* win = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, W, H, 0);
    SDL_Renderer* r = SDL_CreateRenderer(
        win, -1, software ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!win || !r) return 1;
    std::vector<Uint32> px(static_cast<size_t>(W) * H);
    SDL_Texture* tex[2];
    for (int t = 0; t < 2; ++t) {
        for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | static_cast<Uint32>(i * 2654435761u + t) >> 8;
        tex[t] = SDL_CreateTexture(r, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, W, H);
        SDL_UpdateTexture(tex[t], nullptr, px.data(), W * 4);
        SDL_SetTextureBlendMode(tex[t], SDL_BLENDMODE_BLEND);
    }
    std::vector<SDL_FPoint> line;
    for (int i = 0; i < 300; ++i) {
        const float u = static_cast<float>(i) / 299.f;
        line.push_back({60 + 600 * u, 640 + 250 * std::sin(u * 9.f)});
    }
    bool quit = false;
    for (int f = 0; f <= frames && !quit; ++f) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) quit = quit || ev.type == SDL_QUIT;
        SDL_SetRenderDrawColor(r, 255, 248, 236, 255);
        SDL_RenderClear(r);
        SDL_RenderCopy(r, tex[0], nullptr, nullptr);
        SDL_RenderCopy(r, tex[1], nullptr, nullptr);
        SDL_SetRenderDrawColor(r, 58, 134, 255, 255);
        SDL_RenderDrawLinesF(r, line.data(), static_cast<int>(line.size()));
        SDL_RenderPresent(r);
        if (f == 0) {
            std::fprintf(stderr, "first frame shown\n");
            std::fflush(stderr);
        }
        SDL_Delay(16);  // about 60 frames a second, as a paced game loop
    }
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(win);
    SDL_Quit();
    return 0;
}
