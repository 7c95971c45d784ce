#pragma once
// A burst of particles (the win confetti). Play emits `count` particles at once from the
// object's world position; they fly out, fall with `gravity` and fade, simulated in Update on
// game time (so a time scale of 0 freezes them) with the engine's random numbers (replayable).
// The system plays while any particle lives: IsPlaying turns false in the Update in which the
// last one dies. Particles are in world space and do not follow the object once emitted.
//
//   frame   | call / step                         | IsPlaying
//   --------+-------------------------------------+------------------------------------------
//   N       | Play()                              | true (count > 0), particles at age 0
//   N + k   | Update: age += deltaTime, move      | true while some age < its life
//   last    | Update: the last particle dies      | false
//   any     | Stop()                              | false, particles gone
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

class ParticleSystem : public Component {
public:
    struct Particle {
        Vec3 pos, vel;      // world units, world units per second
        float age = 0;      // seconds of game time since emission
        float life = 1;     // seconds it lives
        float size = 0.1f;  // world units across
        Color color;        // current colour (alpha fades with age when fadeOut)
        Color startColor;   // colour at emission
    };

    // Settings ---------------------------------------------------------------------------
    int count = 40;             // particles per Play, 0..kMaxCount
    Vec2 lifetime{0.8f, 1.2f};  // seconds, [min, max]
    Vec2 speed{2.f, 5.f};       // world units per second, [min, max]
    Vec2 size{0.08f, 0.16f};    // world units, [min, max]
    std::vector<Color> colors;  // each particle picks one; empty: white
    float gravity = 6.f;        // world units per second squared, downwards
    float angle = 90.f;         // degrees, the centre of the emission cone (90: up)
    float spread = 360.f;       // degrees, the cone's full width (360: all round)
    float radius = 0.f;         // world units, particles start within this disc
    bool fadeOut = true;
    bool playOnAwake = false;
    int sortingOrder = 10;  // drawn from low to high with the renderers

    static constexpr int kMaxCount = 5000;

    int playCount = 0;  // times Play was called

    // Emits a burst (added to any particles still alive).
    void Play();
    // Removes every particle at once.
    void Stop() { particles_.clear(); }
    bool IsPlaying() const { return !particles_.empty(); }
    const std::vector<Particle>& Particles() const { return particles_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // {"count":40,"lifetime":[0.8,1.2],"speed":[2,5],"size":[0.08,0.16],
    //  "colors":["#FF6B6B",...],"gravity":6,"angle":90,"spread":360,"radius":0,
    //  "fadeOut":true,"playOnAwake":false,"sortingOrder":10}; ranges may also be one number.
    void LoadSettings(const SettingsReader& s) override;
    void SaveSettings(SettingsWriter& w) const override;

private:
    std::vector<Particle> particles_;
};

}  // namespace platform
