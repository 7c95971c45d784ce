// The game's sounds, synthesised: short soft effects and a calm music loop mixed under them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "tools/art/Art.h"

namespace art {

namespace {

constexpr int kRate = 44100;

// Peaks as fractions of full scale. The music sits 10 dB under the effects; the drawing
// scratch plays for as long as the finger moves, so it is kept faint.
constexpr double kEffectPeak = 0.5;
constexpr double kDrawPeak = 0.2;
const double kMusicPeak = kEffectPeak * std::pow(10.0, -10.0 / 20.0);

using Buffer = std::vector<double>;

// Our own generator, so the noise (and so the files) is the same on every machine.
class Noise {
public:
    double Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<double>(state_ >> 11) / static_cast<double>(1ull << 53) * 2.0 - 1.0;
    }

private:
    uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

int Samples(double seconds) { return static_cast<int>(std::lround(seconds * kRate)); }

// Fades the last `seconds` to silence so a one-shot never ends on a click.
void FadeOut(Buffer& b, double seconds) {
    const int n = std::min(static_cast<int>(b.size()), Samples(seconds));
    for (int i = 0; i < n; ++i) {
        const double g = static_cast<double>(i) / n;
        b[b.size() - 1 - static_cast<size_t>(i)] *= g * g;
    }
}

platform::AudioClip ToClip(const Buffer& b, double peak) {
    double max = 0;
    for (double v : b) max = std::max(max, std::abs(v));
    const double gain = max > 0 ? peak / max : 0;
    platform::AudioClip clip;
    clip.sampleRate = kRate;
    clip.channels = 1;
    clip.samples.reserve(b.size());
    for (double v : b)
        clip.samples.push_back(static_cast<int16_t>(std::lround(std::clamp(v * gain, -1.0, 1.0) * 32767.0)));
    clip.length = static_cast<float>(static_cast<double>(b.size()) / kRate);
    return clip;
}

// A two-pole band-pass (RBJ), run round the buffer twice so the end flows into the start.
Buffer BandPassLoop(const Buffer& in, double centre, double q) {
    const double w = 2 * kPi * centre / kRate, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2 * std::cos(w) / a0, a2 = (1 - alpha) / a0;
    Buffer out(in.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < in.size(); ++i) {
            const double y = b0 * in[i] + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = in[i];
            y2 = y1;
            y1 = y;
            out[i] = y;
        }
    }
    return out;
}

Buffer Click() {
    Buffer b(static_cast<size_t>(Samples(0.045)));
    Noise noise;
    double lp = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        lp += 0.35 * (noise.Next() - lp);
        b[i] = 0.8 * std::sin(2 * kPi * 1500 * t) * std::exp(-t / 0.006) +
               0.5 * std::sin(2 * kPi * 620 * t) * std::exp(-t / 0.010) + 0.6 * lp * std::exp(-t / 0.0015);
        b[i] *= std::min(1.0, t / 0.0006);
    }
    FadeOut(b, 0.008);
    return b;
}

Buffer Fail() {
    Buffer b(static_cast<size_t>(Samples(0.32)));
    double phase = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double f = 150 + 110 * std::exp(-t / 0.045);  // the pitch drops: a soft "bonk"
        phase += 2 * kPi * f / kRate;
        const double env = std::min(1.0, t / 0.004) * std::exp(-t / 0.085);
        b[i] = env * (std::sin(phase) + 0.3 * std::sin(2 * phase) * std::exp(-t / 0.03));
    }
    FadeOut(b, 0.03);
    return b;
}

// A soft bell: a few partials with their own decays.
void Bell(Buffer& b, double start, double freq, double amp) {
    struct Partial {
        double ratio, gain, decay;
    };
    const Partial partials[] = {{1.0, 1.0, 0.32}, {1.003, 0.5, 0.30}, {2.0, 0.35, 0.16}, {3.01, 0.12, 0.08}};
    const size_t from = static_cast<size_t>(Samples(start));
    for (size_t i = from; i < b.size(); ++i) {
        const double t = static_cast<double>(i - from) / kRate;
        double v = 0;
        for (const Partial& p : partials) v += p.gain * std::sin(2 * kPi * freq * p.ratio * t) * std::exp(-t / p.decay);
        b[i] += amp * std::min(1.0, t / 0.003) * v;
    }
}

Buffer Win() {
    Buffer b(static_cast<size_t>(Samples(0.85)));
    Bell(b, 0.0, 880.0, 0.8);    // A5
    Bell(b, 0.14, 1318.5, 1.0);  // then E6, a fifth up
    FadeOut(b, 0.08);
    return b;
}

Buffer Draw() {
    Buffer raw(static_cast<size_t>(Samples(0.5)));
    Noise noise;
    for (double& v : raw) v = noise.Next();
    Buffer b = BandPassLoop(raw, 3800, 0.8);
    // Six strokes of the pencil in the half second; a whole number of them, so the loop meets.
    for (size_t i = 0; i < b.size(); ++i) {
        const double phase = static_cast<double>(i) / static_cast<double>(b.size());
        const double stroke = 0.5 - 0.5 * std::cos(2 * kPi * 6 * phase);
        b[i] *= 0.45 + 0.55 * stroke;
    }
    return b;
}

