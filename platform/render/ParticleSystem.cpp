/*
 * Emits bursts of particles and moves them on until their lifetimes run out. LoadSettings checks
 * the ranges from which Play draws each particle's start values; Update then ages, moves and fades
 * the particles and drops the expired ones. Play, Update and Stop share one particle list, so
 * bursts can overlap and a finished system is simply one whose list is empty. Being enabled only
 * governs the entry in the RenderRegistry.
 */
#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Settings.h"
#include "platform/render/RenderRegistry.h"
#include "platform/render/RenderSettings.h"

namespace platform {

namespace {

// A [min, max] range given as one number or a pair; min above max is swapped. Negative or
// non-finite values are logged and the default kept.
Vec2 ReadRange(const SettingsReader& s, const char* key, Vec2 def, Log& log, const std::string& owner) {
    // The caller passes the field's present value as def, so an absent key changes nothing and
    // logs nothing.
    if (!s.Has(key)) return def;
    const auto& v = s.Raw()[key];
    Vec2 r;
    bool ok = false;
    if (v.is_number()) {
        // A single number fills both ends: 3 becomes [3, 3].
        r = {v.get<float>(), v.get<float>()};
        ok = true;
    } else if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number()) {
        r = {v[0].get<float>(), v[1].get<float>()};
        ok = true;
    }
    ok = ok && r.x >= 0 && r.y >= 0 && std::isfinite(r.x) && std::isfinite(r.y);
    if (!ok) {
        log.Error("ParticleSystem on '" + owner + "': '" + key + "' is not a range of sizes; using its default");
        return def;
    }
    // Play hands x and y to Range as lower and upper bound, so [5, 2] is stored as [2, 5].
    if (r.x > r.y) std::swap(r.x, r.y);
    return r;
}

}  // namespace

void ParticleSystem::Play() {
    ++playCount;
    // count is a public field and may have been set without LoadSettings, so it is clamped again.
    // The limit holds for one burst, not for the total alive.
    const int n = std::clamp(count, 0, kMaxCount);
    Random& rnd = engine().random();
    const Vec3 origin = transform().Position();
    const float deg = kDegToRad;
    particles_.reserve(particles_.size() + static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // The number and order of the random draws below decide the burst; changing either changes
        // what a replay with the same random sequence shows.
        Particle p;
        // With angle 90 and spread 60 the draw adds -30 to 30 degrees, giving directions from 60
        // to 120.
        const float a = (angle + rnd.Range(-0.5f, 0.5f) * spread) * deg;
        const float v = rnd.Range(speed.x, speed.y);
        // The square root spreads the starts evenly over the disc's area instead of crowding the
        // centre: a draw of 0.25 lands at half the radius, and that inner disc holds a quarter of
        // the area.
        const float at = rnd.Range(0.f, 2 * std::numbers::pi_v<float>), ar = radius * std::sqrt(rnd.Value());
        p.pos = origin + Vec3{ar * std::cos(at), ar * std::sin(at), 0};
        p.vel = {v * std::cos(a), v * std::sin(a), 0};
        // A lifetime of 0 passes ReadRange, and Update divides by life, so it is kept above zero.
        p.life = std::max(rnd.Range(lifetime.x, lifetime.y), 1e-3f);
        p.size = rnd.Range(size.x, size.y);
        p.startColor = colors.empty() ? Color{} : colors[static_cast<size_t>(rnd.Range(0, int(colors.size())))];
        p.color = p.startColor;
        particles_.push_back(p);
    }
}

void ParticleSystem::Awake() {
    if (playOnAwake) Play();
}

void ParticleSystem::OnEnable() { engine().Service<RenderRegistry>().Add(this); }

void ParticleSystem::OnDisable() {
    if (auto* reg = engine().FindService<RenderRegistry>()) reg->Remove(this);
}

void ParticleSystem::Update() {
    if (particles_.empty()) return;
    const float dt = engine().time().deltaTime;
    for (Particle& p : particles_) {
        p.age += dt;
        // Velocity changes before position, so the new speed already counts in this step: from
        // rest with gravity 6 and a step of 0.1, vel.y becomes -0.6 and the particle drops 0.06.
        p.vel.y -= gravity * dt;
        p.pos = p.pos + p.vel * dt;
        p.color = p.startColor;
        // Fades from the starting alpha, not the current one, or the loss would compound each
        // frame. At a quarter of its life a particle keeps 75% of it.
        if (fadeOut) p.color.a = p.startColor.a * std::clamp(1.f - p.age / p.life, 0.f, 1.f);
    }
    // Erasing waits until the loop is over, since it shifts the elements being walked.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
}

void ParticleSystem::LoadSettings(const SettingsReader& s) {
    Log& log = engine().log();
    const std::string& owner = gameObject().Name();
    const int n = s.Int("count", count);
    if (n < 0 || n > kMaxCount) {
        log.Error("ParticleSystem on '" + owner + "': count " + std::to_string(n) + " is outside 0.." +
                  std::to_string(kMaxCount) + "; using " + std::to_string(std::clamp(n, 0, kMaxCount)));
    }
    // An out-of-range count goes to the nearest limit, not back to the former value: 6000 gives
    // 5000 and -3 gives 0.
    count = std::clamp(n, 0, kMaxCount);
    lifetime = ReadRange(s, "lifetime", lifetime, log, owner);
    speed = ReadRange(s, "speed", speed, log, owner);
    size = ReadRange(s, "size", size, log, owner);
    if (s.Has("colors")) {
        const auto& v = s.Raw()["colors"];
        std::vector<Color> list;
        if (v.is_array()) {
            for (size_t i = 0; i < v.size(); ++i) {
                // The reader looks values up by key, so each entry is wrapped in a one-key object
                // to reuse its colour parsing.
                const nlohmann::json one = {{"c", v[i]}};
                SettingsReader r(one, nullptr, &log);
                list.push_back(r.Colour("c", Color{}));  // a bad entry is logged and white
            }
        } else {
            log.Error("ParticleSystem on '" + owner + "': 'colors' is not a list of colours; using white");
        }
        // Reached for a malformed value too, which therefore clears any former colours.
        colors = std::move(list);
    }
    gravity = s.Float("gravity", gravity);
    angle = s.Float("angle", angle);
    spread = std::clamp(s.Float("spread", spread), 0.f, 360.f);
    radius = std::max(s.Float("radius", radius), 0.f);
    fadeOut = s.Bool("fadeOut", fadeOut);
    playOnAwake = s.Bool("playOnAwake", playOnAwake);
    sortingOrder = s.Int("sortingOrder", sortingOrder);
}

void ParticleSystem::SaveSettings(SettingsWriter& w) const {
    using render_settings::Tidy;
    w.Set("count", count);
    w.Set("lifetime", {Tidy(lifetime.x), Tidy(lifetime.y)});
    w.Set("speed", {Tidy(speed.x), Tidy(speed.y)});
    w.Set("size", {Tidy(size.x), Tidy(size.y)});
    auto list = nlohmann::json::array();
    for (const Color& c : colors) list.push_back(render_settings::Colour(c));
    w.Set("colors", std::move(list));
    w.Set("gravity", Tidy(gravity));
    w.Set("angle", Tidy(angle));
    w.Set("spread", Tidy(spread));
    w.Set("radius", Tidy(radius));
    w.Set("fadeOut", fadeOut);
    w.Set("playOnAwake", playOnAwake);
    w.Set("sortingOrder", sortingOrder);
}

}  // namespace platform
