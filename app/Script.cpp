/*
 * Plays a text script into the engine as input, frame by frame. Parse turns each line into a
 * checked command and the runner queues them. BeforeFrame takes actions from the front of that
 * queue, and Run either acts at once or pushes simpler actions, such as touches or a timed wait,
 * back on the front, so an expanded gesture finishes before the next line starts. Commands that
 * use up a frame end the call; the others let the loop go on within the same frame. The level and
 * object queries here read the live game through its static instance pointers.
 */
#include "app/Script.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "gameplay/GameManager.h"
#include "gameplay/GamePlayPanelController.h"
#include "gameplay/LevelController.h"
#include "gameplay/LevelSequence.h"
#include "gameplay/PlayerController.h"
#include "platform/core/Engine.h"
#include "platform/core/Files.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

using namespace platform;

namespace {

constexpr float kFrame = 1.f / 60.f;      // script timings assume 60 frames a second
constexpr float kMaxWaitSeconds = 600;    // one wait, "until" or "frames"
constexpr float kMaxGestureSeconds = 60;  // one drag or trace

// The shape of one command's arguments. The number limits do not count the leading word, or the
// object path that an until condition may take.
struct Syntax {
    ScriptCommand::Op op;
    int minNumbers, maxNumbers;
    bool word;  // takes a word first (or a word then numbers)
};

std::optional<Syntax> Lookup(const std::string& name) {
    using Op = ScriptCommand::Op;
    // The table sets only argument counts. Ranges, whole-number rules and the allowed words are
    // checked in Parse, so a new command needs a row here, any checks there and a case in Run.
    static const std::pair<const char*, Syntax> table[] = {
        {"wait", {Op::Wait, 1, 1, false}},   {"frames", {Op::Frames, 1, 1, false}}, {"until", {Op::Until, 0, 1, true}},
        {"down", {Op::Down, 2, 3, false}},   {"move", {Op::Move, 2, 3, false}},     {"up", {Op::Up, 0, 3, false}},
        {"tap", {Op::Tap, 2, 2, false}},     {"press", {Op::Press, 0, 0, true}},    {"drag", {Op::Drag, 4, 5, false}},
        {"trace", {Op::Trace, 0, 2, false}}, {"back", {Op::Back, 0, 0, false}},     {"focus", {Op::Focus, 0, 0, true}},
        {"shot", {Op::Shot, 0, 2, true}},    {"level", {Op::Level, 1, 1, false}},   {"quit", {Op::Quit, 0, 0, false}},
    };
    for (const auto& [n, s] : table)
        if (name == n) return s;
    return std::nullopt;
}

// The name becomes part of a file name, so dots, slashes and spaces are refused. The cast matters
// because isalnum is undefined for negative char values, which bytes outside ASCII can be.
bool ValidShotName(const std::string& s) {
    return !s.empty() && s.size() <= 64 && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    });
}

}  // namespace

// Looks in the active scene before the persistent one. When several roots share the name, a root
// without the rest of the path does not end the search; the next one is tried. The object still
// belongs to its scene, so look it up again rather than keep the pointer across frames.
GameObject* FindByPath(Engine& e, const std::string& path) {
    const auto slash = path.find('/');
    const std::string root = path.substr(0, slash);
    for (Scene* s : {&e.ActiveScene(), &e.PersistentScene()}) {
        for (const auto& r : s->Roots()) {
            if (r->Name() != root) continue;
            if (slash == std::string::npos) return r.get();
            if (GameObject* g = r->Find(path.substr(slash + 1))) return g;
        }
    }
    return nullptr;
}

