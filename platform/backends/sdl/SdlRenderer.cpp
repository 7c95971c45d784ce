#include "platform/backends/sdl/SdlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>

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

Uint8 Channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

SDL_FPoint Lerp(SDL_FPoint a, SDL_FPoint b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

bool Near(float a, float b) { return std::fabs(a - b) < 0.01f; }

Color Tint(Color c, float alpha, float darken) { return {c.r * darken, c.g * darken, c.b * darken, c.a * alpha}; }

}  // namespace

SDL_Color ToSdl(Color c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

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
}

SdlRenderer::~SdlRenderer() {
    for (auto& [k, e] : textures_) SDL_DestroyTexture(e.tex);
    for (auto& [k, e] : texts_) SDL_DestroyTexture(e.tex);
    for (auto& [k, f] : fonts_) TTF_CloseFont(f);
}

// Textures --------------------------------------------------------------------------------

SDL_Texture* SdlRenderer::TextureFor(const TextureRef& t) {
    if (!t || !t->IsDecoded() || t->width <= 0 || t->height <= 0 ||
        t->rgba.size() != static_cast<size_t>(t->width) * static_cast<size_t>(t->height) * 4)
        return nullptr;
    auto it = textures_.find(t.get());
    // A different Texture at a recycled address, or new pixels: upload again.
    if (it != textures_.end() && (it->second.ref.lock() != t || it->second.version != t->version)) {
        SDL_DestroyTexture(it->second.tex);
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
    SDL_UpdateTexture(tex, nullptr, t->rgba.data(), t->width * 4);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    textures_[t.get()] = TexEntry{t, t->version, tex};
    return tex;
}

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
        if (SDL_Surface* s = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255})) {
            e.tex = SDL_CreateTextureFromSurface(renderer_, s);
            e.w = s->w;
            e.h = s->h;
            SDL_FreeSurface(s);
            if (e.tex) SDL_SetTextureBlendMode(e.tex, SDL_BLENDMODE_BLEND);
        }
    }
    auto& stored = texts_[key] = e;
    return stored.tex ? &stored : nullptr;
}

void SdlRenderer::Sweep() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.ref.expired()) {
            SDL_DestroyTexture(it->second.tex);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (frame_ - it->second.lastUsed > kTextKeepFrames) {
            SDL_DestroyTexture(it->second.tex);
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
        SDL_DestroyTexture(oldest->second.tex);
        texts_.erase(oldest);
    }
}

// Primitives ------------------------------------------------------------------------------

void SdlRenderer::BeginGeometry(SDL_Texture* tex) {
    if (!cmds_.empty() && cmds_.back().kind == Cmd::Geometry && cmds_.back().tex == tex) return;
    Cmd c;
    std::memset(&c, 0, sizeof c);  // zeroed padding: frames are compared byte for byte
    c.kind = Cmd::Geometry;
    c.tex = tex;
    c.firstVertex = static_cast<uint32_t>(verts_.size());
    cmds_.push_back(c);
}

void SdlRenderer::Triangle(SDL_FPoint a, SDL_FPoint b, SDL_FPoint c, SDL_Color ca, SDL_Color cb, SDL_Color cc) {
    verts_.push_back({a, ca, {0, 0}});
    verts_.push_back({b, cb, {0, 0}});
    verts_.push_back({c, cc, {0, 0}});
    cmds_.back().vertexCount += 3;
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
        }
        cmds_.push_back(cmd);
        return;
    }
    BeginGeometry(tex);
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i : order) verts_.push_back({c[i], col, uv[i]});
    cmds_.back().vertexCount += 6;
}

