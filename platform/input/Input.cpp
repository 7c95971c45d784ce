/*
 * Builds the frame's touch list from the events queued since the last poll. GetTouch reads what
 * OnPoll last built, so the touches stay the same until the next poll. Events that would give a
 * finger a second phase in one frame go back into the queue in arrival order.
 */
#include "platform/input/Input.h"

#include <algorithm>

namespace platform {

const Touch& Input::GetTouch(int index) const {
    static const Touch none{};
    if (index < 0 || index >= TouchCount()) return none;
    return touches_[static_cast<size_t>(index)];
}

void Input::OnPoll() {
    // Touches that ended last frame are gone now.
    std::erase_if(touches_,
                  [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (auto& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }
    std::vector<int> decided;  // fingers whose phase for this frame is fixed
    std::deque<Raw> rest;
    for (const Raw& r : queue_) {
        const bool isDecided = std::find(decided.begin(), decided.end(), r.finger) != decided.end();
        auto it =
            std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == r.finger; });
        // A decided finger still takes moves while its phase is Moved, so a burst of moves fits in
        // one frame. Its other events wait: a down and an up fed together show as Began now and
        // Ended in the next frame.
        if (isDecided && !(r.kind == Kind::Move && it != touches_.end() && it->phase == TouchPhase::Moved)) {
            rest.push_back(r);
            continue;
        }
        switch (r.kind) {
            case Kind::Down:
                if (it != touches_.end()) break;  // already down: ignore the duplicate
                touches_.push_back({r.finger, r.pos, {}, TouchPhase::Began});
                decided.push_back(r.finger);
                break;
            case Kind::Move:
                if (it == touches_.end()) break;
                // Steps add up: moves from x = 10 to 13 and then to 18 give 3 + 5 = 8.
                it->deltaPosition = it->deltaPosition + (r.pos - it->position);
                it->position = r.pos;
                it->phase = TouchPhase::Moved;
                if (!isDecided) decided.push_back(r.finger);
                break;
            case Kind::Up:
            case Kind::Cancel:
                if (it == touches_.end()) break;
                if (r.kind == Kind::Up) {
                    it->deltaPosition = r.pos - it->position;
                    it->position = r.pos;
                }
                it->phase = r.kind == Kind::Up ? TouchPhase::Ended : TouchPhase::Canceled;
                decided.push_back(r.finger);
                break;
        }
    }
    queue_ = std::move(rest);
    backDown_ = backPending_;
    backPending_ = false;
    // Taken out first, so focus fed by a handler waits for the next poll instead of growing the
    // list being walked.
    auto focus = std::move(focusQueue_);
    focusQueue_.clear();
    for (bool f : focus) {
        hasFocus_ = f;
        engine_.DispatchFocus(f);
    }
}

}  // namespace platform