std::optional<Script> Script::Parse(const std::string& text, std::string* error) {
    Script script;
    std::istringstream in(text);
    std::string line;
    int n = 0;
    // Captures n by reference, so a message names the line being read at the time of the failure.
    // A null error pointer is allowed and just drops the text.
    auto fail = [&](const std::string& why) -> std::optional<Script> {
        if (error) *error = "line " + std::to_string(n) + ": " + why;
        return std::nullopt;
    };
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so the number matches what a text
        // editor shows.
        ++n;
        // A '#' cuts the line wherever it stands, even inside a word, and words are split on white
        // space. An object path in a script can therefore hold neither.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string t; words >> t;) w.push_back(t);
        if (w.empty()) continue;
        const auto syntax = Lookup(w[0]);
        if (!syntax) return fail("unknown command '" + w[0] + "'");
        ScriptCommand c{syntax->op, {}, {}, {}, n};
        // i walks over the words already used. What is left after the optional word and path must
        // all be numbers.
        size_t i = 1;
        if (syntax->word) {
            if (i >= w.size()) return fail("'" + w[0] + "' needs a name");
            c.word = w[i++];
            if (c.op == ScriptCommand::Op::Until) {
                if (c.word == "active" || c.word == "inactive") {
                    if (i >= w.size()) return fail("'until " + c.word + "' needs an object path");
                    c.path = w[i++];
                } else if (c.word != "playable") {
                    return fail("unknown condition '" + c.word + "'");
                }
            }
            if (c.op == ScriptCommand::Op::Focus && c.word != "on" && c.word != "off")
                return fail("focus takes on or off");
            if (c.op == ScriptCommand::Op::Shot && !ValidShotName(c.word))
                return fail("a shot name has letters, digits, '-' and '_' only");
        }
        for (; i < w.size(); ++i) {
            char* end = nullptr;
            const float v = std::strtof(w[i].c_str(), &end);
            // Three tests: no digits at all, trailing characters as in "12px", and values such as
            // "nan", "inf" or "1e99" that strtof accepts but that are not finite.
            if (end == w[i].c_str() || *end != '\0' || !std::isfinite(v)) return fail("'" + w[i] + "' is not a number");
            c.numbers.push_back(v);
        }
        const int count = static_cast<int>(c.numbers.size());
        if (count < syntax->minNumbers || count > syntax->maxNumbers)
            return fail("'" + w[0] + "' takes " + std::to_string(syntax->minNumbers) + " to " +
                        std::to_string(syntax->maxNumbers) + " numbers");
        // The table allows 0 to 3 numbers for up, but a lone X has no meaning, so a count of 1 is
        // refused here.
        if (c.op == ScriptCommand::Op::Up && count != 0 && count < 2) return fail("'up' takes no position or X Y");
        if (c.op == ScriptCommand::Op::Shot &&
            (count == 1 || std::any_of(c.numbers.begin(), c.numbers.end(),
                                       [](float v) { return v < 16 || v > 4096 || v != std::floor(v); })))
            return fail("a shot's window size is two whole numbers from 16 to 4096");
        // Only these forms carry a finger as their third number. It is used unchecked as an index
        // into the ten entries of last_ when the command runs, so the range test below must stay.
        const bool fingered = c.op == ScriptCommand::Op::Down || c.op == ScriptCommand::Op::Move ||
                              (c.op == ScriptCommand::Op::Up && count == 3);
        if (fingered && count == 3 &&
            (c.numbers[2] < 0 || c.numbers[2] > 9 || c.numbers[2] != std::floor(c.numbers[2])))
            return fail("a finger is a whole number 0-9");
        for (float v : c.numbers)
            if ((c.op == ScriptCommand::Op::Wait || c.op == ScriptCommand::Op::Frames ||
                 c.op == ScriptCommand::Op::Until) &&
                v < 0)
                return fail("a wait cannot be negative");
        // Bounded so that a typo cannot hang a run or overflow a frame count.
        using Op = ScriptCommand::Op;
        if (c.op == Op::Level &&
            (c.numbers[0] < 1 || c.numbers[0] > LevelSequence::Count || c.numbers[0] != std::floor(c.numbers[0])))
            return fail("a level is a whole number from 1 to " + std::to_string(LevelSequence::Count));
        if ((c.op == Op::Wait || c.op == Op::Until) && count > 0 && c.numbers.back() > kMaxWaitSeconds)
            return fail("a wait is at most " + std::to_string(static_cast<int>(kMaxWaitSeconds)) + " seconds");
        // The limit is 600 seconds in frames of 1/60 second, about 36000, which keeps the later
        // cast to int in range.
        if (c.op == Op::Frames && (c.numbers[0] > kMaxWaitSeconds / kFrame || c.numbers[0] != std::floor(c.numbers[0])))
            return fail("frames takes a whole number up to " +
                        std::to_string(static_cast<int>(kMaxWaitSeconds / kFrame)));
        // Index of the gesture's length: the fifth number for drag, the first for trace. For other
        // commands it equals the count, so the test below is skipped, as it is when the optional
        // length was left out.
        const size_t duration = c.op == Op::Drag ? 4 : c.op == Op::Trace ? 0 : c.numbers.size();
        if (duration < c.numbers.size() && (c.numbers[duration] < 0 || c.numbers[duration] > kMaxGestureSeconds))
            return fail("a gesture lasts 0 to " + std::to_string(static_cast<int>(kMaxGestureSeconds)) + " seconds");
        script.commands.push_back(std::move(c));
    }
    return script;
}