void SdlRenderer::Segment(SDL_FPoint a, SDL_FPoint b, float half, SDL_Color col) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    if (len < 1e-4f) return;
    const float nx = -dy / len, ny = dx / len;
    const float in = std::max(half - 0.5f, 0.f), out = half + 0.5f;  // one pixel of feather
    SDL_Color clear = col;
    clear.a = 0;
    auto off = [&](SDL_FPoint p, float d) { return SDL_FPoint{p.x + nx * d, p.y + ny * d}; };
    const SDL_FPoint ai = off(a, in), bi = off(b, in), aj = off(a, -in), bj = off(b, -in);
    Triangle(ai, bi, bj, col, col, col);
    Triangle(ai, bj, aj, col, col, col);
    const SDL_FPoint ao = off(a, out), bo = off(b, out), ap = off(a, -out), bp = off(b, -out);
    Triangle(ai, ao, bo, col, clear, clear);
    Triangle(ai, bo, bi, col, clear, col);
    Triangle(aj, bj, bp, col, col, clear);
    Triangle(aj, bp, ap, col, clear, clear);
}

void SdlRenderer::Disc(SDL_FPoint c, float r, SDL_Color col, float from, float sweep) {
    if (std::fabs(sweep) < 1e-4f || r <= 0) return;
    const int n = std::max(2, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 10.f))));
    const float in = std::max(r - 0.5f, 0.f), out = r + 0.5f;
    SDL_Color clear = col;
    clear.a = 0;
    for (int i = 0; i < n; ++i) {
        const float a0 = from + sweep * static_cast<float>(i) / static_cast<float>(n);
        const float a1 = from + sweep * static_cast<float>(i + 1) / static_cast<float>(n);
        const SDL_FPoint d0{std::cos(a0), std::sin(a0)}, d1{std::cos(a1), std::sin(a1)};
        const SDL_FPoint i0{c.x + d0.x * in, c.y + d0.y * in}, i1{c.x + d1.x * in, c.y + d1.y * in};
        const SDL_FPoint o0{c.x + d0.x * out, c.y + d0.y * out}, o1{c.x + d1.x * out, c.y + d1.y * out};
        Triangle(c, i0, i1, col, col, col);
        Triangle(i0, o0, o1, col, clear, clear);
        Triangle(i0, o1, i1, col, clear, col);
    }
}

void SdlRenderer::Polyline(const std::vector<SDL_FPoint>& raw, float width, SDL_Color col, bool dashed) {
    if (col.a == 0 || width <= 0) return;
    // Drop repeated points, so every segment has a direction.
    std::vector<SDL_FPoint> pts;
    pts.reserve(raw.size());
    for (const auto& p : raw)
        if (pts.empty() || std::hypot(p.x - pts.back().x, p.y - pts.back().y) > 0.05f) pts.push_back(p);
    const float half = width * 0.5f;
    BeginGeometry(nullptr);
    if (pts.size() == 1) {
        Disc(pts[0], half, col, 0, 2 * kPi);
        return;
    }
    auto angleOf = [](SDL_FPoint a, SDL_FPoint b) { return std::atan2(b.y - a.y, b.x - a.x); };
    // A run of points drawn as one piece: segments, round joins on the outside of each turn,
    // and half discs as caps (so nothing is covered twice, which would show on a faint line).
    auto piece = [&](const std::vector<SDL_FPoint>& p) {
        if (p.size() < 2) return;
        for (size_t i = 0; i + 1 < p.size(); ++i) Segment(p[i], p[i + 1], half, col);
        for (size_t i = 1; i + 1 < p.size(); ++i) {
            const float a1 = angleOf(p[i - 1], p[i]), a2 = angleOf(p[i], p[i + 1]);
            float turn = a2 - a1;
            while (turn > kPi) turn -= 2 * kPi;
            while (turn < -kPi) turn += 2 * kPi;
            if (std::fabs(turn) < 1e-3f) continue;
            // The gap opens on the side away from the turn.
            const float side = turn > 0 ? -kPi / 2 : kPi / 2;
            Disc(p[i], half, col, a1 + side, turn);
        }
        const float start = angleOf(p[0], p[1]), end = angleOf(p[p.size() - 2], p.back());
        Disc(p[0], half, col, start + kPi / 2, kPi);
        Disc(p.back(), half, col, end - kPi / 2, kPi);
    };
    if (!dashed) {
        piece(pts);
        return;
    }
    const float dash = width * 3, gap = width * 2;
    std::vector<SDL_FPoint> cur;
    bool on = true;
    float left = dash;
    cur.push_back(pts[0]);
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        SDL_FPoint a = pts[i];
        const SDL_FPoint b = pts[i + 1];
        float segLen = std::hypot(b.x - a.x, b.y - a.y);
        while (segLen > 0) {
            const float step = std::min(segLen, left);
            const SDL_FPoint m = Lerp(a, b, step / segLen);
            if (on) cur.push_back(m);
            segLen -= step;
            left -= step;
            a = m;
            if (left <= 1e-4f) {
                if (on) {
                    piece(cur);
                    cur.clear();
                } else {
                    cur.push_back(m);
                }
                on = !on;
                left = on ? dash : gap;
            }
        }
    }
    if (on) piece(cur);
}

