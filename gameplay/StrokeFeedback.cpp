/*
 * Keeps a failed stroke and its words on screen for a moment, each on its own clock. Show copies
 * the points, draws them at full strength and calls Say; Update then ages line and words
 * separately and drops each when its time is up. Say alters text objects the scene owns, so said_
 * holds their original text, size and alpha until Unsay puts them back. Clear ends both cues but
 * keeps the repeat count, which NewLevel also resets.
 */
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
    longerText = s.String("longerWords", longerText);
    shorterText = s.String("shorterWords", shorterText);
    offText = s.String("offWords", offText);
    popTime = s.Float("popTime", popTime);
    popScale = s.Float("popScale", popScale);
    repeatFormat = s.String("repeatFormat", repeatFormat);
    repeatSize = s.Float("repeatSize", repeatSize);
}

void StrokeFeedback::Show(const std::vector<Vec3>& points, StrokeResult result) {
    // Without a line the words stay away too, and whatever is already up is left alone.
    if (!line || points.empty() || result.Won()) return;
    points_ = points;
    kind_ = result.verdict;
    age_ = 0;
    shownFrame_ = engine().time().frameCount;
    showing_ = true;
    Apply(0);
    Say(result);
}

void StrokeFeedback::Say(StrokeResult result) {
    // The old words must be restored before they are read again; otherwise a counted headline
    // would be saved as the original and gain a second count.
    Unsay();
    std::vector<Text*> words;
    if (result.verdict == StrokeVerdict::Almost) {
        words.push_back(almostWords.Get());
        if (Text* change = changeWords.Get()) {
            change->text = result.reason == StrokeReason::TooShort  ? longerText
                           : result.reason == StrokeReason::TooLong ? shorterText
                                                                    : offText;
            words.push_back(change);
        }
    } else {
        words.push_back(refusedWords.Get());
    }
    std::string all;
    for (Text* w : words)
        if (w) all += w->text + "\n";
    // The reason's words are part of the comparison: two strokes that are too short count 1, 2,
    // and one that is too long then starts again at 1.
    repeats_ = all == lastWords_ ? repeats_ + 1 : 1;
    lastWords_ = all;
    for (Text* w : words) {
        if (!w) continue;
        said_.push_back({w, w->color.a, w->text, w->fontSize});
        // The headline carries the count: the line under it may change with each stroke.
        if (repeats_ > 1 && said_.size() == 1) {
            w->text += repeatFormat + std::to_string(repeats_);
            w->fontSize = static_cast<int>(std::lround(w->fontSize * repeatSize));
        }
        w->gameObject().SetActive(true);
    }
    wordsAge_ = 0;
    Pop();
    if (GameObject* label = coveredLabel.Get(); label && !said_.empty()) label->SetActive(false);
}

void StrokeFeedback::Unsay() {
    // With no words up, the covered label is not touched, so a repeated call cannot switch it on.
    if (said_.empty()) return;
    for (const Said& w : said_) {
        w.text->color.a = w.alpha;
        w.text->text = w.base;
        w.text->fontSize = w.fontSize;
        // The text's own scale is not recorded: it is taken to be 1, where Pop also ends.
        w.text->gameObject().transform().SetLocalScale({1, 1, 1});
        w.text->gameObject().SetActive(false);
    }
    said_.clear();
    if (GameObject* label = coveredLabel.Get()) label->SetActive(true);
}

void StrokeFeedback::Clear() {
    Unsay();
    ClearLine();
}

void StrokeFeedback::NewLevel() {
    Clear();
    lastWords_.clear();
    repeats_ = 0;
}

// Eases out from `popScale` to 1 over `popTime`, by the words' age.
void StrokeFeedback::Pop() {
    // With `popTime` 0.3 and `popScale` 1.4, an age of 0.15 gives u = 0.5 and a scale of 1 + 0.4 x
    // 0.25 = 1.1. A zero `popTime` goes straight to 1.
    const float u = popTime > 0 ? std::min(1.f, wordsAge_ / popTime) : 1.f;
    const float s = 1 + (popScale - 1) * (1 - u) * (1 - u);
    for (const Said& w : said_) w.text->gameObject().transform().SetLocalScale({s, s, 1});
}

void StrokeFeedback::ClearLine() {
    if (!showing_) return;
    showing_ = false;
    points_.clear();
    if (LineRenderer* ln = line.Get()) ln->SetPositionCount(0);
}

void StrokeFeedback::Update() {
    if (engine().time().frameCount == shownFrame_) return;
    if (!said_.empty()) {
        // The words outlast the line a little, long enough to read, and fade over their last third.
        wordsAge_ += engine().time().deltaTime;
        if (wordsAge_ >= wordsTime) {
            Unsay();
        } else {
            // Scaled from the saved alpha, so the fade does not compound over frames. With
            // `wordsTime` 1, an age of 0.5 gives 1.5, capped to 1, and 0.8 gives 0.6.
            for (const Said& w : said_) w.text->color.a = w.alpha * std::min(1.f, 3 * (1 - wordsAge_ / wordsTime));
            Pop();
        }
    }
    if (!showing_) return;
    age_ += engine().time().deltaTime;
    // Tested before the division below, so a zero `fadeTime` ends the line without dividing by it.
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
    // The shift goes on a copy; moving points_ itself would add each frame's swing to the last.
    std::vector<Vec3> moved = points_;
    for (Vec3& p : moved) p.x += dx;
    ln->SetPositions(std::move(moved));
}