// ---- the music: C, Am, F, G, two bars each, at 90 beats a minute, rendered round the loop ----

constexpr int kBeat = kRate * 2 / 3;  // 29400 samples at 90 bpm
constexpr int kBeats = 32;

double Midi(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Adds a voice that starts at `start` (samples); whatever runs past the end continues at the
// start, so the loop has no seam.
template <typename Voice>
void AddRound(Buffer& b, int start, int length, Voice voice) {
    const size_t n = b.size();
    for (int i = 0; i < length; ++i)
        b[(static_cast<size_t>(start) + static_cast<size_t>(i)) % n] += voice(static_cast<double>(i) / kRate);
}

void Pad(Buffer& b, int start, int beats, int note, double amp) {
    const double f = Midi(note), hold = static_cast<double>(beats * kBeat) / kRate;
    constexpr double kAttack = 1.2, kRelease = 1.6;
    AddRound(b, start, Samples(hold + kRelease), [=](double t) {
        double env = std::min(1.0, t / kAttack);
        if (t > hold) env *= std::exp(-(t - hold) / (kRelease / 4));
        env *= 0.5 - 0.5 * std::cos(kPi * std::min(1.0, (hold + kRelease - t) / 0.05));  // no tail click
        const double v =
            std::sin(2 * kPi * f * t) + std::sin(2 * kPi * (f + 0.6) * t) + 0.2 * std::sin(4 * kPi * f * t);
        return amp * env * v;
    });
}

void Pluck(Buffer& b, int start, int note, double amp) {
    const double f = Midi(note);
    AddRound(b, start, Samples(1.4), [=](double t) {
        const double env = std::min(1.0, t / 0.004) * std::exp(-t / 0.35) * std::min(1.0, (1.4 - t) / 0.05);
        return amp * env * (std::sin(2 * kPi * f * t) + 0.15 * std::sin(2 * kPi * 3 * f * t) * std::exp(-t / 0.08));
    });
}

void Bass(Buffer& b, int start, int note, double amp) {
    const double f = Midi(note);
    AddRound(b, start, Samples(1.3), [=](double t) {
        const double env = std::min(1.0, t / 0.02) * std::exp(-t / 0.6) * std::min(1.0, (1.3 - t) / 0.1);
        return amp * env * (std::sin(2 * kPi * f * t) + 0.25 * std::sin(4 * kPi * f * t));
    });
}

Buffer Music() {
    Buffer b(static_cast<size_t>(kBeat) * kBeats, 0.0);
    struct Chord {
        int root;       // bass note
        int tones[3];   // pad notes
        int arp[2][4];  // plucked notes for the chord's two bars
    };
    const Chord chords[4] = {
        {36, {60, 64, 67}, {{72, 79, 76, 79}, {72, 76, 79, 84}}},  // C
        {33, {57, 60, 64}, {{69, 76, 72, 76}, {69, 72, 76, 81}}},  // Am
        {29, {53, 57, 60}, {{65, 72, 69, 72}, {65, 69, 72, 77}}},  // F
        {31, {55, 59, 62}, {{67, 74, 71, 74}, {67, 71, 74, 79}}},  // G
    };
    // Eighth-note slots of a bar that carry a plucked note: sparse, so the loop stays calm.
    const int slots[4] = {0, 3, 4, 6};
    for (int c = 0; c < 4; ++c) {
        const Chord& ch = chords[c];
        const int chordStart = c * 8 * kBeat;
        for (int tone : ch.tones) Pad(b, chordStart, 8, tone, 0.22);
        for (int bar = 0; bar < 2; ++bar) {
            const int barStart = chordStart + bar * 4 * kBeat;
            Bass(b, barStart, ch.root, 0.9);
            Bass(b, barStart + 2 * kBeat, ch.root + 12, 0.5);
            for (int k = 0; k < 4; ++k) Pluck(b, barStart + slots[k] * kBeat / 2, ch.arp[bar][k], k == 0 ? 0.5 : 0.35);
        }
    }
    return b;
}

}  // namespace

std::vector<Sound> MakeSounds() {
    std::vector<Sound> out;
    out.push_back({"Sound/click", ToClip(Click(), kEffectPeak)});
    out.push_back({"Sound/fail", ToClip(Fail(), kEffectPeak)});
    out.push_back({"Sound/win", ToClip(Win(), kEffectPeak)});
    out.push_back({"Sound/draw", ToClip(Draw(), kDrawPeak)});
    out.push_back({"Sound/music", ToClip(Music(), kMusicPeak)});
    for (Sound& s : out) s.clip.name = s.name.substr(s.name.find('/') + 1);
    return out;
}

}  // namespace art
