#pragma once
// Scene assembly: which objects the loading scene and "GameScene" hold and how they are wired.
// Values that a designer tunes (sprites, clips, curves, texts, pool size) and the layout of
// every object (places, sizes, fonts, colours, sorting orders; see SceneLayout.h) come from
// the settings files in app/settings/, read once at registration.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace platform {
class Engine;
}

struct SceneSettings {
    nlohmann::json game;           // app/settings/GameScene.json
    nlohmann::json loading;        // app/settings/Loading.json
    nlohmann::json notifications;  // app/settings/notifications.json
    nlohmann::json api;            // app/settings/API.json: the ads manager's settings
};

// Reads the settings files from `dir`; a missing or corrupt file is logged and read as {}.
SceneSettings LoadSceneSettings(platform::Engine& e, const std::filesystem::path& dir);
// One settings file, read the same way.
nlohmann::json ReadSettingsFile(platform::Engine& e, const std::filesystem::path& file);

// Registers every component type the scenes and level resources name.
void RegisterGameComponents(platform::Engine& e);

// Registers "Loading" and "GameScene" with the engine's scene manager.
void RegisterScenes(platform::Engine& e, const SceneSettings& settings);
