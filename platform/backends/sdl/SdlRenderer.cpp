#include "platform/backends/sdl/SdlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <string_view>

#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderRegistry.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

namespace platform {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr int64_t kTextKeepFrames = 180;  // a text unused this long is freed
constexpr size_t kTextKeepCount = 24;     // and beyond this many, the least recently used go
constexpr float kPressedSink = 4;         // canvas units
constexpr float kPressedDarken = 0.85f;
constexpr uint8_t kNearest = 0x80;  // in Cmd::flip: copy without filtering
// A picture moving at a fractional position lands a pixel wider or narrower from frame to frame
// (the tutorial hand): its copies at those sizes are made when a size comes back within a few
// draws, and kept while it keeps coming back.
constexpr int64_t kScaledAgainDraws = 3;
constexpr int64_t kScaledKeepDraws = 30;

// Rounds to the nearest step after clamping: 0.5 becomes 128, 1.2 becomes 255.
Uint8 Channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

SDL_FPoint Lerp(SDL_FPoint a, SDL_FPoint b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// Used for output pixels and for texture coordinates alike, so it forgives a hundredth of a pixel
// in one and a hundredth of the texture in the other.
bool Near(float a, float b) { return std::fabs(a - b) < 0.01f; }

Color Tint(Color c, float alpha, float darken) { return {c.r * darken, c.g * darken, c.b * darken, c.a * alpha}; }

// Keeps texels [c0, c1) x [r0, r1) of the copy's source, each where it was drawn.
void KeepTexels(SDL_Rect& src, SDL_FRect& dst, int c0, int r0, int c1, int r1) {
    const float sx = dst.w / static_cast<float>(src.w), sy = dst.h / static_cast<float>(src.h);
    dst = {dst.x + static_cast<float>(c0) * sx, dst.y + static_cast<float>(r0) * sy, static_cast<float>(c1 - c0) * sx,
           static_cast<float>(r1 - r0) * sy};
    src = {src.x + c0, src.y + r0, c1 - c0, r1 - r0};
}

// The bounds of the texels that are not wholly transparent; empty when there are none. An
// opaque picture costs a row and a column to look at.
SDL_Rect VisibleBounds(const Texture& t) {
    const int w = t.width, h = t.height;
    auto shows = [&](int x, int y) {
        return t.rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + x) * 4 + 3] != 0;
    };
    auto rowShows = [&](int y) {
        for (int x = 0; x < w; ++x)
            if (shows(x, y)) return true;
        return false;
    };
    int top = 0;
    while (top < h && !rowShows(top)) ++top;
    if (top == h) return {0, 0, 0, 0};
    int bottom = h - 1;
    while (bottom > top && !rowShows(bottom)) --bottom;
    auto columnShows = [&](int x) {
        for (int y = top; y <= bottom; ++y)
            if (shows(x, y)) return true;
        return false;
    };
    int left = 0;
    while (!columnShows(left)) ++left;
    int right = w - 1;
    while (right > left && !columnShows(right)) --right;
    return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace

SDL_Color ToSdl(Color c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

// The smaller ratio wins, so the whole design area fits: 1000 x 1280 pixels for 720 x 1280 gives
// scale 1 and offsetX 140. The offsets are floored to whole pixels because clip rectangles are
// integers. An output of zero size leaves scale and offsets at their defaults.
Viewport Viewport::Fit(int w, int h, float dw, float dh) {
    Viewport v;
    v.designWidth = dw;
    v.designHeight = dh;
    if (w <= 0 || h <= 0) return v;
    v.scale = std::min(static_cast<float>(w) / dw, static_cast<float>(h) / dh);
    v.offsetX = std::floor((static_cast<float>(w) - dw * v.scale) * 0.5f);
    v.offsetY = std::floor((static_cast<float>(h) - dh * v.scale) * 0.5f);
    return v;
}

SdlRenderer::SdlRenderer(Engine& engine, SDL_Renderer* renderer, std::filesystem::path fontFile)
    : engine_(engine), renderer_(renderer), fontFile_(std::move(fontFile)) {
    if (!TTF_WasInit() && TTF_Init() != 0) engine_.log().Error(std::string("SDL_ttf did not start: ") + TTF_GetError());
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info;
    const bool known = SDL_GetRendererInfo(renderer_, &info) == 0;
    software_ = known && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    programsWarm_ = !(known && info.name && std::string_view(info.name) == "opengles2");
}

void SdlRenderer::WarmUpPrograms() {
    // SDL's GLES2 renderer links a shader program the first time a kind of draw needs it, and
    // asks whether the link worked, which in a browser waits for the GPU process: a few
    // milliseconds in whichever frame first shows a new kind (the win's first frame, often).
    // One of each kind into a small target during the loading screen links them all:
    // plain colour, our pictures (ABGR) into a layer or the still texture (ARGB), and an ARGB
    // layer or text copied onto the output (the same program as ABGR into ARGB).
    SDL_Texture* target = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 4, 4);
    SDL_Texture* abgr = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, 2, 2);
    SDL_Texture* argb = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 2, 2);
    if (target && abgr && argb) {
        const uint32_t texels[4] = {0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff};
        SDL_UpdateTexture(abgr, nullptr, texels, 8);
        SDL_UpdateTexture(argb, nullptr, texels, 8);
        SDL_Texture* prev = SDL_GetRenderTarget(renderer_);
        SDL_SetRenderTarget(renderer_, target);
        const SDL_Rect r{0, 0, 2, 2};
        SDL_RenderFillRect(renderer_, &r);
        SDL_RenderCopy(renderer_, abgr, nullptr, &r);
        SDL_RenderCopy(renderer_, argb, nullptr, &r);
        SDL_RenderFlush(renderer_);
        SDL_SetRenderTarget(renderer_, prev);
    }
    for (SDL_Texture* t : {target, abgr, argb})
        if (t) SDL_DestroyTexture(t);
}

SdlRenderer::~SdlRenderer() {
    for (auto& [k, e] : textures_) {
        SDL_DestroyTexture(e.tex);
    }
    for (auto& [k, e] : texts_) SDL_DestroyTexture(e.tex);
    for (auto& [k, l] : lineLayers_) SDL_DestroyTexture(l.tex);
    if (still_) SDL_DestroyTexture(still_);
    if (spare_) SDL_DestroyTexture(spare_);
    if (white_) SDL_DestroyTexture(white_);
    for (auto& [k, e] : scaled_) SDL_DestroyTexture(e.tex);
    for (auto& [k, f] : fonts_) TTF_CloseFont(f);
}

// Textures --------------------------------------------------------------------------------

SDL_Texture* SdlRenderer::TextureFor(const TextureRef& t) {
    if (!t || !t->IsDecoded() || t->width <= 0 || t->height <= 0 ||
        t->rgba.size() != static_cast<size_t>(t->width) * static_cast<size_t>(t->height) * 4)
        return nullptr;
    auto it = textures_.find(t.get());
    // New pixels of the same size (a video frame): written into the texture it has. The new
    // serial marks every command that copies it as changed.
    if (it != textures_.end() && it->second.version != t->version && it->second.ref.lock() == t) {
        int w = 0, h = 0;
        if (SDL_QueryTexture(it->second.tex, nullptr, nullptr, &w, &h) == 0 && w == t->width && h == t->height &&
            SDL_UpdateTexture(it->second.tex, nullptr, t->rgba.data(), t->width * 4) == 0) {
            it->second.version = t->version;
            visible_.erase(it->second.tex);  // new pixels every frame (a clip) are not looked through
            serials_[it->second.tex] = ++nextSerial_;
            return it->second.tex;
        }
    }
    // A different Texture at a recycled address, or new pixels of another size: upload again.
    if (it != textures_.end() && (it->second.ref.lock() != t || it->second.version != t->version)) {
        Forget(it->second.tex);
        textures_.erase(it);
        it = textures_.end();
    }
    if (it != textures_.end()) return it->second.tex;
    SDL_Texture* tex =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, t->width, t->height);
    if (!tex) {
        engine_.log().Error("texture '" + t->path + "' could not be uploaded: " + SDL_GetError());
        return nullptr;
    }
    serials_[tex] = ++nextSerial_;
    if (const SDL_Rect v = VisibleBounds(*t); v.w != t->width || v.h != t->height) visible_[tex] = v;
    SDL_UpdateTexture(tex, nullptr, t->rgba.data(), t->width * 4);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    textures_[t.get()] = TexEntry{t, t->version, tex};
    return tex;
}

// One font is kept for each pixel size. A failed open is stored as null too, so it is neither
// retried at that size nor logged again.
TTF_Font* SdlRenderer::FontAt(int px) {
    auto it = fonts_.find(px);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(fontFile_.string().c_str(), px);
    if (!f && !fontMissingLogged_) {
        fontMissingLogged_ = true;
        engine_.log().Error("interface font '" + fontFile_.string() + "' could not be opened: " + TTF_GetError() +
                            "; texts are not drawn");
    }
    fonts_[px] = f;
    return f;
}

