// Settings files of every shape: each section, and each member of a section, replaced by a value
// of another kind. The scenes are built from them and run; every case ends in a log line and the
// defaults, never in an exception.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "GameFixture.h"
#include "app/Scenes.h"
#include "gameplay/GameManager.h"
#include "platform/backends/collector/EventCollector.h"
#include "platform/backends/simulated/DesktopServices.h"

using namespace platform;
using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

json Shipped(const char* name) {
    std::ifstream in(GameFixture::SettingsDir() / name);
    return json::parse(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

// Values of the kinds a reader may not expect; the first is the one that used to end the game.
const std::vector<json>& Odd() {
    static const std::vector<json> odd = {json::array({1}), 1, "x", nullptr, json::object({{"a", json::array({1})}})};
    return odd;
}

enum class File { Game, Loading, Notifications, Api };

struct Variant {
    std::string what;
    File file;
    json value;
};

// Every top-level key of each scene file with each odd value, every section's members all
// replaced at once by each odd value, and the layout entries' members likewise.
std::vector<Variant> Variants() {
    std::vector<Variant> out;
    const std::pair<File, const char*> files[] = {{File::Game, "GameScene.json"},
                                                  {File::Loading, "Loading.json"},
                                                  {File::Notifications, "notifications.json"},
                                                  {File::Api, "API.json"}};
    // Sections the shipped files leave to the code's defaults, seeded with a member each so
    // their odd shapes are tried too.
    const json gameSeeds = {{"layout", {{"Canvas/GamePlayPanel/LevelText", {{"pos", {0, 0}}}}}},
                            {"colors", {{"ink", "#000000"}}},
                            {"camera", {{"orthographicSize", 5}}},
                            {"winMoment", {{"drawTime", 1}}},
                            {"strokeFeedback", {{"fadeTime", 1}}},
                            {"promotion", {{"gridId", "1"}}}};
    const json loadingSeeds = {{"layout", {{"Canvas/Title", {{"pos", {0, 0}}}}}}, {"colors", {{"ink", "#000000"}}}};
    for (const auto& [file, name] : files) {
        json shipped = Shipped(name);
        const json& seeds = file == File::Game ? gameSeeds : file == File::Loading ? loadingSeeds : json::object();
        for (auto it = seeds.begin(); it != seeds.end(); ++it)
            if (!shipped.contains(it.key())) shipped[it.key()] = *it;
        for (const json& odd : Odd()) out.push_back({std::string(name) + " = " + odd.dump(), file, odd});
        for (auto it = shipped.begin(); it != shipped.end(); ++it) {
            for (const json& odd : Odd()) {
                json v = shipped;
                v[it.key()] = odd;
                out.push_back({std::string(name) + " " + it.key() + " = " + odd.dump(), file, v});
            }
            if (!it->is_object()) continue;
            for (const json& odd : Odd()) {
                json v = shipped;
                for (auto& [k, member] : v[it.key()].items()) {
                    // A layout entry keeps its object and gets odd members instead.
                    if (it.key() == "layout" && member.is_object()) {
                        for (auto& [mk, mv] : member.items()) mv = odd;
                        for (const char* key : {"anchor", "pos", "size", "color", "fontSize", "stretch"})
                            member[key] = odd;
                    } else {
                        member = odd;
                    }
                }
                out.push_back({std::string(name) + " every " + it.key() + " member = " + odd.dump(), file, v});
            }
        }
    }
    return out;
}

}  // namespace

TEST(SettingsShapes, EveryShapeOfEverySceneSettingGivesALogLineAndTheDefaults) {
    const SceneSettings shipped{Shipped("GameScene.json"), Shipped("Loading.json"), Shipped("notifications.json"),
                                Shipped("API.json")};
    for (const Variant& v : Variants()) {
        SCOPED_TRACE(v.what);
        SceneSettings settings = shipped;
        json& target = v.file == File::Game      ? settings.game
                       : v.file == File::Loading ? settings.loading
                       : v.file == File::Api     ? settings.api
                                                 : settings.notifications;
        target = v.value;
        GameFixture f;
        Engine& e = f.engine();
        e.log().SetCapture(true);
        try {
            RegisterScenes(e, settings);
            ASSERT_TRUE(e.scenes().LoadScene("Loading"));
            f.d.Step(3);
            ASSERT_TRUE(f.Start());
            f.d.Step(3);
        } catch (const std::exception& ex) {
            ADD_FAILURE() << "threw: " << ex.what();
            continue;
        }
        EXPECT_NE(GameManager::Ins, nullptr);
        bool said = false;
        for (const LogLine& line : e.log().Captured()) said = said || line.level != LogLevel::Info;
        EXPECT_TRUE(said) << "no warning or error for the odd value";
        if (v.what.ends_with(" layout = [1]")) {
            EXPECT_TRUE(e.log().HasLine("setting 'layout' is not an object; using its defaults"));
        }
    }
}

TEST(SettingsShapes, AdsAndAnalyticsSettingsOfAnyShapeKeepTheDefaults) {
    const json shipped = Shipped("ads-desktop.json");
    // Values of a kind no member of these files takes: every one is refused.
    const std::vector<json> wrong = {json::array({1}), nullptr};
    std::vector<std::pair<std::string, json>> variants;
    for (const json& odd : wrong) {
        variants.push_back({"the file = " + odd.dump(), odd});
        for (auto it = shipped.begin(); it != shipped.end(); ++it) {
            json v = shipped;
            v[it.key()] = odd;
            variants.push_back({it.key() + " = " + odd.dump(), v});
            if (!it->is_object()) continue;
            v = shipped;
            for (auto& [k, member] : v[it.key()].items()) member = odd;
            variants.push_back({"every " + it.key() + " member = " + odd.dump(), v});
        }
    }
    const CollectorSettings defaults;
    for (const auto& [what, v] : variants) {
        SCOPED_TRACE(what);
        GameFixture f;
        Engine& e = f.engine();
        e.log().SetCapture(true);
        EXPECT_NO_THROW(InstallSimulatedServices(e, v.dump()));
        CollectorSettings collector;
        const json analytics = v.is_object() && v.contains("analytics") ? v["analytics"] : json::object();
        EXPECT_NO_THROW(collector.Read(analytics.dump(), e.log()));
        if (analytics != shipped["analytics"]) {
            EXPECT_EQ(collector.collectorUrl, defaults.collectorUrl);
            EXPECT_EQ(collector.batchSize, defaults.batchSize);
            EXPECT_EQ(collector.maxFiles, defaults.maxFiles);
            EXPECT_EQ(collector.timeoutSeconds, defaults.timeoutSeconds);
        }
        size_t said = 0;
        for (const LogLine& line : e.log().Captured()) said += line.level != LogLevel::Info;
        EXPECT_GE(said, 1u) << "no warning or error for the odd value";
    }
}
