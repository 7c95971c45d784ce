/*
 * Keeps one component across scene changes and starts the reminder planning from it. Awake decides
 * which instance stays: the first takes Ins and its object survives, a later one has its object
 * destroyed. Start and OnDestroy test Ins again, so a duplicate neither plans reminders nor clears
 * the survivor's pointer.
 */
#include "shell/NotificationController.h"

#include "platform/core/Engine.h"
#include "platform/core/Settings.h"
#include "platform/services/Device.h"
#include "shell/AlarmManager.h"

NotificationController* NotificationController::Ins = nullptr;

std::string NotificationController::ProductName() const {
    return productName.empty() ? engine().Service<platform::Device>().productName : productName;
}

void NotificationController::Awake() {
    if (!Ins) {
        Ins = this;
        engine().DontDestroyOnLoad(&gameObject());
    } else if (Ins != this) {
        engine().Destroy(&gameObject());
    }
}

void NotificationController::Start() {
    if (Ins != this) return;
    if (lstNoti.size() < 4)
        engine().log().Error("NotificationController: lstNoti holds " + std::to_string(lstNoti.size()) +
                             " texts, needs 4; the missing ones are empty");
    // The planning needs Ins, which Awake has set by now. A short list is logged but does not stop
    // it.
    AlarmManager::RegisterAlarm(engine());
}

void NotificationController::OnDestroy() {
    if (Ins == this) Ins = nullptr;
}

void NotificationController::LoadSettings(const platform::SettingsReader& s) {
    // A given list replaces the present texts whole, even when it is shorter; without the key they
    // stay, as the product name does.
    if (s.Has("lstNoti")) lstNoti = s.Strings("lstNoti");
    productName = s.String("productName", productName);
}

void NotificationController::SaveSettings(platform::SettingsWriter& w) const {
    w.Set("lstNoti", lstNoti);
    w.Set("productName", productName);
}

void RegisterNotificationComponents(platform::Engine& engine) {
    engine.componentTypes().Register<NotificationController>("NotificationController");
}

platform::GameObject* CreateNotificationController(platform::Engine& engine, const nlohmann::json& settings) {
    platform::GameObject* go = engine.CreateObject("NotificationController");
    // Settings go in before the component wakes, as a scene file would give them.
    go->SetActive(false);
    auto* ctl = go->AddComponent<NotificationController>();
    ctl->LoadSettings(platform::SettingsReader(settings, nullptr, &engine.log()));
    go->SetActive(true);
    return go;
}
