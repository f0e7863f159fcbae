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
#include "screens/reconnect_view.h"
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
    auto checking = model->CheckLogin();
    server::LoginResult login = co_await checking;
    if (!self) co_return;
    IsLoggedIn = login == server::LoginResult::LoggedIn;
    loginFailed_ = login == server::LoginResult::Failed;
    HideLoadBar();
    ShowForeground(false);

    if (IsLoggedIn) {
        co_await AfterLogin();
        co_return;
    }
    if (loginFailed_) {
        // No answer is no verdict: the player's settings stay, and the retry logs in again.
        ReconnectToLogIn();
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
    model::GameStateModel* model = Services().gameState;
    ShowForeground(true);
    ShowLoadBar();
    // An empty code: the server takes the player's own challenge.
    auto refreshing = model->Refresh("");
    server::ResponseStatus status = co_await refreshing;
    if (!self) co_return;
    HideLoadBar();
    if (status == server::ResponseStatus::OK) {
        OnLoggedIn();
        if (auto* views = Services().views) views->ActivateByTypeName("HandView");
        co_return;
    }
    ShowForeground(false);
    // The player is known but has no challenge to play (or is no longer let in): the way in
    // is a new game with a challenge code.
    if (status == server::ResponseStatus::INVALID_TEAM_CODE ||
        status == server::ResponseStatus::UNAUTHORIZED) {
        OfferNewGame();
        co_return;
    }
    // The refresh has shown the reconnect screen; its retry goes the whole way again.
    ReconnectToLogIn();
}

void WelcomeView::OnLoggedIn() {
    OnboardingServices services = Services();
    model::GameStateModel* model = services.gameState;
    if (!model) return;
    engine::Log::Info("Logged in to the challenge" +
                      (model->ChallengeModel ? " \"" + model->ChallengeModel->Title + "\"" : std::string()));
    if (!Config().General().loadStartupLogoFromResources && services.gameDataStorage && model->ChallengeModel)
        services.gameDataStorage->DownloadStartupLogo(model->ChallengeModel->StartupLogoFilename);
    model->PushTokenAuthorize().Forget();
    if (services.analytics) services.analytics->LogEvent(server::KelvaraAnalyticsEventType::LOGIN_CUSTOM);
}

void WelcomeView::ReconnectToLogIn() {
    ViewsController* views = Services().views;
    auto* reconnect = views ? views->GetView<ReconnectView>() : nullptr;
    if (!reconnect) return;
    engine::Handle<WelcomeView> self(this);
    engine::Handle<ReconnectView> reconnectHandle(reconnect);
    reconnect->SetRefresh([self, reconnectHandle] { return RetryLogin(self, reconnectHandle); });
    if (views->CurrentlyActiveView() != reconnect) views->Activate<ReconnectView>();
}

engine::Task<server::ResponseStatus> WelcomeView::RetryLogin(engine::Handle<WelcomeView> self,
                                                             engine::Handle<ReconnectView> reconnect) {
    model::GameStateModel* model = self ? self->Services().gameState : nullptr;
    if (!model) co_return server::ResponseStatus::CONNECTION_ERROR;
    auto checking = model->CheckLogin();
    server::LoginResult login = co_await checking;
    if (!self) co_return server::ResponseStatus::CONNECTION_ERROR;
    if (login == server::LoginResult::Failed) co_return server::ResponseStatus::CONNECTION_ERROR;
    self->loginFailed_ = false;
    self->IsLoggedIn = login == server::LoginResult::LoggedIn;
    server::ResponseStatus status = server::ResponseStatus::UNAUTHORIZED;
    if (self->IsLoggedIn) {
        auto refreshing = model->Refresh("");
        status = co_await refreshing;
        if (!self) co_return status;
        // Still no state: the next retry logs in again.
        if (status == server::ResponseStatus::CONNECTION_ERROR ||
            status == server::ResponseStatus::API_VERSION_MISMATCH)
            co_return status;
    }
    // A verdict at last: later reconnects refresh the player's state as usual.
    if (reconnect) reconnect->SetRefresh(nullptr);
    if (status == server::ResponseStatus::OK) {
        self->OnLoggedIn();  // the reconnect screen itself goes on to the hand
    } else if (auto* views = self->Services().views) {
        // Unknown to the server, or without a challenge: the welcome screen offers a new game
        // (and erases the settings when the server does not know the player).
        views->Activate<WelcomeView>();
    }
    co_return status;
}

void WelcomeView::OnNewGame() {
    PlaySound("newgame");
    if (auto* views = Services().views) views->Activate<CodeInputView>();
    if (buttonNextStep) tiralo::UITweensExtensions::FadeOut(*buttonNextStep, kButtonFadeOutSeconds);
}

void WelcomeView::Deactivate() {
    OnboardingView::Deactivate();
    if (!IsLoggedIn && !loginFailed_) {
        ShowForeground(false);
        OfferNewGame();
    }
}

}  // namespace kelvara::screens