std::optional<Script> Script::Load(const std::filesystem::path& file, std::string* error) {
    // A script is a page of lines; the cap only stops a wrong file from being read whole.
    const FileText read = ReadRegularFile(file, 1024 * 1024);
    if (!read) {
        if (error) *error = read.error;
        return std::nullopt;
    }
    auto s = Parse(read.text, error);
    if (!s && error) *error = file.string() + ": " + *error;
    return s;
}

ScriptRunner::Action ScriptRunner::Action::Touch(Kind k, int finger, Vec2 pos) {
    Action a;
    a.kind = k;
    a.finger = finger;
    a.pos = pos;
    return a;
}

// Each command is moved into a queue entry whose kind stays at the default, Command. Nothing is
// run until the first BeforeFrame.
ScriptRunner::ScriptRunner(Engine& engine, Script script, ShotFn shot) : engine_(engine), shot_(std::move(shot)) {
    for (auto& c : script.commands) {
        Action a;
        a.cmd = std::move(c);
        queue_.push_back(std::move(a));
    }
    // A starting position for every finger, used by an up without a position when that finger has
    // not been placed yet.
    for (auto& p : last_) p = {360, 640};
}

// Puts the whole gesture ahead of the remaining script, in order, one action for each point plus
// the release. A path of one point gives a down and an up, which is how tap and press work.
// Without release the finger stays down until a later up.
void ScriptRunner::PushDrag(const std::vector<Vec2>& path, int finger, bool release) {
    if (path.empty()) return;
    std::vector<Action> acts;
    acts.push_back(Action::Touch(Action::Kind::Down, finger, path.front()));
    for (size_t i = 1; i < path.size(); ++i) acts.push_back(Action::Touch(Action::Kind::Move, finger, path[i]));
    if (release) acts.push_back(Action::Touch(Action::Kind::Up, finger, path.back()));
    queue_.insert(queue_.begin(), acts.begin(), acts.end());
}

// Uses the first child of the level's hint parent and projects its line through the main camera as
// it is now. A missing manager, level, hint, camera or line gives an empty list, so callers must
// test the size before using it.
std::vector<Vec2> LevelHintPath(Engine& e) {
    std::vector<Vec2> pts;
    LevelController* level = GameManager::Ins ? GameManager::Ins->curLevel.Get() : nullptr;
    GameObject* hint = level ? level->hintParent.Get() : nullptr;
    Camera* cam = Camera::Main(e);
    if (!hint || !cam || hint->ChildCount() == 0) return pts;
    auto* line = hint->Child(0)->GetComponent<LineRenderer>();
    if (!line) return pts;
    for (const Vec3& p : line->WorldPositions()) pts.push_back(cam->WorldToScreenPoint(p).XY());
    return pts;
}

// A level counts as playable once the player controller is playing and the level change effect is
// no longer active. A panel without such an effect counts as uncovered, but a missing panel means
// not playable.
bool LevelPlayable() {
    GamePlayPanelController* p = GamePlayPanelController::Ins;
    return GameManager::Ins && GameManager::Ins->curLevel && PlayerController::Ins &&
           PlayerController::Ins->IsPlaying && p &&
           !(p->LevelChangeEffect && p->LevelChangeEffect->gameObject().ActiveSelf());
}

bool ScriptRunner::Condition(const ScriptCommand& c) const {
    if (c.word == "playable") return LevelPlayable();
    GameObject* g = FindByPath(engine_, c.path);
    // A missing object counts as inactive, so "until inactive" also succeeds once the object has
    // been destroyed.
    const bool active = g && g->ActiveInHierarchy();
    return c.word == "active" ? active : !active;
}

