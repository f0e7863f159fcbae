#include "card_play/hand_services.h"

#include <stdexcept>

#include "audio/audio_provider.h"
#include "core/app_context.h"
#include "localization/localization_provider.h"
#include "screens/views_controller.h"

namespace kelvara::card_play {

HandServices HandContextServices() {
    HandServices s;
    s.views = screens::ViewsController::Current();
    auto* context = core::KelvaraAppContext::Instance();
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

}  // namespace kelvara::card_play
