#pragma once
// The moment after a win, played beside the panel's win sequence and never in the way of a
// tap. The solved view is already on (the level's own OnWin); for `drawTime` seconds a copy of
// the puzzle picture lies over it while the missing part draws itself in along its line in
// ink, with small palette sparkles at the pen's tip; then the copy goes and the solved
// picture shows whole. `holdTime` later the moment is over: the rate prompt may open then
// (GameManager waits for Length()), and after the last level the "all levels done" card pops
// up over the picture until the next level is created.
//
//   seconds after the win | what shows
//   ----------------------+-----------------------------------------------------------
//   0 .. drawTime         | puzzle + the part growing along its line, sparkles at its tip
//   drawTime              | the solved picture whole, a last sparkle along the part
//   Length()              | over; the ending card after the last level
//
// A new level (Stop) ends the moment wherever it is. Game time, stepped by Update.
#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {
class LineRenderer;
class ParticleSystem;
}  // namespace platform
class LevelController;

class WinMoment : public platform::Component {
public:
    platform::Handle<platform::LineRenderer> drawLine;   // ink line the part is drawn in with
    platform::Handle<platform::ParticleSystem> sparkle;  // bursts at the pen's tip
    platform::Handle<platform::GameObject> endingCard;   // shown after the last level's moment
    platform::Handle<platform::ParticleSystem> finale;   // bursts again when the ending card pops up
    float drawTime = 0.5f;                               // seconds the part takes to draw itself in
    float holdTime = 0.7f;                               // seconds the solved picture stays uncovered after that
    float lineWidth = 0.07f;                             // world units at level scale 1 (the pictures' outline width)
    int sparkleBursts = 6;                               // along the part while it draws

    // Starts the moment for the level just won; `isLastLevel` adds the ending card.
    void Play(LevelController& level, bool isLastLevel);
    // Ends the moment at once: the copy, the line and the card go.
    void Stop();
    // Seconds from Play to the end of the moment.
    float Length() const { return drawTime + holdTime; }
    bool IsRunning() const { return running_; }
    // The part is still drawing itself in (the solved picture is not yet whole).
    bool IsDrawing() const { return running_ && age_ < drawTime; }

    void Update() override;
    void LoadSettings(const platform::SettingsReader& s) override;

    // A Catmull-Rom curve through `points` with `steps` points per segment; it passes through
    // every given point (index k * steps). Fewer than three points come back as they are.
    static std::vector<platform::Vec3> SmoothPath(const std::vector<platform::Vec3>& points, int steps);

private:
    void DrawUpTo(float fraction);
    void EndDrawing();
    void ShowEnding();

    std::vector<platform::Vec3> path_;  // world space, smoothed
    std::vector<float> along_;          // distance from the start at each point
    platform::Handle<platform::GameObject> cover_;
    float age_ = 0;
    int64_t playFrame_ = -1;  // the moment starts counting in the frame after Play
    int burstsDone_ = 0;
    bool running_ = false;
    bool drawing_ = false;
    bool isLast_ = false;
};
