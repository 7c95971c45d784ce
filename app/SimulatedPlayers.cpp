/*
 * Plays the real game without a window as a crowd of made-up players and writes what they did to
 * truth.json. Each player has a random skill and one store that is carried from session to
 * session; each Session builds a fresh engine around a copy of that store. Within a session the
 * loop waits for a level, draws strokes with a chance of winning, and records the game's own
 * verdict rather than the intended one. Sessions must run one after another, because the game's
 * managers are reached through static instance pointers.
 */
#include "app/SimulatedPlayers.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "ads/API.h"
#include "app/AdsSetup.h"
#include "app/Autoplayer.h"
#include "app/Scenes.h"
#include "gameplay/GameKeys.h"
#include "gameplay/GameManager.h"
#include "gameplay/GamePlayPanelController.h"
#include "gameplay/LevelSequence.h"
#include "gameplay/PlayerController.h"
#include "gameplay/StrokeFeedback.h"
#include "gameplay/WinMoment.h"
#include "platform/assets/Assets.h"
#include "platform/backends/collector/EventCollector.h"
#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/backends/simulated/SimulatedAds.h"
#include "platform/core/DateTime.h"
#include "platform/core/Random.h"
#include "platform/store/Store.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "promotion/MoregameManager.h"
#include "shell/NotificationController.h"

using namespace platform;

namespace {

// What the simulation saw of one level, summed over the players.
struct LevelTruth {
    // These sets hold player indexes, so someone who meets a level again in a later session counts
    // once. The plain counters below count each event.
    std::set<int> reached, completed, hinted;
    int64_t completions = 0, wonWithHint = 0, draws = 0, refused = 0, almost = 0;
    int64_t stopped = 0, stoppedAfterWin = 0;
};

struct Truth {
    std::map<int, LevelTruth> levels;
    // Keyed by the number of sessions; the value is how many players had that many.
    std::map<int, int> sessionsPerInstall;
    int64_t advertsShown = 0;
};

// A made-up difficulty in [0, 1]: rising through the game, with some levels much harder.
double Difficulty(int level) {
    // A multiplicative hash, so a level is equally hard for every player and in every run. For
    // level 7 the remainder is 0, which makes it a spike: 0.15 + 0.45 * 7 / 165 + 0.35, about 0.52
    // instead of 0.17.
    const bool spike = (static_cast<unsigned>(level) * 2654435761u >> 7) % 9 == 0;
    return std::min(1.0, 0.15 + 0.45 * level / 165.0 + (spike ? 0.35 : 0.0));
}

// Used both for what a player means to draw and for what came of it. NotDrawn occurs only as a
// result.
enum class Intent { Win, Almost, OffTarget, NotDrawn };

// One run of the game by one player, from loading to putting it down. It owns the driver and
// through it the engine, so pointers to game objects are good only while the session lives.
class Session {
public:
    Session(const SimulationOptions& o, Store& store, DateTime start, const std::filesystem::path& folder)
        : driver_(1.f / 60.f) {
        Engine& e = driver_.engine();
        e.log().SetCapture(false);
        e.log().SetEcho(true, LogLevel::Error, "lastline-players: ");
        e.Service<Assets>().SetRoot(o.resources);
        // The engine gets its own copy of the player's store, so the caller must copy it back
        // before the session ends or the progress is lost. The cast requires the passed store to
        // be a MemoryStore.
        e.SetService<Store>(std::make_unique<MemoryStore>(static_cast<MemoryStore&>(store)));
        if (o.prepareEngine) o.prepareEngine(e);
        InstallAdsServices(e, o.adsSettings, folder);
        // Event times follow the session's own clock from its start.
        e.Service<WallClock>().SetSource([&e, start] { return start.AddSeconds(e.time().realtime); });
        RegisterGameComponents(e);
        RegisterScenes(e, LoadSceneSettings(e, o.settings));
    }

    ~Session() {
        // Managers that outlive scenes keep their instance field; the next session's must win.
        API::Ins = nullptr;
        MoregameManager::Ins = nullptr;
        NotificationController::Ins = nullptr;
    }

    HeadlessDriver& d() { return driver_; }
    Engine& e() { return driver_.engine(); }

