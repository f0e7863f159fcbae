#pragma once
// A developer shortcut: in developer builds the key F9 opens the pop-up with the reset question
// (its confirm does nothing but log), so its look and its buttons can be checked in every
// language without reaching a screen that raises one.
#include "engine/scene/component.h"

namespace kelvara::notifications {

class PopUpPreviewShortcut : public engine::Component {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Notifications.PopUpPreviewShortcut";

    // Shows the sample; returns false when there is no pop-up.
    static bool ShowPreview();

protected:
    void Update() override;
};

// Registers the pop-up, the toast, the curtain and the shortcut by their full names.
void RegisterPopUpTypes();

}  // namespace kelvara::notifications