bool ScriptRunner::Run(const ScriptCommand& c) {
    using Op = ScriptCommand::Op;
    Input& in = engine_.Service<Input>();
    const auto& v = c.numbers;
    // Optional numbers: the value at position i if the script gave it, otherwise the default.
    const auto at = [&](size_t i, float def) { return i < v.size() ? v[i] : def; };
    const std::string where = "script line " + std::to_string(c.line) + ": ";
    switch (c.op) {
        // Waits only queue an entry and return false; the loop in BeforeFrame meets that entry in
        // the same call and decides there whether the frame ends.
        case Op::Wait: {
            Action a;
            a.kind = Action::Kind::WaitUntil;
            a.until = engine_.time().realtime + v[0];
            queue_.push_front(a);
            return false;
        }
        case Op::Frames: {
            Action a;
            a.kind = Action::Kind::WaitFrames;
            a.frames = static_cast<int>(v[0]);
            queue_.push_front(a);
            return false;
        }
        case Op::Until:
            return false;  // handled in BeforeFrame
        case Op::Down:
        case Op::Move: {
            const int f = static_cast<int>(at(2, 0));
            last_[f] = {v[0], v[1]};
            if (c.op == Op::Down)
                in.FeedDown(f, last_[f]);
            else
                in.FeedMove(f, last_[f]);
            return true;
        }
        case Op::Up: {
            const int f = static_cast<int>(at(2, 0));
            // The remembered position changes only when one was given; a bare up lifts the finger
            // where it was last put.
            if (v.size() >= 2) last_[f] = {v[0], v[1]};
            in.FeedUp(f, last_[f]);
            return true;
        }
        case Op::Tap:
            PushDrag({{v[0], v[1]}}, 0, true);
            return false;
        // The object is looked up and its centre measured when the command runs, not when the
        // script is parsed, so it must exist by then. If it does not, a failure is counted and the
        // script goes on.
        case Op::Press: {
            GameObject* g = FindByPath(engine_, c.word);
            auto* rt = g ? g->GetComponent<RectTransform>() : nullptr;
            if (!rt) {
                engine_.log().Error(where + "no interface object '" + c.word + "' to press");
                ++failures_;
                return false;
            }
            const Vec2 p = rt->ScreenCenter();
            PushDrag({p}, 0, true);
            return false;
        }
        case Op::Drag: {
            const Vec2 a{v[0], v[1]}, b{v[2], v[3]};
            // Seconds become frames: the default 0.3 gives 18 steps and 19 points, so with the
            // final up the drag takes 20 frames. At least one step keeps the division below valid
            // when the length is 0.
            const int n = std::max(1, static_cast<int>(std::lround(at(4, 0.3f) / kFrame)));
            std::vector<Vec2> path;
            for (int i = 0; i <= n; ++i) path.push_back(a + (b - a) * (static_cast<float>(i) / static_cast<float>(n)));
            PushDrag(path, 0, true);
            return false;
        }
        case Op::Trace: {
            const std::vector<Vec2> pts = LevelHintPath(engine_);
            if (pts.size() < 2) {
                engine_.log().Error(where + "no hint line to trace");
                ++failures_;
                return false;
            }
            // Unlike the length, the fraction is not range checked in Parse, so it is clamped
            // here. A fraction of 0 holds the finger at the line's start.
            const float fraction = std::clamp(at(1, 1.f), 0.f, 1.f);
            const int n = std::max(2, static_cast<int>(std::lround(at(0, 1.f) / kFrame)));
            // Even steps along the line's length.
            std::vector<float> cum{0};
            // cum[i] is the length of the line from its start to point i. For segments of 30 and
            // 70 pixels it holds 0, 30 and 100.
            for (size_t i = 1; i < pts.size(); ++i) cum.push_back(cum.back() + (pts[i] - pts[i - 1]).Length());
            const float total = cum.back() * fraction;
            std::vector<Vec2> path;
            size_t seg = 1;
            for (int i = 0; i <= n; ++i) {
                // d never decreases, so seg only has to move forward. With cum 0, 30, 100 and d =
                // 65, seg becomes 2 and t = (65 - 30) / 70 = 0.5, halfway along the second
                // segment.
                const float d = total * static_cast<float>(i) / static_cast<float>(n);
                while (seg + 1 < pts.size() && cum[seg] < d) ++seg;
                const float len = cum[seg] - cum[seg - 1];
                // Repeated points make a segment of length zero; t = 1 then takes its end and
                // avoids dividing by zero.
                const float t = len > 0 ? std::clamp((d - cum[seg - 1]) / len, 0.f, 1.f) : 1.f;
                path.push_back(pts[seg - 1] + (pts[seg] - pts[seg - 1]) * t);
            }
            last_[0] = path.back();
            // Only a full trace lifts the finger. A partial one leaves the stroke open for the
            // script to continue with move or end with up.
            PushDrag(path, 0, fraction >= 1.f);
            return false;
        }
        case Op::Back:
            in.FeedBackKey();
            return true;
        case Op::Focus:
            in.FeedFocus(c.word == "on");
            return true;
        // A shot takes no frame: it captures what the last step left on screen, and the next
        // command runs straight after it.
        case Op::Shot:
            if (!shot_) {
                engine_.log().Info(where + "no screen to capture; shot '" + c.word + "' skipped");
            } else if (shot_(c.word, static_cast<int>(at(0, 0)), static_cast<int>(at(1, 0)))) {
                ++shots_;
            } else {
                engine_.log().Error(where + "shot '" + c.word + "' was not saved");
                ++failures_;
            }
            return false;
        case Op::Level:
            // A jump for scripted runs, as a control bound to CreateLevel would make it.
            if (GameManager::Ins)
                GameManager::Ins->CreateLevel(static_cast<int>(v[0]));
            else
                engine_.log().Error(where + "no game to jump in");
            return true;
        case Op::Quit:
            queue_.clear();
            done_ = true;
            return false;
    }
    return false;
}

