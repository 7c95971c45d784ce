#pragma once
// Draws the engine's render data and widgets with an SDL_Renderer.
//
// A frame is first built into a list of draw commands in output pixels (BuildFrame), then
// played to the renderer (Draw). A frame whose list equals the previous one needs no drawing,
// so an idle screen costs almost nothing (FrameChanged).
//
// What a frame costs follows what moved, not what is shown:
// - Lines are drawn into a layer texture of their own, in their colour at full opacity, and
//   the layer is laid over the frame with the line's alpha (so overlapping dashes or strokes
//   never show darker). A line that only gained points since the last frame draws just its new
//   segments into the layer; a stroke's frame costs the same at 300 points as at 3,000.
// - The leading commands that equal the previous frame's (background, pictures, the panel
//   under a moving hand) are composed once into a still texture and copied as one opaque
//   picture until one of them changes.
// - Software, drawing into a window or surface that keeps its pixels: a frame with the same
//   commands as the last one drawn redraws only the pixels under those that differ (a moving
//   hand, a clip's new frame); LastDamage says which, so only they are presented.
// - Line geometry is textured with a white texel: SDL's software renderer would otherwise
//   allocate a temporary surface for every blended untextured triangle.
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
#include <optional>
#include <string>
#include <vector>

#include "platform/assets/Texture.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"

namespace platform {

class Renderer;
class ParticleSystem;
class Canvas;
class LineRenderer;
class EventSystem;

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
    // Called after every frame; `drew` says whether it was drawn. After a frame that cost little
    // (not drawn, or only in part) it does one piece of the work a coming frame would otherwise
    // do all at once: uploading a texture of a picture now switched off (a level's solved view,
    // the win group), or making a render target of the output's size ready for the next line
    // layer.
    void PrepareAhead(bool drew);
    // Forgets what was drawn: the next Draw draws everything from nothing (layers, still part).
    void Invalidate();

    // For tests and benchmarks.
    size_t CommandCount() const { return cmds_.size(); }
    size_t CachedTextureCount() const { return textures_.size(); }
    bool HasSpareTarget() const { return spare_ != nullptr; }
    size_t CachedTextCount() const { return texts_.size(); }
    size_t LineLayerCount() const { return lineLayers_.size(); }
    // Vertices written into line layers by the last Draw (new segments only).
    size_t LastLineVertices() const { return lastLineVertices_; }
    // Line layers drawn into their own textures every frame (the software renderer's way) or
    // only when they are needed (a GPU's, where each switch of target costs); a test runs the
    // second on the software renderer too.
    void SetLayersDrawnAtOnce(bool atOnce) { layersAtOnce_ = atOnce; }
    // Commands the last Draw took from the still texture instead of playing them.
    size_t LastStillCommands() const { return lastStillCommands_; }
    // Software: the only pixels the last Draw changed, when it drew part of the output (the
    // frame had the same commands as the one before and few of them differed); null when it
    // drew everything. The caller presents just that rectangle.
    const SDL_Rect* LastDamage() const { return lastDamaged_ ? &damage_ : nullptr; }

private:
    struct Cmd {
        enum Kind : uint8_t { Clear, Clip, Copy, Geometry, Layer } kind;
        SDL_Texture* tex;
        SDL_Rect src;
        SDL_FRect dst;
        uint32_t revision;  // Layer: the layer's content, so a changed layer breaks the still prefix
        SDL_Color color;
        uint8_t flip;
        uint32_t firstVertex, vertexCount;
    };
    // A line's own texture. `drawn` holds the output points whose segments it shows.
    struct LineLayer {
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;
        std::vector<Vec3> source;       // the line's positions the layer was drawn from
        std::vector<SDL_FPoint> drawn;  // those positions in output pixels, repeats dropped
        SDL_FPoint mapping[3] = {};     // where world (0,0), (1,0), (0,1) land: a moved camera redraws
        float width = 0;
        SDL_Color rgb{0, 0, 0, 0};
        bool dashed = false;
        bool clear = true;                               // Draw clears the texture first
        bool pending = false;                            // built but not yet drawn
        size_t drawFrom = 0;                             // Draw adds segments from drawn[drawFrom - 1] on
        float minX = 0, minY = 0, maxX = -1, maxY = -1;  // what the texture holds
        uint32_t revision = 0;                           // changes with every change of what it holds
        uint32_t drawnRevision = 0;                      // the revision before the last Draw's update
        bool grewOnly = false;                           // the last Draw only added segments
        std::vector<SDL_Vertex> added;                   // the triangles the last Draw added
        // Triangles not yet drawn into the texture (after a clear when owedClear): a stroke that
        // the still picture takes in is drawn there; its own texture catches up when it is
        // itself drawn, or once more than kOwedVertices are owed (about ten frames of a stroke).
        std::vector<SDL_Vertex> owed;
        bool owedClear = false;
        int64_t lastUsed = 0;
    };
    static constexpr size_t kOwedVertices = 2048;
    std::optional<bool> layersAtOnce_;  // unset: at once on the software renderer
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

    // Links the GLES2 renderer's shader programs now rather than at their first use in a frame
    // (PrepareAhead calls it once, during the loading screen).
    void WarmUpPrograms();
    SDL_Texture* TextureFor(const TextureRef& t);
    // Software: `tex`'s `src` part at w x h, made the second Draw in a row that asks for it
    // (SDL would stretch a blended copy through temporary surfaces at every copy); null until then.
    SDL_Texture* ScaledFor(SDL_Texture* tex, uint32_t revision, const SDL_Rect& src, int w, int h);
    const TextEntry* TextFor(const std::string& text, int pixelSize);
    TTF_Font* FontAt(int pixelSize);

