#pragma once
// A headless engine with an Assets service rooted in a fresh temporary folder, plus the small
// components the prefab tests instantiate by type name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/assets/Assets.h"
#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/backends/png/PngDecoder.h"
#include "platform/core/Settings.h"

// Reads its settings and records what it saw when it woke, so a test can tell whether
// references were bound before Awake.
class Probe : public platform::Component {
public:
    float speed = 0;
    std::string label;
    platform::Handle<platform::GameObject> target;
    platform::Handle<Probe> peer;

    int awakeCount = 0;
    int enableCount = 0;
    std::string targetAtAwake;  // name of the bound target, "" when none
    bool peerAtAwake = false;
    std::string parentAtAwake;  // "" for a scene root
    int childCountAtAwake = -1;

    void LoadSettings(const platform::SettingsReader& s) override {
        speed = s.Float("speed", 0);
        label = s.String("label", "");
        s.ObjectRef("target", target);
        s.ComponentRef("peer", peer);
    }
    void SaveSettings(platform::SettingsWriter& w) const override {
        w.Set("speed", speed);
        w.Set("label", label);
        w.SetRef("target", target.Get());
        w.SetRef("peer", peer ? &peer->gameObject() : nullptr);
    }
    void Awake() override {
        ++awakeCount;
        targetAtAwake = target ? target->Name() : "";
        peerAtAwake = static_cast<bool>(peer);
        parentAtAwake = gameObject().Parent() ? gameObject().Parent()->Name() : "";
        childCountAtAwake = gameObject().ChildCount();
    }
    void OnEnable() override { ++enableCount; }
};

// Names a texture the way sprites do; a binder fills `texture`.
class TexHolder : public platform::Component {
public:
    std::string spritePath;
    platform::TextureRef texture;
    bool textureAtAwake = false;
    void LoadSettings(const platform::SettingsReader& s) override { spritePath = s.String("spritePath", ""); }
    void SaveSettings(platform::SettingsWriter& w) const override { w.Set("spritePath", spritePath); }
    void Awake() override { textureAtAwake = texture != nullptr; }
};

class AssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::temp_directory_path() / ("lastline_assets_" + std::string(info->test_suite_name()) +
                                                        "_" + info->name() + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "res");
        assets().SetRoot(dir / "res");
        d.engine().componentTypes().Register<Probe>("Probe");
        d.engine().componentTypes().Register<TexHolder>("TexHolder");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    platform::Assets& assets() { return d.engine().Service<platform::Assets>(); }
    platform::Engine& engine() { return d.engine(); }

    // Writes `text` to <dir>/<rel>, creating folders.
    void Write(const std::string& rel, const std::string& text) {
        const auto p = dir / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    void WritePrefab(const std::string& path, const nlohmann::json& j) { Write("res/" + path + ".json", j.dump()); }
    // A w x h RGBA picture whose pixels all differ, written as <res>/<path>.png.
    static platform::Texture Picture(int w, int h) {
        platform::Texture t;
        t.width = w;
        t.height = h;
        for (int i = 0; i < w * h; ++i)
            for (int c = 0; c < 4; ++c) t.rgba.push_back(static_cast<uint8_t>((i * 37 + c * 61 + 11) & 0xff));
        return t;
    }
    void WritePng(const std::string& path, int w, int h) {
        std::filesystem::create_directories((dir / "res" / path).parent_path());
        ASSERT_TRUE(platform::EncodePng(dir / "res" / (path + ".png"), Picture(w, h)));
    }
    bool HasErrorContaining(const std::string& part) const {
        for (const auto& l : d.CapturedLog())
            if (l.level == platform::LogLevel::Error && l.text.find(part) != std::string::npos) return true;
        return false;
    }
    int ErrorCount() const {
        int n = 0;
        for (const auto& l : d.CapturedLog()) n += l.level == platform::LogLevel::Error;
        return n;
    }
    size_t RootCount() { return engine().ActiveScene().Roots().size(); }

    std::filesystem::path dir;
    platform::HeadlessDriver d;
};
