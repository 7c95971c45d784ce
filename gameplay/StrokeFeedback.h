#pragma once
// What a refused stroke leaves behind for a moment, so that failure is visible with the sound
// off and "right place, wrong length" reads differently from "wrong place". The drawing input
// erases its own line at the lift as before; this component keeps a copy of the points in a
// line of its own and fades it out:
//
//   verdict  | colour         | motion
//   ---------+----------------+-------------------------------------------------------
//   Refused  | `errorColor`   | fades over `fadeTime` with a small sideways shake
//   Almost   | `almostColor`  | fades over `fadeTime`, no shake; `almostWords` ("SO CLOSE!")
//            |                | stand in the top bar in place of `coveredLabel` for `wordsTime`
//
// A new stroke or a new level clears it at once. Game time: a time scale of 0 holds it.
#include <cstdint>
#include <vector>

#include "gameplay/StrokeJudgement.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {
class LineRenderer;
class Text;
}  // namespace platform

class StrokeFeedback : public platform::Component {
public:
    platform::Handle<platform::LineRenderer> line;  // the line the refused stroke is shown in
    platform::Color errorColor;                     // the scene gives both from its palette
    platform::Color almostColor;
    platform::Handle<platform::Text> almostWords;         // may be empty: an almost stroke then only lingers
    platform::Handle<platform::GameObject> coveredLabel;  // hidden while the words show (the level label)
    float fadeTime = 0.3f;                                // seconds of game time
    float wordsTime = 1.0f;                               // seconds of game time the words of an almost stroke show
    float shakeSize = 0.09f;                              // world units, the shake's first swing
    float shakeTimes = 3;                                 // full swings over the fade

    // Shows the points of a stroke that did not win (world space) in the cue of its verdict; a
    // win shows nothing.
    void Show(const std::vector<platform::Vec3>& points, StrokeVerdict verdict);
    // Removes what is shown at once.
    void Clear();
    bool IsShowing() const { return showing_; }
    StrokeVerdict Kind() const { return kind_; }

    void Update() override;
    void LoadSettings(const platform::SettingsReader& s) override;

    // The words of an almost stroke are up.
    bool IsSaying() const { return saying_; }

private:
    void Apply(float t);
    void Say(bool on);
    void ClearLine();

    std::vector<platform::Vec3> points_;
    StrokeVerdict kind_ = StrokeVerdict::Refused;
    float age_ = 0;
    int64_t shownFrame_ = -1;  // the fade starts counting in the frame after Show
    bool showing_ = false;
    bool saying_ = false;
    float wordsAge_ = 0;
    float wordsAlpha_ = 1;  // the words' own alpha, faded from
};
