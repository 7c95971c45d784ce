// Reference for the frame-work benchmark: the least an SDL page built with the same emscripten
// and the same SDL does per frame - two textures and a line of 1,000 points on the
// accelerated renderer, presented on the browser's frame.
#include <SDL.h>
#include <emscripten.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>

// Sets up once, then redraws everything on each browser callback. main creates the renderer before
// the textures, which need it, and hands over to Frame. Frame takes no arguments, so what it draws
// with lives in file statics, and it publishes its running count on window.bench for page script
// to read.
enum { kWidth = 720, kHeight = 1280, kPoints = 1000 };

static SDL_Renderer* renderer;
static SDL_Texture* picture;
static SDL_Texture* sprite;
static SDL_FPoint line[kPoints];
static unsigned frames;

static SDL_Texture* MakeTexture(int w, int h, uint32_t seed) {
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, w, h);
    uint32_t* px = malloc((size_t)w * (size_t)h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Masking keeps v in 0..255: at x=1, y=1 with seed 0x5a, 20 ^ 90 gives 78, so blue 78,
            // green 177, red 234.
            const uint32_t v = (uint32_t)((x * 7 + y * 13) ^ (int)seed) & 0xff;
            px[y * w + x] = 0xff000000u | (v << 16) | ((255 - v) << 8) | ((v * 3) & 0xff);
        }
    SDL_UpdateTexture(t, NULL, px, w * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    free(px);
    return t;
}

static void Frame(void) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    ++frames;
    for (int i = 0; i < kPoints; ++i) {
        // Dividing by kPoints - 1 makes t reach exactly 1 at the last point, so x spans 60 to 660.
        const float t = (float)i / (kPoints - 1);
        line[i].x = 60.f + 600.f * t;
        // The frame count shifts the phase by 0.05 radians, so the points change each frame.
        line[i].y = 640.f + 300.f * sinf(t * 12.f + (float)frames * 0.05f);
    }
    SDL_SetRenderDrawColor(renderer, 255, 248, 236, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, picture, NULL, &(SDL_Rect){60, 200, 600, 880});
    SDL_RenderCopy(renderer, sprite, NULL, &(SDL_Rect){24, 24, 104, 104});
    SDL_SetRenderDrawColor(renderer, 58, 134, 255, 255);
    SDL_RenderDrawLinesF(renderer, line, kPoints);
    SDL_RenderPresent(renderer);
    EM_ASM({ window.bench = window.bench || {}; window.bench.ready = true; window.bench.frames = $0; }, frames);
}

int main(void) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight, 0);
    renderer = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) return 1;
    picture = MakeTexture(1024, 1024, 0x5a);
    sprite = MakeTexture(128, 128, 0x13);
    // Rate 0 runs Frame from requestAnimationFrame; the final 1 keeps this call from returning, so
    // the line below is not reached.
    emscripten_set_main_loop(Frame, 0, 1);
    return 0;
}