// Looks the text up by pixel size and string, and renders it on a miss. A failed rendering is
// stored without a texture, so it is not tried again in each frame; the caller gets null and draws
// nothing.
const SdlRenderer::TextEntry* SdlRenderer::TextFor(const std::string& text, int px) {
    const auto key = std::make_pair(px, text);
    auto it = texts_.find(key);
    if (it != texts_.end()) {
        it->second.lastUsed = frame_;
        return it->second.tex ? &it->second : nullptr;
    }
    TextEntry e;
    e.lastUsed = frame_;
    if (TTF_Font* f = FontAt(px)) {
        // Rendered in white, so that one texture serves every colour through the colour modulation
        // applied in Play.
        if (SDL_Surface* s = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255})) {
            e.tex = SDL_CreateTextureFromSurface(renderer_, s);
            e.w = s->w;
            e.h = s->h;
            SDL_FreeSurface(s);
            if (e.tex) {
                SDL_SetTextureBlendMode(e.tex, SDL_BLENDMODE_BLEND);
                serials_[e.tex] = ++nextSerial_;
            }
        }
    }
    auto& stored = texts_[key] = e;
    return stored.tex ? &stored : nullptr;
}

void SdlRenderer::Sweep() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.ref.expired()) {
            Forget(it->second.tex);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (frame_ - it->second.lastUsed > kTextKeepFrames) {
            Forget(it->second.tex);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
    // Level labels change with every level; a quick run through many levels must not keep
    // them all for the full keep time.
    while (texts_.size() > kTextKeepCount) {
        auto oldest = texts_.begin();
        for (auto it = texts_.begin(); it != texts_.end(); ++it)
            if (it->second.lastUsed < oldest->second.lastUsed) oldest = it;
        if (oldest->second.lastUsed >= frame_) break;  // everything left is on screen now
        Forget(oldest->second.tex);
        texts_.erase(oldest);
    }
    for (auto it = scaled_.begin(); it != scaled_.end();) {
        if (it->second.lastUsed < draws_ - kScaledKeepDraws || !serials_.count(it->first.tex)) {
            SDL_DestroyTexture(it->second.tex);
            it = scaled_.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(scaledAsked_, [this](const auto& a) { return a.second < draws_ - kScaledAgainDraws; });
    // A line's layer goes once the line is gone or empty (a finished stroke).
    for (auto it = lineLayers_.begin(); it != lineLayers_.end();) {
        if (frame_ - it->second.lastUsed > 1) {
            Recycle(it->second.tex, it->second.w, it->second.h);
            it = lineLayers_.erase(it);
        } else {
            ++it;
        }
    }
}

namespace {
constexpr int64_t kAheadScanFrames = 60;   // how often a calm scene is looked through for pictures ahead
constexpr int64_t kSpareCalmFrames = 10;   // frames without a new target before a spare is made
constexpr int64_t kWarmUpAfterFrames = 3;  // frames shown before the shader programs are linked
}  // namespace

void SdlRenderer::FindAhead(const GameObject& go, bool off) {
    if (!go.ActiveSelf()) {
        if (off) return;  // two switches away: not one step from the screen
        off = true;
    }
    if (off) {
        for (const auto& comp : go.Components()) {
            TextureRef t;
            if (auto* sr = dynamic_cast<const SpriteRenderer*>(comp.get()))
                t = sr->sprite;
            else if (auto* img = dynamic_cast<const Image*>(comp.get()))
                t = img->sprite;
            else if (auto* raw = dynamic_cast<const RawImage*>(comp.get()))
                t = raw->texture;
            if (t && t->IsDecoded()) ahead_.push_back(t);
        }
    }
    for (int i = 0; i < go.ChildCount(); ++i) FindAhead(*go.Child(i), off);
}

void SdlRenderer::Recycle(SDL_Texture* tex, int w, int h) {
    if (!tex) return;
    if (spare_ || w != outW_ || h != outH_) {
        SDL_DestroyTexture(tex);
        return;
    }
    spare_ = tex;
    spareW_ = w;
    spareH_ = h;
}

void SdlRenderer::PrepareAhead(bool drew) {
    // Once the first frames are out (the loading screen; doing it before the first frame was
    // shown left that frame black in the browser now and then).
    if (!programsWarm_ && frame_ >= kWarmUpAfterFrames) {
        programsWarm_ = true;
        WarmUpPrograms();
        return;
    }
    if (drew && !lastDamaged_) {  // drawn whole: this frame has paid enough, and much may have changed
        nextAheadScan_ = 0;
        return;
    }
    if (outW_ > 0 && outH_ > 0 && !(spare_ && spareW_ == outW_ && spareH_ == outH_) &&
        frame_ - lastTargetMade_ >= kSpareCalmFrames) {
        if (spare_) SDL_DestroyTexture(spare_);
        spare_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, outW_, outH_);
        spareW_ = spare_ ? outW_ : 0;
        spareH_ = spare_ ? outH_ : 0;
        if (spare_) {
            // Bound once now: the renderer asks whether a framebuffer with a new texture is
            // complete, which in a browser waits for the GPU; the frame that takes the spare
            // then only binds it.
            SDL_Texture* prev = SDL_GetRenderTarget(renderer_);
            SDL_SetRenderTarget(renderer_, spare_);
            SDL_SetRenderTarget(renderer_, prev);
        }
        return;
    }
    if (ahead_.empty() && frame_ >= nextAheadScan_) {
        nextAheadScan_ = frame_ + kAheadScanFrames;
        for (auto& r : engine_.ActiveScene().Roots()) FindAhead(*r, false);
        for (auto& r : engine_.PersistentScene().Roots()) FindAhead(*r, false);
    }
    while (!ahead_.empty()) {
        const TextureRef t = ahead_.back().lock();
        ahead_.pop_back();
        if (!t) continue;
        const auto it = textures_.find(t.get());
        if (it != textures_.end() && it->second.version == t->version && it->second.ref.lock() == t) continue;
        TextureFor(t);
        return;
    }
}

// Makes the next Draw start from nothing. A layer width of 0 cannot match a line, since BuildLine
// turns such widths away, so the strokes are painted again in full.
void SdlRenderer::Invalidate() {
    drawnValid_ = false;
    stillCmds_.clear();
    for (auto& [k, l] : lineLayers_) {
        l.source.clear();
        l.drawn.clear();
        l.width = 0;
    }
}

void SdlRenderer::Forget(SDL_Texture* tex) {
    if (!tex) return;
    serials_.erase(tex);
    visible_.erase(tex);
    SDL_DestroyTexture(tex);
}

SDL_Texture* SdlRenderer::ScaledFor(SDL_Texture* tex, uint32_t revision, const SDL_Rect& src, int w, int h) {
    const ScaledKey key{tex, revision, src.x, src.y, src.w, src.h, w, h};
    if (auto it = scaled_.find(key); it != scaled_.end()) {
        it->second.lastUsed = draws_;
        return it->second.tex;
    }
    int64_t& asked = scaledAsked_[key];
    const bool again = asked > 0 && asked >= draws_ - kScaledAgainDraws;
    asked = draws_;
    if (!again) return nullptr;  // a size that changes every frame (a shrinking mark) is not kept
    TextureRef source;
    for (auto& [k, e] : textures_)
        if (e.tex == tex) source = e.ref.lock();
    if (!source || !source->IsDecoded()) return nullptr;
    SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(source->rgba.data(), source->width, source->height, 32,
                                                           source->width * 4, SDL_PIXELFORMAT_ABGR8888);
    SDL_Surface* to = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
    SDL_Texture* sized = nullptr;
    if (from && to && SDL_SoftStretchLinear(from, &src, to, nullptr) == 0)
        sized = SDL_CreateTextureFromSurface(renderer_, to);
    if (from) SDL_FreeSurface(from);
    if (to) SDL_FreeSurface(to);
    if (!sized) return nullptr;
    SDL_SetTextureBlendMode(sized, SDL_BLENDMODE_BLEND);
    scaled_[key] = {sized, draws_};
    return sized;
}

// 0 stands for a texture without a recorded serial.
uint32_t SdlRenderer::SerialOf(SDL_Texture* tex) const {
    const auto it = serials_.find(tex);
    return it == serials_.end() ? 0 : it->second;
}

// Primitives ------------------------------------------------------------------------------

void SdlRenderer::BeginGeometry(SDL_Texture* tex) {
    // Consecutive shapes with the same texture share one command and so one draw call. Callers
    // append their vertices and raise vertexCount on the last command.
    if (!cmds_.empty() && cmds_.back().kind == Cmd::Geometry && cmds_.back().tex == tex) return;
    Cmd c;
    std::memset(&c, 0, sizeof c);  // zeroed padding: frames are compared byte for byte
    c.kind = Cmd::Geometry;
    c.tex = tex;
    c.firstVertex = static_cast<uint32_t>(verts_.size());
    cmds_.push_back(c);
}

void SdlRenderer::Quad(SDL_Texture* tex, const SDL_FPoint c[4], const SDL_FPoint uv[4], SDL_Color col) {
    if (col.a == 0) return;
    const bool axisAligned =
        Near(c[0].x, c[1].x) && Near(c[2].x, c[3].x) && Near(c[0].y, c[3].y) && Near(c[1].y, c[2].y);
    const bool plainUv =
        Near(uv[0].x, uv[1].x) && Near(uv[2].x, uv[3].x) && Near(uv[0].y, uv[3].y) && Near(uv[1].y, uv[2].y);
    if (axisAligned && plainUv) {
        Cmd cmd;
        std::memset(&cmd, 0, sizeof cmd);
        cmd.kind = Cmd::Copy;
        cmd.tex = tex;
        cmd.color = col;
        cmd.revision = tex ? SerialOf(tex) : 0;  // a new texture at a freed one's address differs
        const float x0 = std::min(c[0].x, c[3].x), x1 = std::max(c[0].x, c[3].x);
        const float y0 = std::min(c[1].y, c[0].y), y1 = std::max(c[1].y, c[0].y);
        if (x1 - x0 < 0.01f || y1 - y0 < 0.01f) return;
        cmd.dst = {x0, y0, x1 - x0, y1 - y0};
        if (c[0].x > c[3].x) cmd.flip |= SDL_FLIP_HORIZONTAL;
        if (c[1].y > c[0].y) cmd.flip |= SDL_FLIP_VERTICAL;
        if (tex) {
            int w = 0, h = 0;
            SDL_QueryTexture(tex, nullptr, nullptr, &w, &h);
            const float u0 = std::min(uv[1].x, uv[2].x), u1 = std::max(uv[1].x, uv[2].x);
            const float v0 = std::min(uv[1].y, uv[0].y), v1 = std::max(uv[1].y, uv[0].y);
            cmd.src = {static_cast<int>(std::lround(u0 * w)), static_cast<int>(std::lround(v0 * h)),
                       std::max(1, static_cast<int>(std::lround((u1 - u0) * w))),
                       std::max(1, static_cast<int>(std::lround((v1 - v0) * h)))};
            CropToVisible(cmd);
            if (cmd.dst.w > 0 && cmd.dst.h > 0) ClipCopy(cmd);
            if (cmd.dst.w <= 0 || cmd.dst.h <= 0) return;
            // Software, blown up more than twice (a check mark entering at seven times its size):
            // SDL filters such a blended copy through two temporary surfaces as large as the
            // screen. Copied unfiltered instead it costs one pass and makes nothing new, and its
            // texels, a few pixels wide, hardly show on a faint, fast picture.
            if (software_ && cmd.flip == 0 && cmd.dst.w > 2.f * static_cast<float>(cmd.src.w) &&
                cmd.dst.h > 2.f * static_cast<float>(cmd.src.h))
                cmd.flip = kNearest;
        }
        cmds_.push_back(cmd);
        if (!tex && col.a == 255) Occlude();
        return;
    }
    BeginGeometry(tex);
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i : order) verts_.push_back({c[i], col, uv[i]});
    cmds_.back().vertexCount += 6;
}

// A picture with transparent margins (the tutorial hand fills a quarter of its square) is drawn,
// and redrawn where it moves, only over the texels that show, with one texel of margin so the
// filtering at its edge still meets the same transparent neighbours.
void SdlRenderer::CropToVisible(Cmd& cmd) const {
    const auto it = visible_.find(cmd.tex);
    if (cmd.flip != 0 || it == visible_.end() || cmd.src.w <= 0 || cmd.src.h <= 0) return;
    const SDL_Rect& v = it->second;
    const int c0 = std::max(0, v.x - 1 - cmd.src.x), r0 = std::max(0, v.y - 1 - cmd.src.y);
    const int c1 = std::min(cmd.src.w, v.x + v.w + 1 - cmd.src.x), r1 = std::min(cmd.src.h, v.y + v.h + 1 - cmd.src.y);
    if (c1 <= c0 || r1 <= r0 || v.w == 0) {
        cmd.dst.w = cmd.dst.h = 0;
        return;
    }
    if (c0 > 0 || r0 > 0 || c1 < cmd.src.w || r1 < cmd.src.h) KeepTexels(cmd.src, cmd.dst, c0, r0, c1, r1);
}

// A copy much larger than the design area (a picture entering at seven times its size) is cut
// to the texels that land inside it, so it costs what it shows.
void SdlRenderer::ClipCopy(Cmd& cmd) const {
    if (cmd.flip != 0 || cmd.src.w <= 0 || cmd.src.h <= 0) return;
    const float ax0 = vp_.offsetX, ay0 = vp_.offsetY;
    const float ax1 = ax0 + vp_.designWidth * vp_.scale, ay1 = ay0 + vp_.designHeight * vp_.scale;
    const float sx = cmd.dst.w / static_cast<float>(cmd.src.w), sy = cmd.dst.h / static_cast<float>(cmd.src.h);
    if (cmd.dst.x >= ax0 && cmd.dst.y >= ay0 && cmd.dst.x + cmd.dst.w <= ax1 && cmd.dst.y + cmd.dst.h <= ay1) return;
    // Whole texels only, so the visible part keeps its place exactly.
    const int c0 = std::max(0, static_cast<int>(std::floor((ax0 - cmd.dst.x) / sx)));
    const int r0 = std::max(0, static_cast<int>(std::floor((ay0 - cmd.dst.y) / sy)));
    const int c1 = std::min(cmd.src.w, static_cast<int>(std::ceil((ax1 - cmd.dst.x) / sx)));
    const int r1 = std::min(cmd.src.h, static_cast<int>(std::ceil((ay1 - cmd.dst.y) / sy)));
    if (c1 <= c0 || r1 <= r0) {
        cmd.dst.w = cmd.dst.h = 0;
        return;
    }
    KeepTexels(cmd.src, cmd.dst, c0, r0, c1, r1);
}

namespace {

// Position truncated and size rounded, exactly as Play sets the clip. The two have to agree, or
// Occlude would judge by another rectangle than the one in force.
SDL_Rect ClipRectOf(const SDL_FRect& d) {
    return {static_cast<int>(d.x), static_cast<int>(d.y), static_cast<int>(std::lround(d.w)),
            static_cast<int>(std::lround(d.h))};
}

bool Contains(const SDL_Rect& outer, const SDL_Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

}  // namespace

// The last command is an opaque plain rectangle. Where it covers the whole clip in force (the
// design area, or the window for a graphic that fills it), whatever was drawn before inside that
// clip cannot show, so those commands are dropped: a full-screen panel does not pay for the
// scene under it.
void SdlRenderer::Occlude() {
    const size_t at = cmds_.size() - 1;
    const SDL_FRect& d = cmds_[at].dst;
    size_t clipAt = at;
    // Walks back to the clip in force. When there is none, the unsigned index wraps to its largest
    // value, which the next test catches.
    while (clipAt-- > 0 && cmds_[clipAt].kind != Cmd::Clip) {
    }
    if (clipAt >= at) return;
    const SDL_Rect clip = ClipRectOf(cmds_[clipAt].dst);
    // Covered both as a float rectangle (pixel centres) and as the software renderer truncates it.
    const int ix = static_cast<int>(d.x), iy = static_cast<int>(d.y);
    const SDL_Rect drawn{ix, iy, static_cast<int>(d.w), static_cast<int>(d.h)};
    if (d.x > static_cast<float>(clip.x) || d.y > static_cast<float>(clip.y) ||
        d.x + d.w < static_cast<float>(clip.x + clip.w) || d.y + d.h < static_cast<float>(clip.y + clip.h) ||
        !Contains(drawn, clip))
        return;
    // Commands from `from` on drew inside clips within this one (the leading clear and the design
    // clip always stay: the letterbox bars are outside).
    size_t from = at;
    // Walks back over what can be dropped, stopping at a command drawn under a clip that reaches
    // outside the covered one: a background that fills the window also colours the letterbox bars,
    // so it has to stay.
    while (from > 2) {
        const Cmd& c = cmds_[from - 1];
        if (c.kind == Cmd::Clear) break;
        if (c.kind != Cmd::Clip) {
            size_t k = from - 1;
            while (k-- > 0 && cmds_[k].kind != Cmd::Clip) {
            }
            if (k >= from - 1 || !Contains(clip, ClipRectOf(cmds_[k].dst))) break;
        }
        --from;
    }
    if (from >= at) return;
    // Copied out before the list is cut, since both commands may lie in the part that is removed.
    const Cmd cover = cmds_[at];
    const Cmd inForce = cmds_[clipAt];
    cmds_.resize(from);
    // The clip in force before `from` may differ from the one the cover was drawn in.
    size_t k = from;
    while (k-- > 0 && cmds_[k].kind != Cmd::Clip) {
    }
    if (k >= from || std::memcmp(&cmds_[k].dst, &inForce.dst, sizeof inForce.dst) != 0) cmds_.push_back(inForce);
    cmds_.push_back(cover);
    // Vertices are appended in command order, so the end of the last remaining geometry is the end
    // of what is still needed.
    size_t vertsEnd = 0;
    for (const Cmd& c : cmds_)
        if (c.kind == Cmd::Geometry) vertsEnd = c.firstVertex + c.vertexCount;
    verts_.resize(vertsEnd);
}

namespace {

// The vertices point at the middle of the white texture, so the colour comes from the vertices
// alone.
void Tri(std::vector<SDL_Vertex>& out, SDL_FPoint a, SDL_FPoint b, SDL_FPoint c, SDL_Color ca, SDL_Color cb,
         SDL_Color cc) {
    const SDL_FPoint uv{0.5f, 0.5f};
    out.push_back({a, ca, uv});
    out.push_back({b, cb, uv});
    out.push_back({c, cc, uv});
}

// The signed change of direction at b, in radians, brought into -pi to pi: from 170 to -170
// degrees is a turn of 20, not -340.
float Turn(SDL_FPoint a, SDL_FPoint b, SDL_FPoint c) {
    float t = std::atan2(c.y - b.y, c.x - b.x) - std::atan2(b.y - a.y, b.x - a.x);
    while (t > kPi) t -= 2 * kPi;
    while (t < -kPi) t += 2 * kPi;
    return t;
}

}  // namespace

// A segment with a solid core and one pixel of feather on each side (the anti-aliased edge).
void SdlRenderer::Segment(std::vector<SDL_Vertex>& out, SDL_FPoint a, SDL_FPoint b, float half, SDL_Color col) const {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    // A segment this short has no usable direction, and dividing by its length would blow up the
    // normal.
    if (len < 1e-4f) return;
    const float nx = -dy / len, ny = dx / len;
    // With a half width of 3 the solid part reaches 2.5 pixels and fades to nothing at 3.5. Below
    // half a pixel the core shrinks to a line and the feather is left.
    const float in = std::max(half - 0.5f, 0.f), outer = half + 0.5f;
    SDL_Color clear = col;
    clear.a = 0;
    auto off = [&](SDL_FPoint p, float d) { return SDL_FPoint{p.x + nx * d, p.y + ny * d}; };
    // The inner edge on both sides first, then the outer one at alpha 0: two triangles for the
    // core and two for each feathered side.
    const SDL_FPoint ai = off(a, in), bi = off(b, in), aj = off(a, -in), bj = off(b, -in);
    Tri(out, ai, bi, bj, col, col, col);
    Tri(out, ai, bj, aj, col, col, col);
    const SDL_FPoint ao = off(a, outer), bo = off(b, outer), ap = off(a, -outer), bp = off(b, -outer);
    Tri(out, ai, ao, bo, col, clear, clear);
    Tri(out, ai, bo, bi, col, clear, col);
    Tri(out, aj, bj, bp, col, col, clear);
    Tri(out, aj, bp, ap, col, clear, clear);
}

// A round cap or join: a full disc with a feathered rim, as coarse as its size allows.
void SdlRenderer::Disc(std::vector<SDL_Vertex>& out, SDL_FPoint c, float r, SDL_Color col) const {
    if (r <= 0) return;
    // Aims at rim pieces of about 2.5 pixels: radius 10 gives 26 slices. The limits keep small
    // discs round and large ones affordable.
    const int n = std::clamp(static_cast<int>(std::ceil(2 * kPi * r / 2.5f)), 8, 64);
    const float in = std::max(r - 0.5f, 0.f), outer = r + 0.5f;
    SDL_Color clear = col;
    clear.a = 0;
    for (int i = 0; i < n; ++i) {
        const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
        const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(n);
        const SDL_FPoint d0{std::cos(a0), std::sin(a0)}, d1{std::cos(a1), std::sin(a1)};
        const SDL_FPoint i0{c.x + d0.x * in, c.y + d0.y * in}, i1{c.x + d1.x * in, c.y + d1.y * in};
        const SDL_FPoint o0{c.x + d0.x * outer, c.y + d0.y * outer}, o1{c.x + d1.x * outer, c.y + d1.y * outer};
        Tri(out, c, i0, i1, col, col, col);
        Tri(out, i0, o0, o1, col, clear, clear);
        Tri(out, i0, o1, i1, col, clear, col);
    }
}

// The layer is opaque in the line's colour, so pieces may overlap freely: caps are whole discs
// and a join needs a disc only where the turn opens a gap wider than a quarter pixel.
void SdlRenderer::Tessellate(std::vector<SDL_Vertex>& out, const std::vector<SDL_FPoint>& p, size_t from, float half,
                             SDL_Color col, bool dashed) const {
    if (p.empty()) return;
    // Draws the points from `start` on, where `start` counts those already in the layer. The first
    // new segment begins at the last old point, whose round cap is there already and serves as the
    // join.
    auto run = [&](const SDL_FPoint* q, size_t n, size_t start) {
        if (n == 0) return;
        if (start == 0) Disc(out, q[0], half, col);
        for (size_t i = std::max<size_t>(start, 1); i < n; ++i) {
            Segment(out, q[i - 1], q[i], half, col);
            // The end of the run gets a cap. Elsewhere the gap is about the turn times the half
            // width: 0.04 rad at 5 pixels opens 0.2 and is left, 0.1 rad opens 0.5 and gets a
            // disc.
            if (i + 1 == n)
                Disc(out, q[i], half, col);
            else if (std::fabs(Turn(q[i - 1], q[i], q[i + 1])) * half > 0.25f)
                Disc(out, q[i], half, col);
        }
    };
    if (!dashed) {
        run(p.data(), p.size(), from);
        return;
    }
    // Dashes along the whole line (a dashed line is drawn whole whenever it changes).
    const float dash = half * 6, gap = half * 4;
    std::vector<SDL_FPoint> cur;
    bool on = true;
    // What remains of the current dash or gap, carried across corners so the pattern follows the
    // line. At a half width of 3 a dash is 18 and a gap 12 pixels between centres; the round caps
    // make them look like 24 and 6.
    float left = dash;
    cur.push_back(p[0]);
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        SDL_FPoint a = p[i];
        const SDL_FPoint b = p[i + 1];
        float segLen = std::hypot(b.x - a.x, b.y - a.y);
        // Cuts the segment wherever a dash or gap ends. A segment of 30 pixels with 18 left
        // finishes the dash and then walks 12 pixels of gap.
        while (segLen > 0) {
            const float step = std::min(segLen, left);
            const SDL_FPoint m = Lerp(a, b, step / segLen);
            if (on) cur.push_back(m);
            segLen -= step;
            left -= step;
            a = m;
            // The tolerance absorbs rounding left over from the subtraction, so a sliver of a dash
            // does not need a step of its own.
            if (left <= 1e-4f) {
                if (on) {
                    run(cur.data(), cur.size(), 0);
                    cur.clear();
                } else {
                    cur.push_back(m);
                }
                on = !on;
                left = on ? dash : gap;
            }
        }
    }
    // A dash cut short by the end of the line is drawn as far as it got; a line of one point comes
    // out as a dot.
    if (on) run(cur.data(), cur.size(), 0);
}

// The frame -------------------------------------------------------------------------------

void SdlRenderer::BuildFrame(const Viewport& vp) {
    // The clock for Sweep: layers and texts used from here on carry this number.
    ++frame_;
    vp_ = vp;
    cmds_.clear();
    verts_.clear();
    Camera* cam = Camera::Main(engine_);
    Cmd clear;
    std::memset(&clear, 0, sizeof clear);
    clear.kind = Cmd::Clear;
    clear.color = ToSdl(cam ? cam->backgroundColor : Color{0, 0, 0, 1});
    // Opaque whatever the camera says, as it is the bottom of the picture.
    clear.color.a = 255;
    cmds_.push_back(clear);
    Cmd clip;
    std::memset(&clip, 0, sizeof clip);
    clip.kind = Cmd::Clip;
    // Keeps drawing off the letterbox bars. Occlude and Draw count on the clear and this clip
    // being the first two commands.
    clip.dst = {vp.offsetX, vp.offsetY, vp.designWidth * vp.scale, vp.designHeight * vp.scale};
    cmds_.push_back(clip);
    if (cam) BuildWorld();
    BuildCanvases();
}

// Paints the line opaque into a texture of its own, as large as the output, and adds a command
// that lays the texture over the scene at the line's alpha. A translucent stroke that crosses
// itself therefore does not darken at the crossing. The painting waits for UpdateLineLayers; here
// the points are compared and the new ones noted.
void SdlRenderer::BuildLine(const LineRenderer& lr, float ppu) {
    Camera* cam = Camera::Main(engine_);
    const SDL_Color col = ToSdl(lr.color);
    const float width = lr.width * ppu;
    if (col.a == 0 || width <= 0) return;
    const Matrix m = lr.useWorldSpace ? Matrix{} : lr.transform().LocalToWorld();
    auto toOut = [&](Vec3 local) { return vp_.ToOutput(cam->WorldToScreenPoint(m.MultiplyPoint(local)).XY()); };
    // Where the line's origin and its unit steps in x and y land. A move of the camera, the object
    // or the window shows up here and forces the layer to be painted again.
    const SDL_FPoint mapping[3] = {toOut({0, 0, 0}), toOut({1, 0, 0}), toOut({0, 1, 0})};
    // The alpha is left out, so a fading line changes its command and not its layer.
    const SDL_Color rgb{col.r, col.g, col.b, 255};
    const auto& src = lr.Positions();

    LineLayer& L = lineLayers_[&lr];
    L.lastUsed = frame_;
    const bool sameLook = L.width == width && std::memcmp(&L.rgb, &rgb, sizeof rgb) == 0 && L.dashed == lr.dashed &&
                          std::memcmp(L.mapping, mapping, sizeof mapping) == 0;
    // Unchanged points already drawn: only the new ones need drawing (a growing stroke). A
    // dashed line is drawn whole whenever it changes.
    const bool prefixSame = sameLook && !L.source.empty() && src.size() >= L.source.size() &&
                            std::memcmp(src.data(), L.source.data(), L.source.size() * sizeof(Vec3)) == 0;
    // The old points must be identical bytes and the look the same; then the stroke can be
    // continued instead of cleared.
    const bool grown = prefixSame && !L.dashed;
    if (!(prefixSame && src.size() == L.source.size())) {
        size_t from = 0;
        if (grown) {
            from = L.drawn.size();
        } else {
            L.drawn.clear();
            L.source.clear();
            L.clear = true;
            L.minX = L.minY = 0;
            L.maxX = L.maxY = -1;
        }
        for (size_t i = L.source.size(); i < src.size(); ++i) {
            // Points closer than a twentieth of a pixel to the last one are skipped, as they would
            // add segments without a direction.
            const SDL_FPoint q = toOut(src[i]);
            if (L.drawn.empty() || std::hypot(q.x - L.drawn.back().x, q.y - L.drawn.back().y) > 0.05f)
                L.drawn.push_back(q);
        }
        L.source.insert(L.source.end(), src.begin() + static_cast<std::ptrdiff_t>(L.source.size()), src.end());
        // If earlier points have not been painted yet, the earlier start holds: 10 painted, grown
        // to 12 without a Draw and then to 15 still begins at 10. A cleared layer begins at 0.
        L.drawFrom = L.clear ? 0 : L.pending ? std::min(L.drawFrom, from) : from;
        L.width = width;
        L.rgb = rgb;
        L.dashed = lr.dashed;
        std::memcpy(L.mapping, mapping, sizeof mapping);
        // Half the width for the stroke plus two pixels for the feathered edge and rounding.
        const float pad = width * 0.5f + 2;
        for (size_t i = from; i < L.drawn.size(); ++i) {
            const SDL_FPoint q = L.drawn[i];
            // A maximum below the minimum marks an empty box; the first point opens it.
            if (L.maxX < L.minX) {
                L.minX = L.maxX = q.x;
                L.minY = L.maxY = q.y;
            }
            L.minX = std::min(L.minX, q.x - pad);
            L.minY = std::min(L.minY, q.y - pad);
            L.maxX = std::max(L.maxX, q.x + pad);
            L.maxY = std::max(L.maxY, q.y + pad);
        }
        if (!L.pending) L.drawnRevision = L.revision;  // what the texture holds until Draw
        L.pending = true;
        // The new number goes into the command, which is how a longer stroke makes the frame count
        // as changed.
        L.revision = ++layerSerial_;
    }
    if (L.drawn.empty() || L.maxX < L.minX) return;
    Cmd c;
    std::memset(&c, 0, sizeof c);
    c.kind = Cmd::Layer;
    c.color = {255, 255, 255, col.a};
    c.revision = L.revision;
    // Widened to whole pixels, so the layer is copied one to one without filtering.
    const float x0 = std::floor(L.minX), y0 = std::floor(L.minY);
    c.dst = {x0, y0, std::ceil(L.maxX) - x0, std::ceil(L.maxY) - y0};
    c.firstVertex = static_cast<uint32_t>(layerOrder_.size());  // which layer of this frame
    cmds_.push_back(c);
    layerOrder_.push_back(&lr);
}

void SdlRenderer::BuildWorld() {
    Camera* cam = Camera::Main(engine_);
    auto* reg = engine_.FindService<RenderRegistry>();
    if (!reg) return;
    // Output pixels per world unit: a screen 1280 high and an orthographic size of 5 give 128, at
    // scale 0.5 then 64.
    const float ppu = static_cast<float>(engine_.screenHeight) / (2 * cam->orthographicSize) * vp_.scale;
    auto toOut = [&](Vec3 world) { return vp_.ToOutput(cam->WorldToScreenPoint(world).XY()); };

    items_.clear();
    layerOrder_.clear();
    reg->ForEachRenderer([this](Renderer* r) { items_.push_back({r->sortingOrder, r, nullptr}); });
    reg->ForEachParticleSystem([this](ParticleSystem* p) { items_.push_back({p->sortingOrder, nullptr, p}); });
    // The sort is stable: at equal order the registry's own order holds, and particle systems come
    // after renderers.
    std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.order < b.order; });

    for (const Item& it : items_) {
        if (it.r && it.r->Kind() == Renderer::Shape::Sprite) {
            auto* sr = static_cast<SpriteRenderer*>(it.r);
            if (!sr->sprite) continue;
            const Matrix m = sr->gameObject().transform().LocalToWorld();
            const float hx = sr->size.x * 0.5f, hy = sr->size.y * 0.5f;
            // Corners run bottom left, top left, top right, bottom right, as Quad expects. The
            // coordinates beside them start at v = 1 because texture rows count from the top.
            const SDL_FPoint c[4] = {toOut(m.MultiplyPoint({-hx, -hy})), toOut(m.MultiplyPoint({-hx, hy})),
                                     toOut(m.MultiplyPoint({hx, hy})), toOut(m.MultiplyPoint({hx, -hy}))};
            const SDL_FPoint uv[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
            Quad(TextureFor(sr->sprite), c, uv, ToSdl(sr->color));
        } else if (it.r && it.r->Kind() == Renderer::Shape::Line) {
            auto* lr = static_cast<LineRenderer*>(it.r);
            if (lr->PositionCount() == 0) continue;
            BuildLine(*lr, ppu);
        } else if (it.p) {
            // Particles are untextured upright squares, so they end up as plain fills. Adding to y
            // goes down, as these are output pixels already.
            for (const auto& p : it.p->Particles()) {
                const SDL_FPoint ctr = toOut(p.pos);
                const float h = p.size * ppu * 0.5f;
                const SDL_FPoint c[4] = {
                    {ctr.x - h, ctr.y + h}, {ctr.x - h, ctr.y - h}, {ctr.x + h, ctr.y - h}, {ctr.x + h, ctr.y + h}};
                const SDL_FPoint uv[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
                Quad(nullptr, c, uv, ToSdl(p.color));
            }
        }
    }
}

// Collects the topmost enabled canvases. An inactive object hides its whole subtree, while a
// disabled canvas is passed through and its children are still searched.
void SdlRenderer::FindCanvases(GameObject& go) {
    if (!go.ActiveInHierarchy()) return;
    if (auto* c = go.GetComponent<Canvas>(); c && c->Enabled()) {
        canvases_.push_back(c);
        return;  // a nested canvas draws with its parent's tree
    }
    for (int i = 0; i < go.ChildCount(); ++i) FindCanvases(*go.Child(i));
}

void SdlRenderer::BuildCanvases() {
    canvases_.clear();
    for (auto& r : engine_.ActiveScene().Roots()) FindCanvases(*r);
    for (auto& r : engine_.PersistentScene().Roots()) FindCanvases(*r);
    // At equal order the canvases of the persistent scene lie over those of the active one, since
    // they were collected later and the sort is stable.
    std::stable_sort(canvases_.begin(), canvases_.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    events_ = engine_.FindService<EventSystem>();
    for (Canvas* c : canvases_) {
        canvasScale_ = c->ScaleFactor();
        const GameObject& go = c->gameObject();
        // The walk starts at the canvas, so the alpha of groups above it has to be brought in
        // here.
        const float above = go.Parent() ? EffectiveAlpha(*go.Parent()) : 1.f;
        BuildWidgetTree(c->gameObject(), 0, 1, above);
    }
}

// Draws one object and then its children, so children lie on top. Sink, darkening and alpha are
// passed by value and thus reach the subtree but not the siblings: a group at 0.5 inside another
// at 0.5 shows at 0.25, and a pressed button takes its label down with it.
void SdlRenderer::BuildWidgetTree(GameObject& go, float sink, float darken, float alpha) {
    if (!go.ActiveInHierarchy()) return;
    // One pass over the components: the group alpha first, since it applies to every graphic.
    for (const auto& comp : go.Components()) {
        if (auto* cg = dynamic_cast<const CanvasGroup*>(comp.get()); cg && cg->Enabled()) alpha *= cg->alpha;
        if (events_) {
            if (auto* sel = dynamic_cast<const Selectable*>(comp.get());
                sel && sel->IsActiveAndEnabled() && events_->IsPressing(*sel)) {
                sink += kPressedSink * canvasScale_;
                darken *= kPressedDarken;
            }
        }
    }
    if (alpha <= 0) return;  // nothing below shows
    // An object without a RectTransform draws no graphic itself, but its children are still
    // visited.
    auto* rt = go.GetComponent<RectTransform>();
    for (const auto& comp : go.Components()) {
        auto* g = rt ? dynamic_cast<Graphic*>(comp.get()) : nullptr;
        if (!g || !g->Enabled()) continue;
        const Color tint = Tint(g->color, alpha, darken);
        if (tint.a <= 0) continue;
        Vec2 sc[4];
        rt->GetScreenCorners(sc);
        SDL_FPoint c[4];
        // Screen y runs up, so subtracting moves a pressed widget down.
        for (int i = 0; i < 4; ++i) c[i] = vp_.ToOutput({sc[i].x, sc[i].y - sink});
        const SDL_FPoint fullUv[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
        if (auto* img = dynamic_cast<Image*>(g); img && img->fillsWindow) {
            // Past the design area's clip, over the letterbox bars, then back inside it.
            Cmd clip;
            std::memset(&clip, 0, sizeof clip);
            clip.kind = Cmd::Clip;
            // Twice the offset plus the scaled design gives back the output width. The offset was
            // floored, which can lose a pixel (1001 wide gives 1000), and the extra 2 covers that.
            const float w = 2 * vp_.offsetX + vp_.designWidth * vp_.scale + 2;
            const float h = 2 * vp_.offsetY + vp_.designHeight * vp_.scale + 2;
            clip.dst = {0, 0, w, h};
            cmds_.push_back(clip);
            const SDL_FPoint all[4] = {{0, h}, {0, 0}, {w, 0}, {w, h}};
            Quad(TextureFor(img->sprite), all, fullUv, ToSdl(tint));
            // The graphics that follow have to stay inside the design area again.
            clip.dst = {vp_.offsetX, vp_.offsetY, vp_.designWidth * vp_.scale, vp_.designHeight * vp_.scale};
            cmds_.push_back(clip);
        } else if (auto* img = dynamic_cast<Image*>(g)) {
            SDL_Texture* tex = TextureFor(img->sprite);
            const float f = img->fillAmount;
            if (img->type != Image::Type::Filled || f >= 1) {
                Quad(tex, c, fullUv, ToSdl(tint));
            } else if (f <= 0) {
                continue;
            } else if (img->fillMethod == Image::FillMethod::Horizontal) {
                // Fills from the left and cuts the texture by the same fraction: 0.25 shows the
                // left quarter of the picture at its true size and does not squeeze the whole of
                // it.
                const SDL_FPoint q[4] = {c[0], c[1], Lerp(c[1], c[2], f), Lerp(c[0], c[3], f)};
                const SDL_FPoint uv[4] = {{0, 1}, {0, 0}, {f, 0}, {f, 1}};
                Quad(tex, q, uv, ToSdl(tint));
            } else if (img->fillMethod == Image::FillMethod::Vertical) {
                // Fills from the bottom, so the texture keeps its lower part, v from 1 up to 1 -
                // f.
                const SDL_FPoint q[4] = {c[0], Lerp(c[0], c[1], f), Lerp(c[3], c[2], f), c[3]};
                const SDL_FPoint uv[4] = {{0, 1}, {0, 1 - f}, {1, 1 - f}, {1, 1}};
                Quad(tex, q, uv, ToSdl(tint));
            } else {
                // Radial360: clockwise from the top, as a fan from the centre to the rect's edge.
                auto at = [&](float u, float t) {
                    // Goes from fractions of the rect to output pixels along its two edges, so a
                    // turned rect works as well.
                    return SDL_FPoint{c[0].x + (c[3].x - c[0].x) * u + (c[1].x - c[0].x) * t,
                                      c[0].y + (c[3].y - c[0].y) * u + (c[1].y - c[0].y) * t};
                };
                // Follows the ray at this angle to the border of a unit square, by stretching its
                // larger component to 0.5: angle 0 gives the top centre (0.5, 1), 45 degrees the
                // corner (1, 1).
                auto edge = [](float theta, float& u, float& t) {
                    const float sx = std::sin(theta), sy = std::cos(theta);
                    const float k = 0.5f / std::max(std::fabs(sx), std::fabs(sy));
                    u = 0.5f + sx * k;
                    t = 0.5f + sy * k;
                };
                BeginGeometry(tex);
                const SDL_Color col = ToSdl(tint);
                // A full circle would have 64 slices, so a quarter takes 16; the smallest fill
                // still gets one.
                const int n = std::max(1, static_cast<int>(std::ceil(f * 64)));
                float u0, t0;
                edge(0, u0, t0);
                for (int i = 1; i <= n; ++i) {
                    float u1, t1;
                    edge(2 * kPi * f * static_cast<float>(i) / static_cast<float>(n), u1, t1);
                    verts_.push_back({at(0.5f, 0.5f), col, {0.5f, 0.5f}});
                    verts_.push_back({at(u0, t0), col, {u0, 1 - t0}});
                    verts_.push_back({at(u1, t1), col, {u1, 1 - t1}});
                    cmds_.back().vertexCount += 3;
                    u0 = u1;
                    t0 = t1;
                }
            }
        } else if (auto* raw = dynamic_cast<RawImage*>(g)) {
            // No texture means nothing to draw here, unlike an Image without a sprite, which is a
            // plain rectangle.
            if (!raw->texture) continue;
            Quad(TextureFor(raw->texture), c, fullUv, ToSdl(tint));
        } else if (auto* text = dynamic_cast<Text*>(g)) {
            if (text->text.empty() || text->fontSize <= 0) continue;
            const Matrix m = rt->LocalToScreen();
            // Rasterised at the size it is shown at when that is larger than at rest (a popup
            // overshooting), in steps of an eighth so an animation does not rasterise every frame;
            // smaller, the rest size is scaled down.
            const float shown = m.LossyScale().x / std::max(canvasScale_, 1e-6f);
            // Shown at 1.3 times its rest size, the text is rasterised at 11/8 = 1.375 and scaled
            // down slightly.
            const float grow = shown > 1.f ? std::ceil(shown * 8.f) / 8.f : 1.f;
            const float unit = canvasScale_ * vp_.scale * grow;  // output pixels per canvas unit
            const int px = std::max(1, static_cast<int>(std::lround(static_cast<float>(text->fontSize) * unit)));
            const TextEntry* te = TextFor(text->text, px);
            if (!te) continue;
            // Lay the rendered text out in the rect's own space, then place it like the rect.
            const Rect r = rt->LocalRect();
            // Converts the rendered size back to canvas units: font size 40 rasterised at 20
            // pixels gives 2 units per pixel. The text keeps its layout size whatever resolution
            // it was made at.
            const float perPx = static_cast<float>(text->fontSize) / static_cast<float>(px);  // canvas units
            const float w = static_cast<float>(te->w) * perPx, h = static_cast<float>(te->h) * perPx;
            float x = r.x + (r.width - w) * 0.5f;
            if (text->align == Text::Align::Left) x = r.x;
            if (text->align == Text::Align::Right) x = r.x + r.width - w;
            // Centred vertically whatever the alignment; text larger than the rect runs over
            // evenly on both sides.
            const float y = r.y + (r.height - h) * 0.5f;
            auto place = [&](float lx, float ly) {
                const Vec3 s = m.MultiplyPoint({lx, ly, 0});
                return vp_.ToOutput({s.x, s.y - sink});
            };
            const SDL_FPoint q[4] = {place(x, y), place(x, y + h), place(x + w, y + h), place(x + w, y)};
            Quad(te->tex, q, fullUv, ToSdl(tint));
        } else {
            Quad(nullptr, c, fullUv, ToSdl(tint));
        }
    }
    for (int i = 0; i < go.ChildCount(); ++i) BuildWidgetTree(*go.Child(i), sink, darken, alpha);
}

// Drawing ---------------------------------------------------------------------------------

bool SdlRenderer::SameCmds(size_t count, const std::vector<Cmd>& other,
                           const std::vector<SDL_Vertex>& otherVerts) const {
    if (count > cmds_.size() || count > other.size()) return false;
    if (count && std::memcmp(cmds_.data(), other.data(), count * sizeof(Cmd)) != 0) return false;
    // Vertices are compared up to the end of the last geometry among these commands, because equal
    // commands may still point at moved vertices.
    size_t vertsEnd = 0;
    for (size_t i = 0; i < count; ++i)
        if (cmds_[i].kind == Cmd::Geometry) vertsEnd = cmds_[i].firstVertex + cmds_[i].vertexCount;
    return vertsEnd <= verts_.size() && vertsEnd <= otherVerts.size() &&
           (vertsEnd == 0 || std::memcmp(verts_.data(), otherVerts.data(), vertsEnd * sizeof(SDL_Vertex)) == 0);
}

bool SdlRenderer::FrameChanged() const {
    if (!drawnValid_) return true;
    return cmds_.size() != drawnCmds_.size() || verts_.size() != drawnVerts_.size() ||
           !SameCmds(cmds_.size(), drawnCmds_, drawnVerts_);
}

bool SdlRenderer::MakeTarget(SDL_Texture*& tex, int& w, int& h, int wantW, int wantH) {
    if (tex && w == wantW && h == wantH) return false;
    if (tex) SDL_DestroyTexture(tex);
    lastTargetMade_ = frame_;
    if (spare_ && spareW_ == wantW && spareH_ == wantH) {
        tex = spare_;  // made in a quiet frame: its memory is already the process's
        spare_ = nullptr;
    } else {
        tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, wantW, wantH);
    }
    w = tex ? wantW : 0;
    h = tex ? wantH : 0;
    return true;
}

void SdlRenderer::UpdateLineLayers() {
    lastLineVertices_ = 0;
    for (const LineRenderer* key : layerOrder_) {
        LineLayer& L = lineLayers_[key];
        if (!L.pending) continue;
        L.pending = false;
        if (MakeTarget(L.tex, L.w, L.h, outW_, outH_)) L.clear = true;
        if (!L.tex) continue;
        if (L.clear) {
            L.drawFrom = 0;
            L.owed.clear();
            L.owedClear = true;
        }
        L.grewOnly = !L.clear;
        L.clear = false;
        L.added.clear();
        Tessellate(L.added, L.drawn, L.drawFrom, L.width * 0.5f, L.rgb, L.dashed);
        L.drawFrom = L.drawn.size();
        // On a GPU, into the texture later: a growing stroke taken into the still picture is
        // drawn only there, frame after frame, without switching to its own texture, which needs
        // it only when it is drawn itself (or a few frames' worth at a time). The software
        // renderer pays by the pixel, not by the switch: it draws at once.
        L.owed.insert(L.owed.end(), L.added.begin(), L.added.end());
        if (layersAtOnce_.value_or(software_) || L.owed.size() > kOwedVertices) CatchUpLayer(L);
        lastLineVertices_ += L.added.size();
    }
}

void SdlRenderer::CatchUpLayer(LineLayer& L) {
    if (!L.tex || (!L.owedClear && L.owed.empty())) return;
    SDL_Texture* prev = SDL_GetRenderTarget(renderer_);
    SDL_Rect clip{};
    const bool clipped = SDL_RenderIsClipEnabled(renderer_) == SDL_TRUE;
    if (clipped) SDL_RenderGetClipRect(renderer_, &clip);
    SDL_SetRenderTarget(renderer_, L.tex);
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (L.owedClear) {
        // Cleared to the line's colour at alpha 0, so the feathered edge keeps its colour.
        SDL_SetTextureBlendMode(L.tex, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, L.rgb.r, L.rgb.g, L.rgb.b, 0);
        SDL_RenderClear(renderer_);
        L.owedClear = false;
    }
    if (!L.owed.empty())
        SDL_RenderGeometry(renderer_, white_, L.owed.data(), static_cast<int>(L.owed.size()), nullptr, 0);
    L.owed.clear();
    // Back where the caller was drawing, clip and all (a texture target does not keep its clip).
    SDL_SetRenderTarget(renderer_, prev);
    SDL_RenderSetClipRect(renderer_, clipped ? &clip : nullptr);
}

bool SdlRenderer::OutsideDamage(const Cmd& c) const {
    if (!damaging_ || c.kind == Cmd::Clear || c.kind == Cmd::Clip) return false;
    float x0 = c.dst.x, y0 = c.dst.y, x1 = c.dst.x + c.dst.w, y1 = c.dst.y + c.dst.h;
    if (c.kind == Cmd::Geometry) {
        if (static_cast<size_t>(c.firstVertex) + c.vertexCount > verts_.size()) return false;
        x0 = y0 = 1e9f;
        x1 = y1 = -1e9f;
        for (uint32_t k = c.firstVertex; k < c.firstVertex + c.vertexCount; ++k) {
            const SDL_FPoint p = verts_[k].position;
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
    }
    // A pixel of margin for filtering and the software renderer's rounding.
    return x1 + 1 < static_cast<float>(damage_.x) || y1 + 1 < static_cast<float>(damage_.y) ||
           x0 - 1 > static_cast<float>(damage_.x + damage_.w) || y0 - 1 > static_cast<float>(damage_.y + damage_.h);
}

void SdlRenderer::Play(const Cmd& c) {
    if (OutsideDamage(c)) {
        // It would draw nothing through the clip; its copy at the shown size is kept for later.
        const ScaledKey key{c.tex,
                            c.revision,
                            c.src.x,
                            c.src.y,
                            c.src.w,
                            c.src.h,
                            static_cast<int>(c.dst.w),
                            static_cast<int>(c.dst.h)};
        if (auto it = scaled_.find(key); c.kind == Cmd::Copy && it != scaled_.end()) it->second.lastUsed = draws_;
        return;
    }
    switch (c.kind) {
        case Cmd::Clear:
            SDL_SetRenderDrawColor(renderer_, c.color.r, c.color.g, c.color.b, 255);
            if (damaging_) {  // a clear ignores the clip
                SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
                SDL_RenderFillRect(renderer_, &damage_);
                SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
            } else {
                SDL_RenderClear(renderer_);
            }
            break;
        case Cmd::Clip: {
            SDL_Rect r{static_cast<int>(c.dst.x), static_cast<int>(c.dst.y), static_cast<int>(std::lround(c.dst.w)),
                       static_cast<int>(std::lround(c.dst.h))};
            if (damaging_ && !SDL_IntersectRect(&r, &damage_, &r)) r = {damage_.x, damage_.y, 0, 0};
            SDL_RenderSetClipRect(renderer_, &r);
            break;
        }
        case Cmd::Copy:
            if (c.tex) {
                SDL_SetTextureColorMod(c.tex, c.color.r, c.color.g, c.color.b);
                SDL_SetTextureAlphaMod(c.tex, c.color.a);
                // The plain copy: SDL's software renderer makes temporary surfaces for CopyEx.
                if (software_)
                    SDL_SetTextureScaleMode(c.tex, c.flip == kNearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
                if (c.flip == 0 && software_) {
                    // As SDL's software renderer sizes the copy: truncated.
                    const int w = static_cast<int>(c.dst.w), h = static_cast<int>(c.dst.h);
                    if ((w != c.src.w || h != c.src.h) && w > 0 && h > 0 &&
                        static_cast<int64_t>(w) * h <= static_cast<int64_t>(outW_) * outH_) {
                        if (SDL_Texture* sized = ScaledFor(c.tex, c.revision, c.src, w, h)) {
                            SDL_SetTextureColorMod(sized, c.color.r, c.color.g, c.color.b);
                            SDL_SetTextureAlphaMod(sized, c.color.a);
                            const SDL_FRect d{c.dst.x, c.dst.y, static_cast<float>(w), static_cast<float>(h)};
                            SDL_RenderCopyF(renderer_, sized, nullptr, &d);
                            break;
                        }
                    }
                }
                if (c.flip == 0 || c.flip == kNearest)
                    SDL_RenderCopyF(renderer_, c.tex, &c.src, &c.dst);
                else
                    SDL_RenderCopyExF(renderer_, c.tex, &c.src, &c.dst, 0, nullptr,
                                      static_cast<SDL_RendererFlip>(c.flip));
            } else {
                SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
                SDL_SetRenderDrawColor(renderer_, c.color.r, c.color.g, c.color.b, c.color.a);
                SDL_RenderFillRectF(renderer_, &c.dst);
            }
            break;
        case Cmd::Geometry:
            if (c.vertexCount > 0) {
                if (c.tex) {
                    SDL_SetTextureColorMod(c.tex, 255, 255, 255);
                    SDL_SetTextureAlphaMod(c.tex, 255);
                }
                SDL_RenderGeometry(renderer_, c.tex, verts_.data() + c.firstVertex, static_cast<int>(c.vertexCount),
                                   nullptr, 0);
            }
            break;
        case Cmd::Layer:
            if (c.firstVertex < layerOrder_.size()) {
                LineLayer& L = lineLayers_[layerOrder_[c.firstVertex]];
                CatchUpLayer(L);
                SDL_Texture* tex = L.tex;
                if (!tex) break;
                SDL_SetTextureAlphaMod(tex, c.color.a);
                // Only the part the line covers, clamped to the texture.
                SDL_Rect r{static_cast<int>(c.dst.x), static_cast<int>(c.dst.y), static_cast<int>(c.dst.w),
                           static_cast<int>(c.dst.h)};
                const SDL_Rect all{0, 0, outW_, outH_};
                if (SDL_IntersectRect(&r, &all, &r)) SDL_RenderCopy(renderer_, tex, &r, &r);
            }
            break;
    }
}

template <class F>
void SdlRenderer::DrawIntoStill(F&& draw) {
    // The clip is lifted before and after, so a caller that goes on drawing has to set the one it
    // needs.
    SDL_Texture* prev = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, still_);
    SDL_RenderSetClipRect(renderer_, nullptr);
    draw();
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderTarget(renderer_, prev);
}

// An opaque stroke can be painted over itself without a visible change, so adding segments on top
// is enough. A translucent one would darken where they overlap, and a dashed one is repainted
// whole when it grows.
bool SdlRenderer::IsOpaqueGrowingLayer(const Cmd& c) {
    if (c.kind != Cmd::Layer || c.color.a != 255 || c.firstVertex >= layerOrder_.size()) return false;
    const LineLayer& L = lineLayers_[layerOrder_[c.firstVertex]];
    return L.tex && L.grewOnly && !L.dashed;
}

// The still texture's last command was layer `c` as it stood before this frame's new segments.
bool SdlRenderer::GrewOnTop(const Cmd& stillLast, size_t index) {
    if (index >= cmds_.size() || stillLast.kind != Cmd::Layer) return false;
    const Cmd& now = cmds_[index];
    if (now.kind != Cmd::Layer || now.firstVertex != stillLast.firstVertex || !IsOpaqueGrowingLayer(now)) return false;
    const LineLayer& L = lineLayers_[layerOrder_[now.firstVertex]];
    // The still texture must hold exactly the state the new segments start from: if it was painted
    // at revision 7 and the layer went from 7 to 8, `added` is the whole difference. After a
    // missed step the numbers disagree.
    return L.revision == now.revision && L.drawnRevision == stillLast.revision;
}

bool SdlRenderer::FindDamage(SDL_Rect& out) const {
    if (!software_ || !drawnValid_ || cmds_.size() != drawnCmds_.size()) return false;
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    auto add = [&](float ax, float ay, float bx, float by) {
        x0 = std::min(x0, ax);
        y0 = std::min(y0, ay);
        x1 = std::max(x1, bx);
        y1 = std::max(y1, by);
    };
    // Where a command draws; false for one that touches everything (a clear, a new clip).
    auto bounds = [&](const Cmd& c, const std::vector<SDL_Vertex>& v) {
        if (c.kind == Cmd::Clear || c.kind == Cmd::Clip) return false;
        if (c.kind != Cmd::Geometry) {
            add(c.dst.x, c.dst.y, c.dst.x + c.dst.w, c.dst.y + c.dst.h);
            return true;
        }
        if (static_cast<size_t>(c.firstVertex) + c.vertexCount > v.size()) return false;
        for (uint32_t k = c.firstVertex; k < c.firstVertex + c.vertexCount; ++k)
            add(v[k].position.x, v[k].position.y, v[k].position.x, v[k].position.y);
        return true;
    };
    bool any = false;
    for (size_t i = 0; i < cmds_.size(); ++i) {
        const Cmd& now = cmds_[i];
        const Cmd& was = drawnCmds_[i];
        bool same = std::memcmp(&now, &was, sizeof(Cmd)) == 0;
        if (same && now.kind == Cmd::Geometry && now.vertexCount > 0)
            same = static_cast<size_t>(now.firstVertex) + now.vertexCount <= verts_.size() &&
                   static_cast<size_t>(now.firstVertex) + now.vertexCount <= drawnVerts_.size() &&
                   std::memcmp(verts_.data() + now.firstVertex, drawnVerts_.data() + now.firstVertex,
                               now.vertexCount * sizeof(SDL_Vertex)) == 0;
        if (same) continue;
        if (!bounds(now, verts_) || !bounds(was, drawnVerts_)) return false;
        any = true;
    }
    if (!any) return false;
    // A pixel of filtering on each side, whole pixels, inside the output.
    const int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 2);
    const int iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 2);
    const int ix1 = std::min(outW_, static_cast<int>(std::ceil(x1)) + 2);
    const int iy1 = std::min(outH_, static_cast<int>(std::ceil(y1)) + 2);
    if (ix1 <= ix0 || iy1 <= iy0) return false;
    out = {ix0, iy0, ix1 - ix0, iy1 - iy0};
    // Most of the output changed: drawing it whole costs the same and presents in one piece.
    return static_cast<int64_t>(out.w) * out.h * 5 < static_cast<int64_t>(outW_) * outH_ * 3;
}

void SdlRenderer::Draw() {
    ++draws_;
    if (SDL_Texture* t = SDL_GetRenderTarget(renderer_))
        SDL_QueryTexture(t, nullptr, nullptr, &outW_, &outH_);
    else
        SDL_GetRendererOutputSize(renderer_, &outW_, &outH_);
    if (!white_) {
        white_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, 2, 2);
        const Uint32 px[4] = {0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu};
        if (white_) {
            SDL_UpdateTexture(white_, nullptr, px, 8);
            SDL_SetTextureBlendMode(white_, SDL_BLENDMODE_BLEND);
        }
    }
    UpdateLineLayers();

    // The still prefix: the leading commands that the previous frame drew too.
    size_t prefix = 0;
    if (drawnValid_) {
        const size_t n = std::min(cmds_.size(), drawnCmds_.size());
        while (prefix < n && SameCmds(prefix + 1, drawnCmds_, drawnVerts_)) ++prefix;
    }
    size_t use = 0;
    const bool stillFits = still_ && stillW_ == outW_ && stillH_ == outH_;
    if (stillFits && stillCmds_.size() > 2) {
        const size_t n = stillCmds_.size();
        if (SameCmds(n, stillCmds_, stillVerts_)) {
            use = n;
        } else if (SameCmds(n - 1, stillCmds_, stillVerts_) && GrewOnTop(stillCmds_[n - 1], n - 1)) {
            // The still part ends with an opaque stroke that only grew: its new segments are
            // drawn into the still texture too, so the stroke costs nothing more per frame.
            const LineLayer& L = lineLayers_[layerOrder_[cmds_[n - 1].firstVertex]];
            DrawIntoStill([&] {
                SDL_RenderGeometry(renderer_, white_, L.added.data(), static_cast<int>(L.added.size()), nullptr, 0);
            });
            stillCmds_[n - 1] = cmds_[n - 1];
            use = n;
        }
        // A stroke just above the still part that keeps growing joins it.
        if (use > 0 && use < cmds_.size() && IsOpaqueGrowingLayer(cmds_[use])) {
            const Cmd layer = cmds_[use];
            DrawIntoStill([&] { Play(layer); });
            stillCmds_.push_back(layer);
            ++use;
        }
    }
    if (prefix > 2 && prefix < cmds_.size() && prefix > use) {
        MakeTarget(still_, stillW_, stillH_, outW_, outH_);
        if (still_) {
            DrawIntoStill([&] {
                for (size_t i = 0; i < prefix; ++i) Play(cmds_[i]);
            });
            SDL_SetTextureBlendMode(still_, SDL_BLENDMODE_NONE);
            stillCmds_.assign(cmds_.begin(), cmds_.begin() + static_cast<std::ptrdiff_t>(prefix));
            size_t vertsEnd = 0;
            for (const Cmd& c : stillCmds_)
                if (c.kind == Cmd::Geometry) vertsEnd = c.firstVertex + c.vertexCount;
            stillVerts_.assign(verts_.begin(), verts_.begin() + static_cast<std::ptrdiff_t>(vertsEnd));
            use = prefix;
        }
    }
    lastStillCommands_ = use;

    damaging_ = !SDL_GetRenderTarget(renderer_) && FindDamage(damage_);
    lastDamaged_ = damaging_;
    SDL_RenderSetClipRect(renderer_, damaging_ ? &damage_ : nullptr);
    size_t start = 0;
    if (use > 0) {
        SDL_RenderCopy(renderer_, still_, nullptr, nullptr);
        // The clip in force where the still part ends.
        for (size_t i = use; i-- > 0;)
            if (cmds_[i].kind == Cmd::Clip) {
                Play(cmds_[i]);
                break;
            }
        start = use;
    }
    for (size_t i = start; i < cmds_.size(); ++i) Play(cmds_[i]);
    damaging_ = false;
    SDL_RenderSetClipRect(renderer_, nullptr);
    drawnCmds_ = cmds_;
    drawnVerts_ = verts_;
    drawnValid_ = true;
}

