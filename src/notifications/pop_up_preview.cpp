/*
 * Raises a sample pop-up on a key press in developer builds and registers the components of this
 * namespace's pop-ups. Update watches the key and calls ShowPreview, which needs a live PopUp
 * instance to show anything.
 */
#include "notifications/pop_up_preview.h"

#include "engine/input/input.h"
#include "engine/scene/type_registry.h"
#include "engine/services/app_info.h"
#include "engine/services/log.h"
#include "notifications/curtain.h"
#include "notifications/pop_up.h"

namespace kelvara::notifications {

bool PopUpPreviewShortcut::ShowPreview() {
    PopUp* popUp = PopUp::Instance();
    if (!popUp) return false;
    // The reset question: the longest confirm-and-cancel content the game has, in every language.
    PopUpNotificationInfo info(false, "reset_title", "reset_text", "reset_confirm_text", "reset_cancel_text",
                               "", [] { engine::Log::Info("Pop-up preview: confirmed"); });
    popUp->Show(info, false);
    return true;
}

// The build check comes first, so in other builds the key is not even read. The result of
// ShowPreview is dropped: without a pop-up the key press simply has no effect.
void PopUpPreviewShortcut::Update() {
    if (!engine::Application::isDeveloperBuild()) return;
    if (engine::Input::GetKeyDown(engine::KeyCode::F9)) ShowPreview();
}

void RegisterPopUpTypes() {
    auto& registry = engine::TypeRegistry::Instance();
    registry.RegisterComponent<PopUp>(PopUp::kFullTypeName);
    registry.RegisterComponent<PopUpLocal>(PopUpLocal::kFullTypeName);
    registry.RegisterComponent<Curtain>(Curtain::kFullTypeName);
    registry.RegisterComponent<PopUpPreviewShortcut>(PopUpPreviewShortcut::kFullTypeName);
}

}  // namespace kelvara::notifications