    void BuildWorld();
    void BuildCanvases();
    void FindCanvases(GameObject& go);
    // Textures of switched-off objects below switched-on parents, into ahead_.
    void FindAhead(const GameObject& go, bool off);
    // A target no longer used: kept as the spare when it fits the output and none is kept.
    void Recycle(SDL_Texture* tex, int w, int h);
    void BuildWidgetTree(GameObject& go, float sink, float darken, float alpha);

    // Emits a textured (tex may be null: solid) quad given its corners in output pixels:
    // bottom left, top left, top right, bottom right; uv over the same corners.
    void Quad(SDL_Texture* tex, const SDL_FPoint c[4], const SDL_FPoint uv[4], SDL_Color col);
    void ClipCopy(Cmd& cmd) const;
    void CropToVisible(Cmd& cmd) const;
    void Occlude();  // after an opaque plain rectangle: drops what it covers
    uint32_t SerialOf(SDL_Texture* tex) const;
    void Forget(SDL_Texture* tex);  // destroys an uploaded texture
    void Segment(std::vector<SDL_Vertex>& out, SDL_FPoint a, SDL_FPoint b, float half, SDL_Color col) const;
    void Disc(std::vector<SDL_Vertex>& out, SDL_FPoint c, float r, SDL_Color col) const;
    void BeginGeometry(SDL_Texture* tex);
    void BuildLine(const LineRenderer& lr, float ppu);
    // Draws what each line layer still lacks into its texture.
    void UpdateLineLayers();
    void CatchUpLayer(LineLayer& L);
    // Appends the triangles of points [from - 1, end) of `p` (from 0: the whole run).
    void Tessellate(std::vector<SDL_Vertex>& out, const std::vector<SDL_FPoint>& p, size_t from, float half,
                    SDL_Color col, bool dashed) const;
    void Play(const Cmd& c);
    // Drawing only the damage: the command lies wholly outside it.
    bool OutsideDamage(const Cmd& c) const;
    bool SameCmds(size_t count, const std::vector<Cmd>& other, const std::vector<SDL_Vertex>& otherVerts) const;
    bool MakeTarget(SDL_Texture*& tex, int& w, int& h, int wantW, int wantH);
    // The bounds of the commands that differ from those last drawn; false when drawing it all.
    bool FindDamage(SDL_Rect& out) const;
    template <class F>
    void DrawIntoStill(F&& draw);
    bool IsOpaqueGrowingLayer(const Cmd& c);
    bool GrewOnTop(const Cmd& stillLast, size_t index);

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

    SDL_Texture* white_ = nullptr;  // 2 x 2 white texels for line geometry
    std::map<const LineRenderer*, LineLayer> lineLayers_;
    bool software_ = false;    // SDL's software renderer (its costs differ, see Play)
    std::vector<Vec3> world_;  // scratch: a line's positions in world space
    size_t lastLineVertices_ = 0;
    std::vector<const LineRenderer*> layerOrder_;  // this frame's layers, by Layer command index
    uint32_t layerSerial_ = 0;
    std::map<SDL_Texture*, uint32_t> serials_;  // upload serial of each live texture
    std::map<SDL_Texture*, SDL_Rect> visible_;  // pictures with transparent margins: the texels that show
    uint32_t nextSerial_ = 0;
    int outW_ = 0, outH_ = 0;  // the render target's size in Draw
    struct ScaledKey {
        SDL_Texture* tex;
        uint32_t revision;
        int x, y, sw, sh, w, h;
        auto operator<=>(const ScaledKey&) const = default;
    };
    struct ScaledEntry {
        SDL_Texture* tex = nullptr;
        int64_t lastUsed = 0;  // in Draws
    };
    std::map<ScaledKey, ScaledEntry> scaled_;
    std::map<ScaledKey, int64_t> scaledAsked_;  // the Draw that last asked for each size
    int64_t draws_ = 0;
    SDL_Rect damage_{0, 0, 0, 0};
    bool damaging_ = false;     // Draw is playing clipped to damage_
    bool lastDamaged_ = false;  // the last Draw drew damage_ only
    EventSystem* events_ = nullptr;

    // The still texture: the first stillCmds_.size() commands of a frame, composed.
    SDL_Texture* still_ = nullptr;
    int stillW_ = 0, stillH_ = 0;
    std::vector<Cmd> stillCmds_;
    std::vector<SDL_Vertex> stillVerts_;
    size_t lastStillCommands_ = 0;
    struct Item {
        int order;
        Renderer* r;
        ParticleSystem* p;
    };
    bool programsWarm_ = true;      // GLES2: false until WarmUpPrograms has run
    SDL_Texture* spare_ = nullptr;  // a target made ahead; MakeTarget takes it when the size fits
    int spareW_ = 0, spareH_ = 0;
    int64_t lastTargetMade_ = 0;                 // frame_ when MakeTarget last made or took a target
    std::vector<std::weak_ptr<Texture>> ahead_;  // to upload ahead, one per quiet frame
    int64_t nextAheadScan_ = 0;                  // frame_ at which the scene is looked through again
    std::vector<Item> items_;                    // scratch: this frame's world items
    std::vector<Canvas*> canvases_;              // scratch: this frame's canvases
};

// SDL colour from an engine colour (channels clamped to 0..1).
SDL_Color ToSdl(Color c);

}  // namespace platform