// The frame -------------------------------------------------------------------------------

void SdlRenderer::BuildFrame(const Viewport& vp) {
    ++frame_;
    vp_ = vp;
    cmds_.clear();
    verts_.clear();
    Camera* cam = Camera::Main(engine_);
    Cmd clear;
    std::memset(&clear, 0, sizeof clear);
    clear.kind = Cmd::Clear;
    clear.color = ToSdl(cam ? cam->backgroundColor : Color{0, 0, 0, 1});
    clear.color.a = 255;
    cmds_.push_back(clear);
    Cmd clip;
    std::memset(&clip, 0, sizeof clip);
    clip.kind = Cmd::Clip;
    clip.dst = {vp.offsetX, vp.offsetY, vp.designWidth * vp.scale, vp.designHeight * vp.scale};
    cmds_.push_back(clip);
    if (cam) BuildWorld();
    BuildCanvases();
}

void SdlRenderer::BuildWorld() {
    Camera* cam = Camera::Main(engine_);
    auto* reg = engine_.FindService<RenderRegistry>();
    if (!reg) return;
    const float ppu = static_cast<float>(engine_.screenHeight) / (2 * cam->orthographicSize) * vp_.scale;
    auto toOut = [&](Vec3 world) { return vp_.ToOutput(cam->WorldToScreenPoint(world).XY()); };

    struct Item {
        int order;
        Renderer* r;
        ParticleSystem* p;
    };
    std::vector<Item> items;
    for (Renderer* r : reg->RenderersInOrder()) items.push_back({r->sortingOrder, r, nullptr});
    for (ParticleSystem* p : reg->ParticleSystems()) items.push_back({p->sortingOrder, nullptr, p});
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.order < b.order; });

    for (const Item& it : items) {
        if (auto* sr = dynamic_cast<SpriteRenderer*>(it.r)) {
            if (!sr->sprite) continue;
            const Matrix m = sr->gameObject().transform().LocalToWorld();
            const float hx = sr->size.x * 0.5f, hy = sr->size.y * 0.5f;
            const SDL_FPoint c[4] = {toOut(m.MultiplyPoint({-hx, -hy})), toOut(m.MultiplyPoint({-hx, hy})),
                                     toOut(m.MultiplyPoint({hx, hy})), toOut(m.MultiplyPoint({hx, -hy}))};
            const SDL_FPoint uv[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
            Quad(TextureFor(sr->sprite), c, uv, ToSdl(sr->color));
        } else if (auto* lr = dynamic_cast<LineRenderer*>(it.r)) {
            if (lr->PositionCount() == 0) continue;
            std::vector<SDL_FPoint> pts;
            pts.reserve(lr->Positions().size());
            for (const Vec3& p : lr->WorldPositions()) pts.push_back(toOut(p));
            Polyline(pts, lr->width * ppu, ToSdl(lr->color), lr->dashed);
        } else if (it.p) {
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

void SdlRenderer::BuildCanvases() {
    std::vector<Canvas*> canvases;
    std::function<void(GameObject&)> find = [&](GameObject& go) {
        if (!go.ActiveInHierarchy()) return;
        if (auto* c = go.GetComponent<Canvas>(); c && c->Enabled()) {
            canvases.push_back(c);
            return;  // a nested canvas draws with its parent's tree
        }
        for (int i = 0; i < go.ChildCount(); ++i) find(*go.Child(i));
    };
    for (auto& r : engine_.ActiveScene().Roots()) find(*r);
    for (auto& r : engine_.PersistentScene().Roots()) find(*r);
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (Canvas* c : canvases) {
        canvasScale_ = c->ScaleFactor();
        BuildWidgetTree(c->gameObject(), 0, 1);
    }
}

void SdlRenderer::BuildWidgetTree(GameObject& go, float sink, float darken) {
    if (!go.ActiveInHierarchy()) return;
    if (auto* es = engine_.FindService<EventSystem>()) {
        if (auto* sel = go.GetComponent<Selectable>(); sel && sel->IsActiveAndEnabled() && es->IsPressing(*sel)) {
            sink += kPressedSink * canvasScale_;
            darken *= kPressedDarken;
        }
    }
    auto* rt = go.GetComponent<RectTransform>();
    float alpha = -1;  // computed on the first graphic
    for (const auto& comp : go.Components()) {
        auto* g = dynamic_cast<Graphic*>(comp.get());
        if (!g || !g->Enabled() || !rt) continue;
        if (alpha < 0) alpha = EffectiveAlpha(go);
        if (alpha <= 0) break;
        const Color tint = Tint(g->color, alpha, darken);
        if (tint.a <= 0) continue;
        Vec2 sc[4];
        rt->GetScreenCorners(sc);
        SDL_FPoint c[4];
        for (int i = 0; i < 4; ++i) c[i] = vp_.ToOutput({sc[i].x, sc[i].y - sink});
        const SDL_FPoint fullUv[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
        if (auto* img = dynamic_cast<Image*>(g); img && img->fillsWindow) {
            // Past the design area's clip, over the letterbox bars, then back inside it.
            Cmd clip;
            std::memset(&clip, 0, sizeof clip);
            clip.kind = Cmd::Clip;
            const float w = 2 * vp_.offsetX + vp_.designWidth * vp_.scale + 2;
            const float h = 2 * vp_.offsetY + vp_.designHeight * vp_.scale + 2;
            clip.dst = {0, 0, w, h};
            cmds_.push_back(clip);
            const SDL_FPoint all[4] = {{0, h}, {0, 0}, {w, 0}, {w, h}};
            Quad(TextureFor(img->sprite), all, fullUv, ToSdl(tint));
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
                const SDL_FPoint q[4] = {c[0], c[1], Lerp(c[1], c[2], f), Lerp(c[0], c[3], f)};
                const SDL_FPoint uv[4] = {{0, 1}, {0, 0}, {f, 0}, {f, 1}};
                Quad(tex, q, uv, ToSdl(tint));
            } else if (img->fillMethod == Image::FillMethod::Vertical) {
                const SDL_FPoint q[4] = {c[0], Lerp(c[0], c[1], f), Lerp(c[3], c[2], f), c[3]};
                const SDL_FPoint uv[4] = {{0, 1}, {0, 1 - f}, {1, 1 - f}, {1, 1}};
                Quad(tex, q, uv, ToSdl(tint));
            } else {
                // Radial360: clockwise from the top, as a fan from the centre to the rect's edge.
                auto at = [&](float u, float t) {
                    return SDL_FPoint{c[0].x + (c[3].x - c[0].x) * u + (c[1].x - c[0].x) * t,
                                      c[0].y + (c[3].y - c[0].y) * u + (c[1].y - c[0].y) * t};
                };
                auto edge = [](float theta, float& u, float& t) {
                    const float sx = std::sin(theta), sy = std::cos(theta);
                    const float k = 0.5f / std::max(std::fabs(sx), std::fabs(sy));
                    u = 0.5f + sx * k;
                    t = 0.5f + sy * k;
                };
                BeginGeometry(tex);
                const SDL_Color col = ToSdl(tint);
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
            if (!raw->texture) continue;
            Quad(TextureFor(raw->texture), c, fullUv, ToSdl(tint));
        } else if (auto* text = dynamic_cast<Text*>(g)) {
            if (text->text.empty() || text->fontSize <= 0) continue;
            const float unit = canvasScale_ * vp_.scale;  // output pixels per canvas unit at rest
            const int px = std::max(1, static_cast<int>(std::lround(static_cast<float>(text->fontSize) * unit)));
            const TextEntry* te = TextFor(text->text, px);
            if (!te) continue;
            // Lay the rendered text out in the rect's own space, then place it like the rect.
            const Rect r = rt->LocalRect();
            const float w = static_cast<float>(te->w) / unit, h = static_cast<float>(te->h) / unit;
            float x = r.x + (r.width - w) * 0.5f;
            if (text->align == Text::Align::Left) x = r.x;
            if (text->align == Text::Align::Right) x = r.x + r.width - w;
            const float y = r.y + (r.height - h) * 0.5f;
            const Matrix m = rt->LocalToScreen();
            auto place = [&](float lx, float ly) {
                const Vec3 s = m.MultiplyPoint({lx, ly, 0});
                return vp_.ToOutput({s.x, s.y - sink});
            };
            const SDL_FPoint q[4] = {place(x, y), place(x, y + h), place(x + w, y + h), place(x + w, y)};
            Quad(te->tex, q, fullUv, ToSdl(tint));
        } else if (!dynamic_cast<Text*>(g)) {
            Quad(nullptr, c, fullUv, ToSdl(tint));
        }
    }
    for (int i = 0; i < go.ChildCount(); ++i) BuildWidgetTree(*go.Child(i), sink, darken);
}

bool SdlRenderer::FrameChanged() const {
    if (!drawnValid_) return true;
    if (cmds_.size() != drawnCmds_.size() || verts_.size() != drawnVerts_.size()) return true;
    return (!cmds_.empty() && std::memcmp(cmds_.data(), drawnCmds_.data(), cmds_.size() * sizeof(Cmd)) != 0) ||
           (!verts_.empty() && std::memcmp(verts_.data(), drawnVerts_.data(), verts_.size() * sizeof(SDL_Vertex)) != 0);
}

void SdlRenderer::Draw() {
    SDL_RenderSetClipRect(renderer_, nullptr);
    for (const Cmd& c : cmds_) {
        switch (c.kind) {
            case Cmd::Clear:
                SDL_SetRenderDrawColor(renderer_, c.color.r, c.color.g, c.color.b, 255);
                SDL_RenderClear(renderer_);
                break;
            case Cmd::Clip: {
                const SDL_Rect r{static_cast<int>(c.dst.x), static_cast<int>(c.dst.y),
                                 static_cast<int>(std::lround(c.dst.w)), static_cast<int>(std::lround(c.dst.h))};
                SDL_RenderSetClipRect(renderer_, &r);
                break;
            }
            case Cmd::Copy:
                if (c.tex) {
                    SDL_SetTextureColorMod(c.tex, c.color.r, c.color.g, c.color.b);
                    SDL_SetTextureAlphaMod(c.tex, c.color.a);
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
        }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    drawnCmds_ = cmds_;
    drawnVerts_ = verts_;
    drawnValid_ = true;
}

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
    BuildFrame(one);
    Draw();
    out.width = w;
    out.height = h;
    out.rgba.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
    const bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ABGR8888, out.rgba.data(), w * 4) == 0;
    if (!ok) engine_.log().Error(std::string("screenshot: pixels could not be read: ") + SDL_GetError());
    ++out.version;
    SDL_SetRenderTarget(renderer_, prev);
    SDL_DestroyTexture(target);
    drawnValid_ = false;  // the window still shows the previous frame
    vp_ = keep;
    return ok;
}

}  // namespace platform
