#pragma once
// TutorialHintsController: the hint buttons of the hand screen and of the missions screen. A
// press explains the screen shown in an okay-only pop-up; the settings switch hides them.
#include "card_play/hand_services.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"

namespace engine {
class SceneObject;
}

namespace kelvara::notifications {

class TutorialHintsController : public engine::Component {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Notifications.TutorialHintsController";
    static constexpr const char* kHintsSettingKey = "HintsTutorial";

    // Set in the scene; when not, the objects named "HandViewHint" and "MissionViewHint".
    engine::Handle<engine::SceneObject> HandViewHint;
    engine::Handle<engine::SceneObject> MissionViewHint;

    // Binds the buttons' clicks and shows or hides them by the stored switch.
    void Init();
    void ToggleHints(bool isOn);
    void OnHintButtonClick();

    // A test or tool may hand the controller its own services; else the context's.
    void SetServices(const card_play::HandServices& services) {
        services_ = services;
        ownServices_ = true;
    }
    card_play::HandServices Services() const {
        return ownServices_ ? services_ : card_play::HandContextServices();
    }

    void LoadFields(const engine::Fields& fields) override;

private:
    void Bind(engine::Handle<engine::SceneObject>& hint, const char* name);

    card_play::HandServices services_;
    bool ownServices_ = false;
    bool bound_ = false;
};

}  // namespace kelvara::notifications
