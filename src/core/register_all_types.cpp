/*
 * Fills the shared type registry with the components that scenes refer to by name.
 * RegisterAllTypes calls one registration function per area, engine types first, and adds two
 * single components itself. It has to run before a scene naming these types is loaded.
 */
#include "audio/audio_provider.h"
#include "card_play/base_card.h"
#include "card_play/card_play_view.h"
#include "card_play/hand_view.h"
#include "core/register_core_types.h"
#include "engine/audio/audio.h"
#include "engine/scene/type_registry.h"
#include "engine/ui/ui_types.h"
#include "localization/localization_provider.h"
#include "notifications/push_notification_controller.h"
#include "notifications/tutorial_controller.h"
#include "object_storage/object_storage_helper.h"
#include "screens/onboarding_services.h"
#include "screens/progress_view.h"
#include "screens/views_controller.h"
#include "ui_toolkit/register_ui_toolkit_types.h"

namespace kelvara::core {

void RegisterAllTypes() {
    engine::RegisterUiTypes();
    engine::RegisterAudioTypes();
    tiralo::RegisterUiToolkitTypes();
    audio::RegisterAudioTypes();
    localization::RegisterLocalizationTypes();
    // Brings in the server types as well, which is why they have no call of their own here.
    RegisterCoreTypes();
    // Registered directly under the name the class carries, as is the push controller at the end.
    engine::TypeRegistry::Instance().RegisterComponent<dravel::ObjectStorageHelper>(
        dravel::ObjectStorageHelper::kFullTypeName);
    screens::RegisterScreensTypes();
    screens::RegisterOnboardingTypes();
    screens::RegisterProgressScreenTypes();
    card_play::RegisterCardFaceTypes();
    card_play::RegisterHandViewTypes();
    card_play::RegisterCardPlayScreenTypes();
    notifications::RegisterTutorialTypes();
    engine::TypeRegistry::Instance().RegisterComponent<notifications::PushNotificationController>(
        notifications::PushNotificationController::kFullTypeName);
}

}  // namespace kelvara::core