void ScriptRunner::BeforeFrame() {
    Input& in = engine_.Service<Input>();
    while (!queue_.empty() && !done_) {
        Action& a = queue_.front();
        switch (a.kind) {
            case Action::Kind::WaitUntil:
                // The small tolerance absorbs rounding in the clock, so a wait that ends exactly
                // on a frame does not take one more.
                if (engine_.time().realtime + 1e-6 < a.until) return;
                queue_.pop_front();
                continue;
            case Action::Kind::WaitFrames:
                // "frames 2" returns on this call and the next, so two frames pass, and goes on at
                // the third call. "frames 0" passes at once.
                if (a.frames-- > 0) return;
                queue_.pop_front();
                continue;
            case Action::Kind::Down:
            case Action::Kind::Move:
            case Action::Kind::Up: {
                const int f = a.finger;
                // Queued touches update the remembered position too, so a later bare up lifts at
                // the point the gesture had reached.
                last_[f] = a.pos;
                if (a.kind == Action::Kind::Down)
                    in.FeedDown(f, a.pos);
                else if (a.kind == Action::Kind::Move)
                    in.FeedMove(f, a.pos);
                else
                    in.FeedUp(f, a.pos);
                queue_.pop_front();
                return;
            }
            case Action::Kind::Command:
                if (a.cmd.op == ScriptCommand::Op::Until) {
                    // The deadline is set when the command first reaches the front, not when the
                    // script is loaded. It starts at -1 to show that it is not yet set.
                    if (a.until < 0)
                        a.until = engine_.time().realtime + (a.cmd.numbers.empty() ? 10.0 : a.cmd.numbers[0]);
                    // Tested before the deadline, so a condition that comes true on the last frame
                    // still counts, and a limit of 0 gives exactly one test.
                    if (Condition(a.cmd)) {
                        queue_.pop_front();
                        continue;
                    }
                    if (engine_.time().realtime < a.until) return;
                    engine_.log().Error("script line " + std::to_string(a.cmd.line) + ": 'until " + a.cmd.word +
                                        (a.cmd.path.empty() ? "" : " " + a.cmd.path) + "' timed out");
                    ++failures_;
                    queue_.pop_front();
                    continue;
                }
                // Copied before the pop because a refers into the queue, and Run may push to that
                // queue or clear it.
                const ScriptCommand cmd = a.cmd;
                queue_.pop_front();
                if (Run(cmd)) return;
                continue;
        }
    }
    // Reached only when no action ended the frame. After a final touch the runner therefore
    // reports done one call later, once that touch has had its frame.
    if (queue_.empty()) done_ = true;
}
