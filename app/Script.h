#pragma once
// Scripted runs: a text file of touches, key presses, waits and screenshots, played into the
// engine frame by frame (the window game with --script, or a headless driver).
//
// One command per line; '#' starts a comment. Positions are design pixels, origin bottom
// left (the engine's screen). Every touch event takes a frame of its own.
//
//   wait SECONDS            let SECONDS of real engine time pass
//   frames N                let N frames pass
//   until playable [SEC]    wait until the level accepts a stroke (default at most 10 s)
//   until active PATH [SEC] wait until the object is active in the hierarchy
//   until inactive PATH [SEC]
//   down X Y [FINGER]       finger down (FINGER defaults to 0)
//   move X Y [FINGER]
//   up [X Y [FINGER]]       finger up, by default where the finger last was
//   tap X Y                 down, then up a frame later
//   press PATH              tap the centre of an object's rect ("Canvas/SettingPopup/Box/CloseButton")
//   drag X1 Y1 X2 Y2 [SEC]  a straight drag taking SEC seconds (default 0.3)
//   trace [SEC] [FRACTION]  draw along the current level's hint line in SEC seconds (default
//                           1); with FRACTION < 1 only that part is drawn and the finger stays
//                           down (an `up` ends the stroke)
//   back                    the back key
//   focus on|off            app focus gained or lost
//   shot NAME               save a screenshot NAME.png (letters, digits, '-' and '_' only)
//   quit                    end the run
//
// A failed `until` is logged and the script goes on; the run's result counts it as a failure.
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace platform {
class Engine;
class GameObject;
}  // namespace platform

// What scripts (and the page's test hooks) ask of the running game:
// an object by path from a scene root ("Canvas/SettingPopup/Box"), or nullptr;
platform::GameObject* FindByPath(platform::Engine& e, const std::string& path);
// whether the level on screen accepts a stroke (the script's `until playable`);
bool LevelPlayable();
// the current level's hint line in screen pixels (empty when there is none).
std::vector<platform::Vec2> LevelHintPath(platform::Engine& e);

struct ScriptCommand {
    enum class Op { Wait, Frames, Until, Down, Move, Up, Tap, Press, Drag, Trace, Back, Focus, Shot, Level, Quit } op;
    std::vector<float> numbers;  // in the order they appear
    std::string word;            // until's condition, press's path, shot's name, focus's on/off
    std::string path;            // until's object path
    int line = 0;
};

struct Script {
    std::vector<ScriptCommand> commands;

    // Parses a script; on a bad line returns nullopt and sets `error` to "line N: why".
    static std::optional<Script> Parse(const std::string& text, std::string* error);
    static std::optional<Script> Load(const std::filesystem::path& file, std::string* error);
};

class ScriptRunner {
public:
    // Saves a screenshot of what is shown now; returns whether it was saved.
    // `width` x `height`: the window's output size to capture at (0 x 0: the design size).
    using ShotFn = std::function<bool(const std::string& name, int width, int height)>;

    // `shot` may be empty (headless): shots are then logged and skipped.
    ScriptRunner(platform::Engine& engine, Script script, ShotFn shot);

    // Feeds what is due before the next frame; call once per frame, before Engine::Step.
    void BeforeFrame();
    // All commands ran (or `quit` was reached).
    bool Done() const { return done_; }
    // Shots not saved plus conditions that timed out.
    int Failures() const { return failures_; }
    int ShotsSaved() const { return shots_; }

private:
    struct Action {
        enum class Kind { Command, Down, Move, Up, WaitUntil, WaitFrames } kind = Kind::Command;
        ScriptCommand cmd{};  // for Command
        int finger = 0;
        platform::Vec2 pos{};
        double until = -1;  // realtime for WaitUntil; for an `until` command, its deadline once started
        int frames = 0;     // WaitFrames

        static Action Touch(Kind k, int finger, platform::Vec2 pos);
    };
    // Runs one command; returns true when it used this frame.
    bool Run(const ScriptCommand& c);
    bool Condition(const ScriptCommand& c) const;
    void PushDrag(const std::vector<platform::Vec2>& path, int finger, bool release);

    platform::Engine& engine_;
    std::deque<Action> queue_;
    ShotFn shot_;
    bool done_ = false;
    int failures_ = 0;
    int shots_ = 0;
    platform::Vec2 last_[10];
    // The command waiting on a condition, and until when.
    std::optional<ScriptCommand> waiting_;
    double waitDeadline_ = 0;
};
