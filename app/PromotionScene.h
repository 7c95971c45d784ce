#pragma once
// The promotion in "GameScene": the manager with its video players, the tile in the bottom
// band beside the next button, the "more games" control of the settings popup, and the two
// full-screen panels above everything. Places come from the scene's layout like every other
// node; the "promotion" section of the settings file gives the sheet, store and cache values.
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

class SceneLayout;
namespace platform {
class Engine;
struct Texture;
class GameObject;
}  // namespace platform

// What the front end gives the promotion, set as an engine service before the scene is built;
// without it clips are not cached and the sheet host comes from the settings file alone.
struct PromotionEnvironment {
    std::filesystem::path dataFolder;
    // Decodes a downloaded picture (called off the frame); empty: the front end shows none.
    std::function<bool(std::string_view, platform::Texture&, std::string*)> decodeImage;
    std::string sheetHost;  // from the command line; wins over the settings file when set
};

// The tile, under the gameplay panel.
void BuildPromotionTile(platform::Engine& e, const SceneLayout& layout, const nlohmann::json& settings,
                        platform::GameObject* panel);
// The "more games" row in the settings popup's box.
void BuildMoreGamesControl(platform::Engine& e, const SceneLayout& layout, const nlohmann::json& settings,
                           platform::GameObject* box);
// The manager (a root made by `makeRoot`, inactive until the scene activates) and both panels
// under `canvas`.
void BuildPromotion(platform::Engine& e, const SceneLayout& layout, const nlohmann::json& settings,
                    platform::GameObject* canvas,
                    const std::function<platform::GameObject*(const std::string&)>& makeRoot);
