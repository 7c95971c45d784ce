#pragma once
// Draws the engine's render data and widgets with an SDL_Renderer.
//
// A frame is first built into a list of draw commands in output pixels (BuildFrame), then
// played to the renderer (Draw). A frame whose list equals the previous one needs no drawing,
// so an idle screen costs almost nothing (FrameChanged).
//
// Order: the camera's background over the whole output (the letterbox bars too), then, clipped
// to the design area, the world (sprites, lines and particles by sortingOrder, ties in
// enabling order, world -> screen through Camera::Main), then every Canvas by sortingOrder
// with its widgets depth first, each tinted by its colour times EffectiveAlpha. A pressed
// button or toggle darkens and sinks 4 canvas units, with everything under it.
//
// Textures are uploaded once per Texture and version, and freed once nobody holds the
// Texture any more. A texture that is missing or not decoded draws as a plain rectangle of
// the graphic's colour.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/Texture.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"

namespace platform {

// Where the design canvas lies in the output: design pixel (x, y), origin bottom left, lands
// at output pixel (offsetX + x * scale, offsetY + (designHeight - y) * scale).
struct Viewport {
    float scale = 1;
    float offsetX = 0, offsetY = 0;
    float designWidth = 720, designHeight = 1280;

    // The largest centred fit of the design size into an output of w x h pixels.
    static Viewport Fit(int outputWidth, int outputHeight, float designWidth = 720, float designHeight = 1280);
    SDL_FPoint ToOutput(Vec2 design) const {
        return {offsetX + design.x * scale, offsetY + (designHeight - design.y) * scale};
    }
    // Output pixel to design pixel (origin bottom left); the inverse of ToOutput.
    Vec2 ToDesign(float outX, float outY) const {
        return {(outX - offsetX) / scale, designHeight - (outY - offsetY) / scale};
    }
};

class SdlRenderer {
public:
    // `fontFile` is the interface face; without it texts are not drawn (logged once).
    SdlRenderer(Engine& engine, SDL_Renderer* renderer, std::filesystem::path fontFile);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Builds this frame's commands for the given viewport.
    void BuildFrame(const Viewport& vp);
    // Whether the commands differ from those last drawn (always true after a viewport change).
    bool FrameChanged() const;
    // Plays the built commands to the current render target and remembers them as drawn.
    void Draw();
    // Builds and draws the frame at design size (scale 1), or as a window of `width` x
    // `height` shows it (letterboxed), into an offscreen target and reads it back as RGBA.
    // False when the renderer cannot do that (logged).
    bool Capture(Texture& out, int width = 0, int height = 0);

    // Frees textures whose Texture nobody holds, and texts unused for a while.
    void Sweep();

    // For tests and benchmarks.
    size_t CommandCount() const { return cmds_.size(); }
    size_t CachedTextureCount() const { return textures_.size(); }
    size_t CachedTextCount() const { return texts_.size(); }

private:
    struct Cmd {
        enum Kind : uint8_t { Clear, Clip, Copy, Geometry } kind;
        SDL_Texture* tex;
        SDL_Rect src;
        SDL_FRect dst;
        float angle;
        SDL_Color color;
        uint8_t flip;
        uint32_t firstVertex, vertexCount;
    };
    struct TexEntry {
        std::weak_ptr<Texture> ref;
        uint64_t version = 0;
        SDL_Texture* tex = nullptr;
    };
    struct TextEntry {
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;
        int64_t lastUsed = 0;
    };

    SDL_Texture* TextureFor(const TextureRef& t);
    const TextEntry* TextFor(const std::string& text, int pixelSize);
    TTF_Font* FontAt(int pixelSize);

    void BuildWorld();
    void BuildCanvases();
    void BuildWidgetTree(GameObject& go, float sink, float darken);

    // Emits a textured (tex may be null: solid) quad given its corners in output pixels:
    // bottom left, top left, top right, bottom right; uv over the same corners.
    void Quad(SDL_Texture* tex, const SDL_FPoint c[4], const SDL_FPoint uv[4], SDL_Color col);
    void Triangle(SDL_FPoint a, SDL_FPoint b, SDL_FPoint c, SDL_Color ca, SDL_Color cb, SDL_Color cc);
    void Polyline(const std::vector<SDL_FPoint>& pts, float width, SDL_Color col, bool dashed);
    void Segment(SDL_FPoint a, SDL_FPoint b, float half, SDL_Color col);
    void Disc(SDL_FPoint c, float r, SDL_Color col, float fromAngle, float sweep);
    void BeginGeometry(SDL_Texture* tex);

    Engine& engine_;
    SDL_Renderer* renderer_;
    std::filesystem::path fontFile_;
    bool fontMissingLogged_ = false;
    std::map<int, TTF_Font*> fonts_;
    std::map<const Texture*, TexEntry> textures_;
    std::map<std::pair<int, std::string>, TextEntry> texts_;
    int64_t frame_ = 0;

    Viewport vp_;
    float canvasScale_ = 1;  // design pixels per canvas unit
    std::vector<Cmd> cmds_, drawnCmds_;
    std::vector<SDL_Vertex> verts_, drawnVerts_;
    bool drawnValid_ = false;
};

// SDL colour from an engine colour (channels clamped to 0..1).
SDL_Color ToSdl(Color c);

}  // namespace platform
