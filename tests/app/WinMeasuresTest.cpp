// What a win reports about its level: the completion event carries the play time first, then
// the hint, the strokes begun and the strokes refused (and of them, "almost"), as the game
// writes them into its analytics file.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "ads/API.h"
#include "gameplay/GameManager.h"
#include "gameplay/PlayerController.h"
#include "platform/backends/collector/EventCollector.h"
#include "platform/backends/simulated/DesktopServices.h"
#include "tests/app/GameFixture.h"
#include "tests/support/TempDir.h"

namespace {

using namespace platform;
using json = nlohmann::json;

struct Stroke {
    float x0, x1, y;
};

// The lines of the level completions of the analytics target in events.jsonl, in order.
std::vector<std::string> Completions(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        json j = json::parse(line, nullptr, false);
        if (j.is_object() && j["target"] == "analytics" && j["name"].get<std::string>().ends_with("_complete"))
            out.push_back(line);
    }
    return out;
}

}  // namespace

TEST(WinMeasures, TheCompletionCarriesHintStrokesAndRefusedStrokes) {
    // Fixture levels: the winning stroke runs from -1 to 1; -0.4..0.4 is too short and
    // -1.25..1.25 too long (on target, "almost"); y = 0.8 leaves the target. The cases are
    // played one after the other in one game: every level starts its counts again.
    struct Case {
        const char* name;
        int level;
        std::vector<Stroke> strokes;  // the last one wins
        double isUseHint, drawTime, drawAfterHint, refused, almost;
    };
    const Stroke win{-1, 1, 0}, off{-1, 1, 0.8f}, shortS{-0.4f, 0.4f, 0}, longS{-1.25f, 1.25f, 0};
    const Case cases[] = {Case{"level 1: the hint is shown at once", 1, {off, win}, 1, 2, 2, 1, 0},
                          Case{"level 2: no hint, two almost", 2, {shortS, off, longS, win}, 0, 4, 0, 3, 2},
                          Case{"level 2 again: won at once", 2, {win}, 0, 1, 0, 0, 0}};
    TempDir folder;
    GameFixture f(StoreAt(1));
    // Networks that never fill: no advert stands between the strokes.
    InstallSimulatedServices(f.engine(), R"({"admob":{"fillRate":0},"unity":{"fillRate":0},"reachability":"online"})");
    InstallEventCollector(f.engine(), folder.Path(), {});
    ASSERT_TRUE(f.d.LoadScene("Loading"));
    ASSERT_TRUE(f.d.StepUntil([] { return GameManager::Ins && GameManager::Ins->curLevel; }, 60 * 10));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        if (i > 0) GameManager::Ins->CreateLevel(c.level);
        f.d.Step(40);  // the level-change cover lifts
        for (const Stroke& s : c.strokes) {
            f.Stroke(s.x0, s.x1, s.y);
            f.d.Step(2);
        }
        ASSERT_TRUE(PlayerController::Ins->IsWin);
        const std::vector<std::string> lines = Completions(folder / "events.jsonl");
        ASSERT_EQ(lines.size(), i + 1);
        const std::string& line = lines.back();
        EXPECT_NE(line.find("\"name\":\"level_" + std::to_string(c.level) + "_complete\""), std::string::npos) << line;
        // The play time stays the first parameter, where a one-parameter service takes it.
        EXPECT_NE(line.find(R"("params":{"play_time":)"), std::string::npos) << line;
        const json p = json::parse(line)["params"];
        EXPECT_GT(p["play_time"].get<double>(), 0);
        EXPECT_EQ(p["IsUseHint"], c.isUseHint);
        EXPECT_EQ(p["DrawTime"], c.drawTime);
        EXPECT_EQ(p["DrawAfterHintTime"], c.drawAfterHint);
        EXPECT_EQ(p["RefusedStrokes"], c.refused);
        EXPECT_EQ(p["AlmostStrokes"], c.almost);
    }
    API::Ins = nullptr;
}