// Builds and draws the frame again at the requested size instead of reading the window, so the
// shot is sharp at any window size. A width or height of 0 or less selects the design size.
bool SdlRenderer::Capture(Texture& out, int width, int height) {
    const bool design = width <= 0 || height <= 0;
    const int w = design ? static_cast<int>(std::lround(vp_.designWidth)) : width;
    const int h = design ? static_cast<int>(std::lround(vp_.designHeight)) : height;
    SDL_Texture* target = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!target) {
        engine_.log().Error(std::string("screenshot: no render target: ") + SDL_GetError());
        return false;
    }
    const Viewport keep = vp_;
    SDL_Texture* prev = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, target);
    Viewport one = Viewport::Fit(w, h, keep.designWidth, keep.designHeight);
    drawnValid_ = false;  // drawn whole into the shot
    BuildFrame(one);
    Draw();
    out.width = w;
    out.height = h;
    out.rgba.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
    // Read while the shot is still the render target. When it fails, `out` has the requested size
    // and zeroed pixels, and the result is false.
    const bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ABGR8888, out.rgba.data(), w * 4) == 0;
    if (!ok) engine_.log().Error(std::string("screenshot: pixels could not be read: ") + SDL_GetError());
    ++out.version;
    SDL_SetRenderTarget(renderer_, prev);
    SDL_DestroyTexture(target);
    drawnValid_ = false;  // the window still shows the previous frame
    // BuildFrame has replaced the viewport with that of the shot, so the window's own is put back.
    vp_ = keep;
    return ok;
}

}  // namespace platform
