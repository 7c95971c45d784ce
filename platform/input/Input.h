#pragma once
// Touch input, the back key and focus changes, as of the current frame.
//
// Backends feed raw events at any time (Feed*); frame step 1 turns them into this frame's
// touches. Each finger gets one phase per frame:
//
//   events since last frame        | phase this frame          | left for later
//   -------------------------------+---------------------------+----------------------
//   down                           | Began at the down point   | later events
//   moves (any number)             | Moved, at the last point  | an up/cancel after them
//   up / cancel, no moves before   | Ended / Canceled          | -
//   nothing                        | Stationary                | -
//
// An ended or cancelled touch disappears in the next frame. Touches are listed oldest first,
// so GetTouch(0) is the first finger down.
#include <deque>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Math.h"

namespace platform {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position;       // screen pixels, origin bottom left
    Vec2 deltaPosition;  // since the previous frame
    TouchPhase phase = TouchPhase::Began;
};

class Input : public EngineService {
public:
    explicit Input(Engine& e) : engine_(e) {}

    // Backend side.
    void FeedDown(int finger, Vec2 screen) { queue_.push_back({Kind::Down, finger, screen}); }
    void FeedMove(int finger, Vec2 screen) { queue_.push_back({Kind::Move, finger, screen}); }
    void FeedUp(int finger, Vec2 screen) { queue_.push_back({Kind::Up, finger, screen}); }
    void FeedCancel(int finger) { queue_.push_back({Kind::Cancel, finger, {}}); }
    void FeedBackKey() { backPending_ = true; }
    void FeedFocus(bool hasFocus) { focusQueue_.push_back(hasFocus); }

    // Game side.
    int TouchCount() const { return static_cast<int>(touches_.size()); }
    // Touch by index (0 = oldest); index out of range gives a default touch.
    const Touch& GetTouch(int index) const;
    bool BackKeyDown() const { return backDown_; }
    bool HasFocus() const { return hasFocus_; }

    void OnPoll() override;

private:
    enum class Kind { Down, Move, Up, Cancel };
    struct Raw {
        Kind kind;
        int finger;
        Vec2 pos;
    };
    Engine& engine_;
    std::deque<Raw> queue_;
    std::vector<Touch> touches_;
    std::vector<bool> focusQueue_;
    bool backPending_ = false;
    bool backDown_ = false;
    bool hasFocus_ = true;
};

}  // namespace platform
