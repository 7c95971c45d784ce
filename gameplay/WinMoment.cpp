#include "gameplay/WinMoment.h"

#include <algorithm>

#include "gameplay/LevelController.h"
#include "platform/core/Engine.h"
#include "platform/core/Settings.h"
#include "platform/core/Tween.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"

using namespace platform;

// The hint line is a handful of points along the part; a Catmull-Rom pass through them gives
// the round line the picture has, so the ink that grows lies on the part's own outline.
// The ends ease in and out: the ink starts and stops on the part's own end points.
std::vector<Vec3> WinMoment::SmoothPath(const std::vector<Vec3>& p, int steps) {
    return p.size() < 3 ? p : CatmullRomCurve(p, steps, CurveEnds::Clamped);
}

void WinMoment::LoadSettings(const SettingsReader& s) {
    s.ComponentRef("drawLine", drawLine);
    s.ComponentRef("sparkle", sparkle);
    s.ObjectRef("endingCard", endingCard);
    s.ComponentRef("finale", finale);
    // Negative times are raised to 0, which keeps Length() from going below zero; a drawTime of 0
    // makes Play skip the drawing.
    drawTime = std::max(0.f, s.Float("drawTime", drawTime));
    holdTime = std::max(0.f, s.Float("holdTime", holdTime));
    lineWidth = s.Float("lineWidth", lineWidth);
    sparkleBursts = std::max(0, s.Int("sparkleBursts", sparkleBursts));
}

void WinMoment::Play(LevelController& level, bool isLastLevel) {
    Stop();
    running_ = true;
    isLast_ = isLastLevel;
    age_ = 0;
    playFrame_ = engine().time().frameCount;
    burstsDone_ = 0;
    path_.clear();
    along_.clear();
    GameObject& root = level.gameObject();
    GameObject* hint = level.hintParent.Get();
    auto* hintLine = hint && hint->ChildCount() > 0 ? hint->Child(0)->GetComponent<LineRenderer>() : nullptr;
    if (hintLine && hintLine->PositionCount() >= 2) path_ = SmoothPath(hintLine->WorldPositions(), 6);
    // Running distances, one per path point: steps of 3 and 4 units give 0, 3, 7. The leading 0 is
    // there even for an empty path.
    along_.push_back(0);
    for (size_t i = 1; i < path_.size(); ++i) along_.push_back(along_.back() + Distance(path_[i - 1], path_[i]));

    // The puzzle's picture over the solved one hides the part until the ink has drawn it; the
    // copy lives under the level so it goes with it whatever happens.
    GameObject* puzzle = root.Child(0);
    auto* puzzleSprite = puzzle ? puzzle->GetComponent<SpriteRenderer>() : nullptr;
    GameObject* solved = root.Child(1);
    auto* solvedSprite = solved ? solved->GetComponent<SpriteRenderer>() : nullptr;
    // Without a puzzle sprite, a usable line or any drawing time, no copy is made and the solved
    // picture shows from the start.
    if (puzzleSprite && path_.size() >= 2 && drawTime > 0) {
        GameObject* cover = engine().CreateObject("WinCover", &root);
        cover->transform().SetLocalPosition(puzzle->transform().LocalPosition());
        cover->transform().SetLocalScale(puzzle->transform().LocalScale());
        auto* sr = cover->AddComponent<SpriteRenderer>();
        sr->sprite = puzzleSprite->sprite;
        sr->spritePath = puzzleSprite->spritePath;
        sr->size = puzzleSprite->size;
        sr->color = puzzleSprite->color;
        // The copy must sort above the solved sprite and the ink above the copy: a solved order of
        // 5 gives 6 for the copy and 8 for the line.
        sr->sortingOrder = (solvedSprite ? solvedSprite->sortingOrder : 0) + 1;
        cover_ = cover;
        drawing_ = true;
        if (LineRenderer* ln = drawLine.Get()) {
            // The width follows the level's scale: 0.07 at scale 2 becomes 0.14.
            ln->width = lineWidth * root.transform().LossyScale().x;
            ln->sortingOrder = sr->sortingOrder + 2;
        }
        // Puts the pen on the first point in this same frame and fires the first burst, whose
        // threshold is 0.
        DrawUpTo(0);
    }
}

void WinMoment::Stop() {
    running_ = false;
    drawing_ = false;
    if (GameObject* c = cover_.Get()) engine().Destroy(c);
    cover_ = {};
    if (LineRenderer* ln = drawLine.Get()) ln->SetPositionCount(0);
    if (GameObject* card = endingCard.Get()) card->SetActive(false);
}

void WinMoment::Update() {
    if (!running_ || engine().time().frameCount == playFrame_) return;
    age_ += engine().time().deltaTime;
    if (drawing_) {
        if (age_ < drawTime) {
            const float t = age_ / drawTime;
            DrawUpTo(1 - (1 - t) * (1 - t));  // out-quad: a quick pen that settles
        } else {
            EndDrawing();
        }
    }
    // Checked after the drawing step, so one long frame can finish the ink and end the moment
    // together.
    if (age_ >= Length()) {
        running_ = false;
        if (isLast_) ShowEnding();
    }
}

void WinMoment::DrawUpTo(float fraction) {
    LineRenderer* ln = drawLine.Get();
    if (!ln || path_.size() < 2) return;
    const float want = along_.back() * std::clamp(fraction, 0.f, 1.f);
    std::vector<Vec3> pts{path_.front()};
    size_t i = 1;
    // Whole points up to the wanted distance, then one interpolated tip. With distances 0, 3, 7
    // and a fraction of 0.5, want is 3.5: two whole points, then k = 0.5 / 4 = 0.125 into the
    // second segment.
    for (; i < path_.size() && along_[i] <= want; ++i) pts.push_back(path_[i]);
    if (i < path_.size()) {
        const float seg = along_[i] - along_[i - 1];
        const float k = seg > 0 ? (want - along_[i - 1]) / seg : 0;
        pts.push_back(path_[i - 1] + (path_[i] - path_[i - 1]) * k);
    }
    const Vec3 tip = pts.back();
    ln->SetPositions(std::move(pts));
    // A burst each time the pen passes the next share of the part.
    ParticleSystem* fx = sparkle.Get();
    // A loop, not a test, so a long frame catches up on the shares it skipped. With 6 bursts the
    // thresholds are 0, 1/6 .. 5/6; at fraction 0.75 five have been played.
    while (fx && sparkleBursts > 0 && burstsDone_ < sparkleBursts &&
           fraction >= static_cast<float>(burstsDone_) / static_cast<float>(sparkleBursts)) {
        fx->transform().SetPosition(tip);
        fx->Play();
        ++burstsDone_;
    }
}

void WinMoment::EndDrawing() {
    drawing_ = false;
    // Plays the bursts still outstanding; the line it draws is erased again below.
    DrawUpTo(1);
    if (ParticleSystem* fx = sparkle.Get(); fx && !path_.empty()) {
        fx->transform().SetPosition(path_.back());
        fx->Play();
    }
    if (GameObject* c = cover_.Get()) engine().Destroy(c);
    cover_ = {};
    if (LineRenderer* ln = drawLine.Get()) ln->SetPositionCount(0);
}

void WinMoment::ShowEnding() {
    GameObject* card = endingCard.Get();
    if (!card) return;
    // Scaled to nothing before it is activated, so the card does not flash at full size before the
    // pop-up starts.
    card->transform().SetLocalScale({0, 0, 0});
    card->SetActive(true);
    DoScale(card->transform(), 1.f, 0.3f).SetEase(Ease::OutBack);
    if (ParticleSystem* fx = finale.Get()) fx->Play();
}
