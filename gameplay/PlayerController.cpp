/*
 * Carries the first finger's stroke from touch to verdict, one step per frame in Update. The line
 * renderer itself stores the points, while IsClear and lineLong gather what the verdict needs
 * along the way, so the lift only copies them into a FinishedStroke. OnTarget is the one hit test,
 * used for each new point and again by NearShare. Input is ignored while IsPlaying is false, its
 * starting value; OnNewLevel sets it.
 */
#include "gameplay/PlayerController.h"

#include <cmath>
#include <numbers>

#include "gameplay/GameManager.h"
#include "gameplay/StrokeFeedback.h"
#include "platform/core/Engine.h"
#include "platform/core/Settings.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/ui/EventSystem.h"
#include "shell/SoundManager.h"

using namespace platform;

PlayerController* PlayerController::Ins = nullptr;

void PlayerController::Awake() { Ins = this; }

void PlayerController::OnDestroy() {
    // A newer instance may have taken over Ins in its Awake; the old one's end must not clear
    // that.
    if (Ins == this) Ins = nullptr;
}

void PlayerController::LoadSettings(const SettingsReader& s) {
    s.ComponentRef("line", line);
    s.ComponentRef("strokeFeedback", strokeFeedback);
}

void PlayerController::Start() { raycastMask = engine().layers().GetMask({"DrawCollider"}); }

void PlayerController::OnNewLevel() {
    IsClear = false;
    // A finger still down from the level before is cut off here: its later moves and lift find
    // IsTouched false and return, so it is not judged against the new target.
    IsTouched = false;
    if (line) line->SetPositionCount(0);
    lineLong = 0;
    IsPlaying = true;
    IsWin = false;
    if (strokeFeedback) strokeFeedback->NewLevel();
}

bool PlayerController::OnTarget(Vec3 p) {
    return engine().Service<Physics2D>().Raycast({p.x, p.y}, {0, 0}, 10.f, raycastMask) != nullptr;
}

float PlayerController::NearShare(const std::vector<Vec3>& points) {
    // A point is near when the target holds it or a point NearReach away in one of eight
    // directions; each move counts by its length, so a slow stretch weighs no more than a fast one.
    auto near = [&](Vec3 p) {
        if (OnTarget(p)) return true;
        for (int k = 0; k < 8; ++k) {
            const float a = static_cast<float>(k) * std::numbers::pi_v<float> / 4;
            if (OnTarget({p.x + StrokeJudgement::NearReach * std::cos(a),
                          p.y + StrokeJudgement::NearReach * std::sin(a), 0}))
                return true;
        }
        return false;
    };
    float total = 0, close = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        const float step = Distance(points[i - 1], points[i]);
        total += step;
        // Each step is credited whole by its end point. With steps of 0.2, 0.3 and 0.5 and only
        // the last ending out of reach, the share is 0.5 / 1.0 = 0.5, below AlmostNearShare.
        if (near(points[i])) close += step;
    }
    return total > 0 ? close / total : 0;
}

Vec3 PlayerController::ToWorld(Vec2 screen) {
    Camera* cam = Camera::Main(engine());
    Vec3 w = cam ? cam->ScreenToWorldPoint({screen.x, screen.y, 0}) : Vec3{screen.x, screen.y, 0};
    return {w.x, w.y, 0};
}

// Callers copy the points they need first, and reset lineLong and IsClear themselves.
void PlayerController::EndStroke(LineRenderer& ln) {
    SoundManager::Ins->StopDrawClip();
    IsTouched = false;
    ln.SetPositionCount(0);  // the drawn stroke disappears in every case
}

void PlayerController::Update() {
    auto& input = engine().Service<Input>();
    if (!IsPlaying || input.TouchCount() == 0) return;
    const Touch& touch = input.GetTouch(0);
    LineRenderer* ln = line.Get();
    if (!ln) return;
    switch (touch.phase) {
        case TouchPhase::Began: {
            if (engine().Service<EventSystem>().IsPointerOverGameObject(touch.fingerId)) return;
            GameManager::Ins->PlusDrawTime();
            IsTouched = true;
            if (strokeFeedback) strokeFeedback->Clear();
            const Vec3 p = ToWorld(touch.position);
            GameManager::Ins->HideTutorialHand();
            // Moved reads the last position, so the line must hold a point before the first move.
            ln->SetPositionCount(2);
            ln->SetPosition(0, p);
            ln->SetPosition(1, p);
            IsClear = OnTarget(p);
            break;
        }
        case TouchPhase::Moved: {
            if (!IsTouched) return;
            SoundManager::Ins->PlayDrawClip();
            const Vec3 p = ToWorld(touch.position);
            const Vec3 last = ln->GetPosition(ln->PositionCount() - 1);
            // The distance runs from the last kept point, so a slow drift of skipped moves still
            // adds up until it passes the limit.
            if ((p - last).SqrLength() < 1e-10f) return;
            lineLong += Distance(last, p);
            ln->SetPositionCount(ln->PositionCount() + 1);
            ln->SetPosition(ln->PositionCount() - 1, p);
            if (IsClear) IsClear = OnTarget(p);
            break;
        }
        case TouchPhase::Ended: {
            if (!IsTouched) return;
            // Built before EndStroke empties the line. IsWin keeps a further stroke on a level
            // already won from counting as on target.
            FinishedStroke stroke{ln->Positions(), IsClear && !IsWin, lineLong, 0};
            // Only a stroke that left the target asks how close it stayed: once, at the lift.
            stroke.nearShare = IsClear ? 1.f : NearShare(stroke.points);
            EndStroke(*ln);
            GameManager::Ins->JudgeStroke(stroke);
            // Began does not reset the length, so it must be zero before the next touch.
            lineLong = 0;
            IsClear = false;
            break;
        }
        case TouchPhase::Canceled: {
            // The system took the touch away: drop the stroke quietly so the next one starts
            // from zero instead of inheriting this one's line and length.
            if (!IsTouched) return;
            EndStroke(*ln);
            lineLong = 0;
            IsClear = false;
            break;
        }
        case TouchPhase::Stationary:
            break;
    }
}
