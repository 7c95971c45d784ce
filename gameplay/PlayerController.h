#pragma once
// Turns the first finger into a stroke: draws it as a line, adds up its length, tests every
// point against the level's target ("DrawCollider" layer) and, at the lift, hands the stroke
// (points, length, whether it stayed on the target and, for one that left it, how much of it
// stayed near) to GameManager::JudgeStroke.
//
//   touch phase           | IsTouched | effect
//   ----------------------+-----------+--------------------------------------------------
//   began, over interface |     -     | nothing (the touch never starts a stroke)
//   began                 |  -> set   | count, hide hand, line = 2 copies of the point
//   moved                 |    set    | draw sound; append when moved >= 0.00001 units
//   ended                 |  -> clear | line erased; judged (GameManager::JudgeStroke); a
//                         |           | stroke that did not win lingers in StrokeFeedback
//   canceled              |  -> clear | line erased, stroke dropped without feedback
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {
class LineRenderer;
}
class StrokeFeedback;

class PlayerController : public platform::Component {
public:
    static PlayerController* Ins;  // the game scene's one instance (when to test it: app/GameSceneParts.h)

    bool IsClear = false;  // every point so far lies on the target
    platform::Handle<platform::LineRenderer> line;
    platform::Handle<StrokeFeedback> strokeFeedback;  // may be empty: a refused stroke then just vanishes
    bool IsTouched = false;
    int raycastMask = 0;
    float lineLong = 0;  // world units
    bool IsPlaying = false;
    bool IsWin = false;

    void OnNewLevel();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void LoadSettings(const platform::SettingsReader& s) override;

private:
    bool OnTarget(platform::Vec3 p);
    // The share of the stroke's length that stayed within reach of the target.
    float NearShare(const std::vector<platform::Vec3>& points);
    platform::Vec3 ToWorld(platform::Vec2 screen);
    // The lift or the cancel: draw sound off, no stroke in progress, line erased.
    void EndStroke(platform::LineRenderer& ln);
};