    bool Start() {
        if (!driver_.LoadScene("Loading")) return false;
        // Loading is over when the game manager has a current level. The step limit turns a game
        // that hangs while loading into a false result.
        return driver_.StepUntil([] { return GameManager::Ins && GameManager::Ins->curLevel; }, 60 * 30);
    }

    // Watches every advert that is up to its end; returns how many there were.
    int WatchAdverts() {
        int shown = 0;
        auto* screen = e().FindService<TestAdScreen>();
        // Current is asked again after each close, because closing one advert may bring up
        // another. Without the test screen service the result is 0.
        while (screen && screen->Current()) {
            while (!screen->Current()->CountdownDone()) driver_.StepSeconds(0.5);
            screen->Current()->Close();
            driver_.Step(3);
            ++shown;
        }
        return shown;
    }

    // Steps a little at a time, watching adverts, until level `n` can be drawn on.
    bool WaitPlayable(int n, Truth& truth) {
        for (int i = 0; i < 60; ++i) {
            // Adverts are watched at the start of each round, so one that opens during the short
            // wait is dealt with in the next round instead of blocking the level for good.
            truth.advertsShown += WatchAdverts();
            if (driver_.StepUntil([n] { return IsLevelPlayable(n); }, 30)) return true;
        }
        return false;
    }

    // Draws one stroke as meant; returns what the game made of it.
    Intent Draw(Intent intent, Random& r) {
        std::vector<Vec2> path = HintScreenPath(e(), *GameManager::Ins->curLevel, 10.f);
        if (path.size() < 2) return Intent::OffTarget;
        // Shakes the inner points by up to 2 pixels each way, like a hand; the first and last
        // points stay exact.
        for (size_t i = 1; i + 1 < path.size(); ++i) path[i] = path[i] + Vec2{r.Range(-2.f, 2.f), r.Range(-2.f, 2.f)};
        if (intent == Intent::Almost) {
            // Keeps the first three tenths of the points, but at least two: 40 points become 12.
            path.resize(std::max<size_t>(2, path.size() * 3 / 10));  // the right part, far too short
        } else if (intent == Intent::OffTarget) {
            // The same shape, well away from the part, inside the picture.
            const float dx = path.front().x < 360 ? 260.f : -260.f;
            for (Vec2& p : path) p = {std::clamp(p.x + dx, 30.f, 690.f), std::clamp(p.y + 180.f, 300.f, 1050.f)};
        }
        // Remembered so that a stroke the game never took can be told from one it refused: if the
        // count has not moved after the drag, nothing was drawn.
        const int begun = GameManager::Ins->drawTime;
        driver_.Drag(path);
        driver_.Step();
        if (PlayerController::Ins->IsWin) return Intent::Win;
        if (GameManager::Ins->drawTime == begun) return Intent::NotDrawn;  // something covered the picture
        StrokeFeedback* cue = PlayerController::Ins->strokeFeedback.Get();
        return cue && cue->IsShowing() && cue->Kind() == StrokeVerdict::Almost ? Intent::Almost : Intent::OffTarget;
    }

    // Asks for the hint through the button and watches the video when one is asked for (an
    // edition without networks gives the hint at once); true when the hint shows.
    bool TakeHint(Truth& truth) {
        GamePlayPanelController* panel = GamePlayPanelController::Ins;
        // Without a visible button the player gets no hint, and no time passes in the game.
        if (!panel || !panel->hintButton || !panel->hintButton->gameObject().ActiveInHierarchy()) return false;
        TapObject(driver_, &panel->hintButton->gameObject());
        driver_.Step(2);
        truth.advertsShown += WatchAdverts();
        driver_.Step(2);
        return GameManager::Ins->IsUseHint;
    }

    void NextLevel() {
        GamePlayPanelController* panel = GamePlayPanelController::Ins;
        // The panel's animation, the win moment and the rate prompt are cleared in this order
        // before the tap, so that none of them is in the way of the next button.
        driver_.StepUntil([panel] { return !panel->IsAnimRuning; }, 240);
        // The rate prompt may open once the win moment is over.
        if (WinMoment* moment = GameManager::Ins->winMoment.Get()) driver_.StepSeconds(moment->Length() + 0.1);
        DismissRatePrompt(driver_);
        TapObject(driver_, panel->nextButton ? &panel->nextButton->gameObject() : nullptr);
    }

