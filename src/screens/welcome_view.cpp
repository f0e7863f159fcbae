#include "screens/welcome_view.h"

#include "core/config.h"
#include "engine/scene/fields.h"
#include "engine/scene/scene_object.h"
#include "engine/services/log.h"
#include "engine/storage/stored_settings.h"
#include "engine/ui/selectable.h"
#include "model/game_data.h"
#include "model/game_state_model.h"
#include "model/stored_settings_x.h"
#include "screens/code_input_view.h"
#include "screens/views_controller.h"
#include "server/metric_events.h"
#include "ui_toolkit/ui_tweens_extensions.h"

namespace kelvara::screens {

void WelcomeView::LoadFields(const engine::Fields& f) {
    OnboardingView::LoadFields(f);
    buttonNextStep = f.GetRef<engine::Button>("buttonNextStep");
    foregroundOverlay = f.GetRef("foregroundOverlay");
}

void WelcomeView::Init() {
    if (!buttonNextStep) return;
    engine::Handle<WelcomeView> self(this);
    buttonNextStep->onClick.Add([self] {
        if (self) self->OnNewGame();
    });
}

void WelcomeView::ShowForeground(bool shown) {
    if (foregroundOverlay) foregroundOverlay->SetActive(shown);
}

void WelcomeView::OfferNewGame() {
    if (buttonNextStep) tiralo::UITweensExtensions::FadeIn(*buttonNextStep, kButtonFadeInSeconds);
}

void WelcomeView::Activate() {
    OnboardingView::Activate();
    ActivateRoutine().Forget();
}

engine::Task<> WelcomeView::ActivateRoutine() {
    engine::Handle<WelcomeView> self(this);
    if (buttonNextStep) buttonNextStep->gameObject().SetActive(false);
    ShowForeground(true);
    ShowLoadBar();

    model::GameStateModel* model = Services().gameState;
    if (!model) {
        // Without the model nothing is known about the player: nothing is erased either.
        engine::Log::Warning("WelcomeView: no game state model to log in with");
        HideLoadBar();
        ShowForeground(false);
        co_return;
    }
    bool loggedIn = co_await model->Login();
    if (!self) co_return;
    IsLoggedIn = loggedIn;
    HideLoadBar();
    ShowForeground(false);

    if (IsLoggedIn) {
        co_await AfterLogin();
        co_return;
    }
    engine::StoredSettings::DeleteAll();
    // The erase must not turn the photo switches off for this first session: they read as off
    // when absent, while their default is on.
    model::StoredSettingsX::SetPhotoSavingDefaults();
    OfferNewGame();
}

engine::Task<> WelcomeView::AfterLogin() {
    engine::Handle<WelcomeView> self(this);
    OnboardingServices services = Services();
    model::GameStateModel* model = services.gameState;
    ShowForeground(true);
    ShowLoadBar();
    // An empty code: the server takes the player's own challenge.
    server::ResponseStatus status = co_await model->Refresh("");
    if (!self) co_return;
    HideLoadBar();
    services = Services();
    if (status == server::ResponseStatus::OK) {
        engine::Log::Info("Logged in to the challenge" + (model->ChallengeModel
                                                              ? " \"" + model->ChallengeModel->Title + "\""
                                                              : std::string()));
        if (!Config().General().loadStartupLogoFromResources && services.gameDataStorage &&
            model->ChallengeModel)
            services.gameDataStorage->DownloadStartupLogo(model->ChallengeModel->StartupLogoFilename);
        model->PushTokenAuthorize().Forget();
        if (services.views) services.views->ActivateByTypeName("HandView");
        if (services.analytics) services.analytics->LogEvent(server::KelvaraAnalyticsEventType::LOGIN_CUSTOM);
        co_return;
    }
    ShowForeground(false);
    // The player is known but has no challenge to play (or is no longer let in): the way in
    // is a new game with a challenge code. Connection failures have shown the reconnect screen.
    if (status == server::ResponseStatus::INVALID_TEAM_CODE || status == server::ResponseStatus::UNAUTHORIZED)
        OfferNewGame();
}

void WelcomeView::OnNewGame() {
    PlaySound("newgame");
    if (auto* views = Services().views) views->Activate<CodeInputView>();
    if (buttonNextStep) tiralo::UITweensExtensions::FadeOut(*buttonNextStep, kButtonFadeOutSeconds);
}

void WelcomeView::Deactivate() {
    OnboardingView::Deactivate();
    if (!IsLoggedIn) {
        ShowForeground(false);
        OfferNewGame();
    }
}

}  // namespace kelvara::screens
