/*
 * Gathers the services the hand needs into one struct of plain pointers and wraps the common uses
 * of them, so that a service that is not there leads to silence or a fallback instead of a crash.
 * The struct owns nothing and is a snapshot: a service created later shows up only in a newly
 * fetched struct.
 */
#include "card_play/hand_services.h"

#include <stdexcept>

#include "audio/audio_provider.h"
#include "core/app_context.h"
#include "localization/localization_provider.h"
#include "model/game_state_model.h"
#include "notifications/notification_controller.h"
#include "notifications/pop_up.h"
#include "screens/views_controller.h"
#include "server/backend_controller.h"

namespace kelvara::card_play {

HandServices HandContextServices() {
    HandServices s;
    s.views = screens::ViewsController::Current();
    auto* context = core::KelvaraAppContext::Instance();
    // Without a context the views controller may still be set, while the other pointers stay null.
    if (!context) return s;
    s.gameState = core::IfCreated([&]() -> model::GameStateModel& { return context->GameStateModel(); });
    s.audio = core::IfCreated([&]() -> audio::IAudioProvider& { return context->AudioProvider(); });
    s.analytics = core::IfCreated([&]() -> server::KelvaraAnalytics& { return context->Analytics(); });
    s.localization = core::IfCreated(
        [&]() -> localization::ILocalizationProvider& { return context->LocalizationManager(); });
    return s;
}

void HandServices::PlaySound(const std::string& name) const {
    if (audio) audio->Play(name);
}

std::string HandServices::Localize(const std::string& key) const {
    return localization ? localization->GetLocalizedText(key) : key + "***";
}

std::string HandServices::CurrentViewType() const {
    if (!views) return {};
    auto* current = views->CurrentlyActiveView();
    return current ? screens::ExactTypeName(*current) : std::string();
}

bool TellIfCardActionRefused(model::GameStateModel* gameState, bool discard) {
    // The verdict belongs to the last card action, so ask before another one is sent. No game
    // state counts as not refused.
    if (!gameState || !gameState->backendController().LastCardActionRefused()) return false;
    using notifications::NotificationController;
    // Without a notification controller nothing is shown, yet the result is still true: it reports
    // the refusal, not the notice.
    if (auto* notices = NotificationController::Instance())
        notices->ShowNotification(NotificationController::NotificationType::PopUp,
                                  notifications::PopUpNotificationInfo(
                                      true, "card_action_refused_title",
                                      discard ? "discard_limit_reached_text" : "card_action_refused_text", "",
                                      "", notifications::PopUp::kDefaultOkayKey),
                                  false);
    return true;
}

}  // namespace kelvara::card_play
