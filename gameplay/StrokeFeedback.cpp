#include "gameplay/StrokeFeedback.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/Engine.h"
#include "platform/core/Settings.h"
#include "platform/render/LineRenderer.h"
#include "platform/ui/Text.h"

using namespace platform;

void StrokeFeedback::LoadSettings(const SettingsReader& s) {
    s.ComponentRef("line", line);
    errorColor = s.Colour("errorColor", errorColor);
    almostColor = s.Colour("almostColor", almostColor);
    fadeTime = s.Float("fadeTime", fadeTime);
    shakeSize = s.Float("shakeSize", shakeSize);
    shakeTimes = s.Float("shakeTimes", shakeTimes);
    wordsTime = s.Float("wordsTime", wordsTime);
}

void StrokeFeedback::Show(const std::vector<Vec3>& points, StrokeVerdict verdict) {
    if (!line || points.empty() || verdict == StrokeVerdict::Win) return;
    points_ = points;
    kind_ = verdict;
    age_ = 0;
    shownFrame_ = engine().time().frameCount;
    showing_ = true;
    Apply(0);
    Say(verdict == StrokeVerdict::Almost);
}

void StrokeFeedback::Say(bool on) {
    Text* words = almostWords.Get();
    if (!words || (!on && !saying_)) return;
    if (on && !saying_) wordsAlpha_ = words->color.a;
    words->color.a = wordsAlpha_;
    saying_ = on;
    wordsAge_ = 0;
    words->gameObject().SetActive(on);
    if (GameObject* label = coveredLabel.Get()) label->SetActive(!on);
}

void StrokeFeedback::Clear() {
    Say(false);
    ClearLine();
}

void StrokeFeedback::ClearLine() {
    if (!showing_) return;
    showing_ = false;
    points_.clear();
    if (LineRenderer* ln = line.Get()) ln->SetPositionCount(0);
}

void StrokeFeedback::Update() {
    if (engine().time().frameCount == shownFrame_) return;
    if (saying_) {
        // The words outlast the line a little, long enough to read, and fade over their last third.
        wordsAge_ += engine().time().deltaTime;
        if (wordsAge_ >= wordsTime) {
            Say(false);
        } else if (Text* words = almostWords.Get()) {
            words->color.a = wordsAlpha_ * std::min(1.f, 3 * (1 - wordsAge_ / wordsTime));
        }
    }
    if (!showing_) return;
    age_ += engine().time().deltaTime;
    if (age_ >= fadeTime) {
        ClearLine();
        return;
    }
    Apply(age_ / fadeTime);
}

// `t` runs 0..1 over the fade: the alpha falls with it, and a refused stroke swings sideways
// with a swing that dies away, so the eye catches it without the picture moving.
void StrokeFeedback::Apply(float t) {
    LineRenderer* ln = line.Get();
    if (!ln) return;
    Color c = kind_ == StrokeVerdict::Almost ? almostColor : errorColor;
    c.a *= 1 - t;
    ln->color = c;
    float dx = 0;
    if (kind_ == StrokeVerdict::Refused)
        dx = shakeSize * (1 - t) * std::sin(2 * std::numbers::pi_v<float> * shakeTimes * t);
    std::vector<Vec3> moved = points_;
    for (Vec3& p : moved) p.x += dx;
    ln->SetPositions(std::move(moved));
}
