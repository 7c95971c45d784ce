#pragma once
// The parts "GameScene" is built from, in the order BuildGame builds and wires them:
//
//   part               | file              | roots and objects
//   -------------------+-------------------+-----------------------------------------------
//   world              | GameWorld.cpp     | Main Camera, LevelParent, TutorialHand, WinEffect,
//                      |                   | GameManager, DymamicDataManager, PlayerController
//                      |                   | (Line, RefusedLine), WinMoment, SoundManager
//   panel              | GamePlayPanel.cpp | Canvas/GamePlayPanel: LevelText, AlmostWords, HintButton,
//                      |                   | SettingPopupButton, MoreGameTile, LevelChangeEffect
//   menu               | GamePlayPanel.cpp | .../SettingButton with its ButtonsParent
//   win group          | GamePlayPanel.cpp | .../WinGroup: WinCheck, NextButton, EndingCard
//   popups             | GamePopups.cpp    | Canvas/SettingPopup, Canvas/RatePopup,
//                      |                   | Canvas/NoticeBanner
//
// Each part reads its own sections of the settings file and returns what later parts wire to.
//
// The managers' `Ins` fields (GameManager, PlayerController, DymamicDataManager,
// GamePlayPanelController, SoundManager, CanvasManager) hold the instance while the scene
// exists. The scene's own components use them without a test: every manager is wired before
// any of them wakes and they go together, so none of their call-backs runs without the others.
// Code from outside the scene tests them.
#include <nlohmann/json.hpp>

#include "app/SceneNodes.h"

class GameManager;
class GamePlayPanelController;
class WinMoment;
class StrokeFeedback;
class SettingPopupController;
class RatePopupController;
namespace platform {
class Camera;
class Engine;
class GameObject;
}  // namespace platform

// What every part of the game scene is built with.
struct GameSceneBuild {
    platform::Engine& e;
    const nlohmann::json& settings;  // the whole of GameScene.json
    SceneRoots& roots;
    SceneNodes& ui;
};

struct GameWorld {
    platform::Camera* camera;
    platform::GameObject* tutorialHand;  // a root for now; BuildGame moves it under the panel
    GameManager* gameManager;
    WinMoment* winMoment;
    StrokeFeedback* strokeFeedback;  // the panel gives it the words of an almost stroke
};
// The world roots and the managers, wired to each other.
GameWorld BuildGameWorld(GameSceneBuild& b);

// The gameplay panel under `canvas`, with its settings menu and win group, wired to the world.
platform::GameObject* BuildGamePlayPanel(GameSceneBuild& b, platform::GameObject* canvas, const GameWorld& world);

// The settings popup under `canvas`.
SettingPopupController* BuildSettingPopup(GameSceneBuild& b, platform::GameObject* canvas);
// The rate prompt under `canvas`.
RatePopupController* BuildRatePopup(GameSceneBuild& b, platform::GameObject* canvas);
// The notice banner over everything under `canvas`.
void BuildNoticeBanner(GameSceneBuild& b, platform::GameObject* canvas);