    // With a collector, waits (in real time) until it has taken every event; false if it has not.
    bool Deliver(double seconds) {
        EventCollector* c = e().FindService<EventCollector>();
        if (!c || !c->queue()) return true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // An empty queue is not enough, as a batch may still be on its way. The limit uses the
        // real clock because delivery takes real time, while the game's clock moves only when
        // stepped.
        while (c->queue()->Count() > 0 || c->IsSending()) {
            if (std::chrono::steady_clock::now() > until) return false;
            driver_.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

private:
    HeadlessDriver driver_;
};

// The player sets are written as their sizes. Levels come out in rising order from the map, and
// sessions_per_install is a list of pairs: [3, 12] means twelve players had three sessions each.
nlohmann::json TruthJson(const Truth& t, int players, int sessions) {
    nlohmann::json levels = nlohmann::json::array();
    for (const auto& [n, lv] : t.levels) {
        levels.push_back({{"level", n},
                          {"reached", lv.reached.size()},
                          {"completed", lv.completed.size()},
                          {"completions", lv.completions},
                          {"hint_players", lv.hinted.size()},
                          {"won_with_hint", lv.wonWithHint},
                          {"draws", lv.draws},
                          {"refused", lv.refused},
                          {"almost", lv.almost},
                          {"stopped", lv.stopped},
                          {"stopped_after_win", lv.stoppedAfterWin}});
    }
    nlohmann::json spi = nlohmann::json::array();
    for (const auto& [n, c] : t.sessionsPerInstall) spi.push_back({n, c});
    return {{"players", players},
            {"sessions", sessions},
            {"levels", levels},
            {"sessions_per_install", spi},
            {"adverts_shown", t.advertsShown}};
}

}  // namespace

SimulationResult RunSimulatedPlayers(const SimulationOptions& o, std::ostream& progress) {
    SimulationResult result;
    result.ok = true;
    Truth truth;
    std::error_code ec;
    std::filesystem::create_directories(o.out, ec);
    for (int p = 0; p < o.players; ++p) {
        // Each player's random stream depends only on the seed and the player's index, so adding
        // players does not change the choices drawn for earlier ones.
        Random r(o.seed * 1000003u + static_cast<uint64_t>(p));
        const double skill = r.Range(0.05f, 1.f);
        char name[32];
        std::snprintf(name, sizeof name, "player-%05d", p + 1);
        const auto folder = o.out / name;
        // Lives outside the session loop: this is the player's saved game from one session to the
        // next.
        MemoryStore store;
        DateTime when = DateTime::FromLocal(2027, 1, 1, 8).AddSeconds(r.Range(0.f, 6.f * 86400.f));
        int furthest = 0, sessions = 0;
        bool furthestWon = false, done = false;
        // done ends the player for good, while quit and a plain break from the level loop end only
        // the session.
        while (!done && sessions < o.maxSessions) {
            Session s(o, store, when, folder);
            if (!s.Start()) {
                progress << name << ": the game did not start" << std::endl;
                result.ok = false;
                break;
            }
            // Counted only after a successful start, so a player whose first start failed is left
            // out of the totals.
            ++sessions;
            bool quit = false;
            int level = GameManager::Ins->curLevelNum;
            for (;; level = LevelSequence::Next(level)) {
                GameManager* gm = GameManager::Ins;
                if (!s.WaitPlayable(level, truth)) {
                    progress << name << ": level " << level << " never became playable" << std::endl;
                    result.ok = false;
                    done = true;
                    break;
                }
                // The reference stays valid while other levels are added, since a std::map does
                // not move its entries.
                LevelTruth& lt = truth.levels[level];
                lt.reached.insert(p);
                if (gm->IsUseHint) lt.hinted.insert(p);  // level 1 shows its hint at once
                if (level > furthest) furthest = level, furthestWon = false;
                const double d = Difficulty(level);
                // For skill 0.5 on level 7, with difficulty about 0.52, this gives 0.3 + 0.325 -
                // 0.285 = 0.34. The limits leave even the weakest player some hope and the best
                // some risk.
                double chance = std::clamp(0.3 + 0.65 * skill - 0.55 * d, 0.06, 0.95);
                int failures = 0, refused = 0, almost = 0, notDrawn = 0;
                bool won = false;
                while (!won && !quit) {
                    // Better players think for less time: up to 6.6 seconds at skill 0.5, up to
                    // 3.1 at skill 1.
                    s.d().StepSeconds(1.0 + r.Value() * 7.0 * (1.3 - skill));  // looking, thinking
                    // TakeHint stands last because it taps the button and steps the game; it must
                    // run only when the player has failed twice and the roll says so.
                    if (!gm->IsUseHint && failures >= 2 && r.Value() < 0.5 * (1.0 - skill) && s.TakeHint(truth)) {
                        lt.hinted.insert(p);
                        chance = std::min(0.95, chance + 0.35);
                    }
                    // One roll decides on a win; a second splits the misses evenly. At a chance of
                    // 0.34 each kind of miss has 0.33.
                    const Intent meant = r.Value() < chance ? Intent::Win
                                         : r.Value() < 0.5  ? Intent::Almost
                                                            : Intent::OffTarget;
                    const Intent got = s.Draw(meant, r);
                    // Not counted as a failure, since the game saw no stroke. Whatever covered the
                    // picture is cleared and the player tries again; the 21st such try on a level
                    // ends the session.
                    if (got == Intent::NotDrawn) {
                        truth.advertsShown += s.WatchAdverts();
                        DismissRatePrompt(s.d());
                        if (++notDrawn > 20) quit = true;
                        continue;
                    }
                    if (got == Intent::Win) {
                        won = true;
                        break;
                    }
                    ++failures;
                    ++refused;
                    if (got == Intent::Almost) ++almost;
                    // Rolled after each failed stroke. At skill 0.5 and difficulty 0.52 it is
                    // about 0.06, and it grows with the square of the difficulty.
                    if (r.Value() < 0.02 + 0.3 * (1.0 - skill) * d * d) quit = true;  // put down while stuck
                }
                // Leaves before the sums below, so draws, refused and almost cover only levels
                // that ended in a win.
                if (!won) break;
                lt.completed.insert(p);
                lt.completions += 1;
                lt.draws += gm->drawTime;
                lt.refused += refused;
                lt.almost += almost;
                if (gm->IsUseHint) lt.wonWithHint += 1;
                result.levelsWon += 1;
                if (level == furthest) furthestWon = true;
                if (level >= o.maxLevel) {
                    s.d().StepSeconds(1.0);
                    done = true;
                    break;
                }
                // The player leaves without tapping next, so the furthest level stays the one just
                // won and may end up under stoppedAfterWin.
                if (r.Value() < 0.05) break;  // put down after a win
                s.NextLevel();
            }
            if (!s.Deliver(o.deliverySeconds)) result.undelivered += 1;
            // Must come after Deliver, which still steps the game, and before the session is
            // destroyed along with its store.
            store = static_cast<MemoryStore&>(s.e().Service<Store>());
            if (!done && r.Value() < 0.35) done = true;  // does not come back
            // The next session starts 1 to 41 hours after this one started, not after it ended.
            when = when.AddSeconds(3600.0 * (1 + r.Value() * 40));
        }
        if (furthest > 0) {
            // Each player who reached a level is counted once, at the furthest one, when no more
            // sessions follow.
            truth.levels[furthest].stopped += 1;
            if (furthestWon) truth.levels[furthest].stoppedAfterWin += 1;
        }
        if (sessions > 0) truth.sessionsPerInstall[sessions] += 1;
        result.players += sessions > 0 ? 1 : 0;
        result.sessions += sessions;
        progress << name << ": skill " << static_cast<int>(skill * 100) << ", " << sessions
                 << " sessions, furthest level " << furthest << std::endl;
    }
    std::ofstream(o.out / "truth.json") << TruthJson(truth, result.players, result.sessions).dump(1) << "\n";
    return result;
}
