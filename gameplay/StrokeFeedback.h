#pragma once
// What a refused stroke leaves behind for a moment, so that failure is visible with the sound
// off and "right place, wrong length" reads differently from "wrong place". The drawing input
// erases its own line at the lift as before; this component keeps a copy of the points in a
// line of its own and fades it out, and short words stand in the top bar in place of
// `coveredLabel` for `wordsTime` (fading over their last third):
//
//   verdict  | colour         | motion                          | words
//   ---------+----------------+---------------------------------+--------------------------------
//   Refused  | `errorColor`   | fades over `fadeTime` with a    | `refusedWords` ("TRY AGAIN")
//            |                | small sideways shake            |
//   Almost   | `almostColor`  | fades over `fadeTime`, no shake | `almostWords` ("SO CLOSE!") and
//            |                |                                 | under them `changeWords`, which
//            |                |                                 | way to change: `longerText` (too
//            |                |                                 | short), `shorterText` (too long),
//            |                |                                 | `offText` (it strayed off)
//
// Each verdict's words pop in (from `popScale` down to their size over `popTime`), and words
// that repeat the last verdict's on the same level carry its count ("SO CLOSE! ×2"), so a
// second try that gets the same words plainly got a verdict of its own.
//
// A tap is not shown at all (the caller does not ask). A new stroke or a new level clears it
// at once. Game time: a time scale of 0 holds it.
#include <cstdint>
#include <string>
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
    // Each may be empty: the stroke then only lingers, or says less.
    platform::Handle<platform::Text> almostWords;
    platform::Handle<platform::Text> changeWords;
    platform::Handle<platform::Text> refusedWords;
    platform::Handle<platform::GameObject> coveredLabel;  // hidden while words show (the level label)
    // "Bigger" reads for a loop or a wing as well as for a stem, where "longer" does not.
    std::string longerText = "A BIT BIGGER", shorterText = "A BIT SMALLER", offText = "NOT QUITE THERE";
    float fadeTime = 0.3f;    // seconds of game time
    float wordsTime = 1.0f;   // seconds of game time the words show
    float shakeSize = 0.09f;  // world units, the shake's first swing
    float shakeTimes = 3;     // full swings over the fade
    float popTime = 0.3f;     // seconds the words take to settle from `popScale`
    float popScale = 1.4f;
    std::string repeatFormat = " \u00D7";  // put between the words and their count when they repeat
    float repeatSize = 0.85f;              // the counted words' size, so they keep clear of the buttons

    // Shows the points of a stroke that did not win (world space) in the cue of its verdict,
    // with the words of its verdict and reason; a win shows nothing.
    void Show(const std::vector<platform::Vec3>& points, StrokeResult result);
    // Removes what is shown at once.
    void Clear();
    // A new level: what was shown goes, and the count of repeated words starts again.
    void NewLevel();
    bool IsShowing() const { return showing_; }
    StrokeVerdict Kind() const { return kind_; }

    void Update() override;
    void LoadSettings(const platform::SettingsReader& s) override;

    // Words are up (those of the last verdict shown).
    bool IsSaying() const { return !said_.empty(); }

private:
    void Apply(float t);
    void Say(StrokeResult result);
    void Unsay();
    void Pop();
    void ClearLine();

    std::vector<platform::Vec3> points_;
    StrokeVerdict kind_ = StrokeVerdict::Refused;
    float age_ = 0;
    int64_t shownFrame_ = -1;  // the fade starts counting in the frame after Show
    bool showing_ = false;
    struct Said {
        platform::Text* text;
        float alpha;       // its own alpha, faded from
        std::string base;  // its own text and size, before a count was put on it
        int fontSize;
    };
    std::vector<Said> said_;  // the words up now
    float wordsAge_ = 0;
    std::string lastWords_;  // the words of the last verdict on this level, and how often in a row
    int repeats_ = 0;
};
