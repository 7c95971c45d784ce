/*
 * Plays a range of levels by sending touches through a headless driver and reading the outcome
 * from the game's shared instances. Each turn waits for its level to be playable, drags along the
 * hint line's screen points and checks IsWin one step later. A win moves on through the interface,
 * closing the rate prompt and tapping the next button; a failure creates the following level
 * directly, so one lost level does not end the run.
 */
#include "app/Autoplayer.h"

#include <cmath>
#include <string>
#include <vector>

#include "gameplay/GameManager.h"
#include "gameplay/GamePlayPanelController.h"
#include "gameplay/LevelController.h"
#include "gameplay/LevelSequence.h"
#include "gameplay/PlayerController.h"
#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "shell/CanvasManager.h"
#include "shell/RatePopupController.h"

using namespace platform;

// The number is compared so that the previous level, still in place during a change, does not
// count as ready. A panel with no LevelChangeEffect counts as uncovered.
bool IsLevelPlayable(int n) {
    GamePlayPanelController* p = GamePlayPanelController::Ins;
    return GameManager::Ins && GameManager::Ins->curLevelNum == n && GameManager::Ins->curLevel &&
           PlayerController::Ins && PlayerController::Ins->IsPlaying && p &&
           !(p->LevelChangeEffect && p->LevelChangeEffect->gameObject().ActiveSelf());
}

std::vector<Vec2> HintScreenPath(Engine& e, LevelController& level, float step) {
    std::vector<Vec2> out;
    GameObject* hint = level.hintParent.Get();
    Camera* cam = Camera::Main(e);
    if (!hint || !cam || hint->ChildCount() == 0) return out;
    auto* line = hint->Child(0)->GetComponent<LineRenderer>();
    if (!line || line->PositionCount() < 2) return out;
    std::vector<Vec2> pts;
    for (const Vec3& p : line->Positions()) {
        // Points kept in the line's local space need its transform first, or a moved or scaled
        // hint would give a misplaced stroke.
        const Vec3 world = line->useWorldSpace ? p : hint->Child(0)->transform().TransformPoint(p);
        const Vec3 s = cam->WorldToScreenPoint(world);
        pts.push_back({s.x, s.y});
    }
    out.push_back(pts.front());
    for (size_t i = 1; i < pts.size(); ++i) {
        const Vec2 a = pts[i - 1], b = pts[i];
        const float len = (b - a).Length();
        // Rounding up keeps the spacing at or below `step`: 25 pixels at step 10 give 3 pieces of
        // about 8.3. The minimum of 1 keeps the end point of a zero-length segment and avoids
        // dividing by zero.
        const int n = std::max(1, static_cast<int>(std::ceil(len / step)));
        for (int k = 1; k <= n; ++k) out.push_back(a + (b - a) * (static_cast<float>(k) / n));
    }
    return out;
}

void TapObject(HeadlessDriver& d, GameObject* button) {
    if (!button) return;
    auto* rt = button->GetComponent<RectTransform>();
    if (!rt) return;
    const Vec2 c = rt->ScreenCenter();
    d.Tap(c.x, c.y);
}

void DismissRatePrompt(HeadlessDriver& d) {
    RatePopupController* rate = CanvasManager::Ins ? CanvasManager::Ins->ratePopup.Get() : nullptr;
    if (!rate || !rate->gameObject().ActiveSelf()) return;
    d.StepUntil([rate] { return !rate->IsAnimRuning; }, 120);
    TapObject(d, rate->gameObject().Find("Box/NotNowButton"));
    d.StepUntil([rate] { return !rate->gameObject().ActiveSelf(); }, 120);
}

AutoplayResult RunAutoplay(HeadlessDriver& d, int from, int to, std::ostream& out) {
    AutoplayResult result;
    Engine& e = d.engine();
    // The fixed seed makes the wobble sequence the same on every run.
    Random wobble(0x5eed);
    for (int n = from; n <= to; ++n) {
        const bool ready = d.StepUntil([n] { return IsLevelPlayable(n); }, 600);
        if (!ready) {
            out << "level " << n << " failed: the level was not created" << std::endl;
            result.failed += 1;
            if (GameManager::Ins) GameManager::Ins->CreateLevel(LevelSequence::Next(n));
            continue;
        }
        std::vector<Vec2> path = HintScreenPath(e, *GameManager::Ins->curLevel, 10.f);
        // A finger is never perfectly steady: a small deterministic wobble around the line.
        for (size_t i = 1; i + 1 < path.size(); ++i)
            path[i] = path[i] + Vec2{wobble.Range(-2.f, 2.f), wobble.Range(-2.f, 2.f)};
        if (path.size() < 2) {
            out << "level " << n << " failed: no hint line to trace" << std::endl;
            result.failed += 1;
            GameManager::Ins->CreateLevel(LevelSequence::Next(n));
            continue;
        }
        d.Drag(path);
        d.Step();
        if (!PlayerController::Ins->IsWin) {
            out << "level " << n << " failed: the traced stroke was not accepted" << std::endl;
            result.failed += 1;
            GameManager::Ins->CreateLevel(LevelSequence::Next(n));
            continue;
        }
        out << "level " << n << " passed" << std::endl;
        result.passed += 1;
        // The last level ends here, without a tap that would open a level outside the range.
        if (n == to) break;
        GamePlayPanelController* panel = GamePlayPanelController::Ins;
        d.StepUntil([panel] { return !panel->IsAnimRuning; }, 120);
        DismissRatePrompt(d);
        TapObject(d, panel->nextButton ? &panel->nextButton->gameObject() : nullptr);
    }
    out << result.passed << " passed, " << result.failed << " failed" << std::endl;
    return result;
}
