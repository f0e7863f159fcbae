/*
 * Runs the profile step of onboarding: it assigns a random avatar, lets the player choose another,
 * checks the name and the terms, and joins the challenge. The game state model holds the chosen
 * avatar, and the button's picture is always loaded from there. Continue passes code, avatar and
 * name to Join; success leads to Finish, while a connection or version failure hands the same
 * values to the reconnect screen for a retry. Coroutines and callbacks hold a handle to the view
 * and test it before touching members, because the view can be destroyed while they wait.
 */
#include "screens/user_creation_view.h"

#include "core/config.h"
#include "engine/media/image.h"
#include "engine/scene/fields.h"
#include "engine/scene/resources.h"
#include "engine/scene/scene_object.h"
#include "engine/services/log.h"
#include "engine/tween/tween_shortcuts.h"
#include "engine/ui/effects.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "model/game_data.h"
#include "model/game_state_model.h"
#include "notifications/pop_up.h"
#include "object_storage/object_storage_helper.h"
#include "screens/code_input_view.h"
#include "screens/message_targets.h"
#include "screens/views_controller.h"
#include "server/metric_events.h"
#include "ui_toolkit/ui_tweens_extensions.h"

namespace kelvara::screens {

namespace {
// Counts characters rather than bytes by skipping UTF-8 continuation bytes, those of the form
// 10xxxxxx. "Jör" has four bytes, J, 0xC3, 0xB6 and r; 0xB6 & 0xC0 is 0x80 and is skipped, which
// gives 3. An umlaut therefore counts once towards the minimum name length.
size_t CodePoints(const std::string& utf8) {
    size_t n = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}
}  // namespace

void UserCreationView::LoadFields(const engine::Fields& f) {
    OnboardingView::LoadFields(f);
    titleTxt = f.GetRef<engine::Text>("titleTxt");
    avatarButton = f.GetRef<engine::Button>("avatarButton");
    buttonNextScreen = f.GetRef<engine::Button>("buttonNextScreen");
    nameInput = f.GetRef<engine::InputField>("nameInput");
    privacyStatementToggle = f.GetRef<engine::Toggle>("privacyStatementToggle");
    privacyStatementBackground = f.GetRef("privacyStatementBackground");
    changeAvatarOverlay = f.GetRef("changeAvatarOverlay");
    avatarIconsContainer = f.GetRef("avatarIconsContainer");
    buttonCloseChangeAvatar = f.GetRef<engine::Button>("buttonCloseChangeAvatar");
    // The current value, 256 by default, is passed as the fallback for a missing field.
    m_overlayWindowStepFromTop = f.GetFloat("m_overlayWindowStepFromTop", m_overlayWindowStepFromTop);
}

void UserCreationView::Init() {
    InitAsync().Forget();
}

// Meant to run once per view, since each run adds a further set of click handlers and one tap
// would then start Continue twice.
engine::Task<> UserCreationView::InitAsync() {
    engine::Handle<UserCreationView> self(this);
    OnboardingView::Init();
    if (buttonNextScreen)
        buttonNextScreen->onClick.Add([self] {
            if (self) self->Continue().Forget();
        });
    if (avatarButton)
        avatarButton->onClick.Add([self] {
            if (self) self->OpenAvatarChooser();
        });
    if (buttonCloseChangeAvatar)
        buttonCloseChangeAvatar->onClick.Add([self] {
            if (self) self->CloseAvatarChooser().Forget();
        });
    if (privacyStatementBackground) privacyStatementBackground->SetActive(false);

    // Comes after the button handlers and is awaited last, so the buttons already respond while
    // this task is still running. A picked icon comes back through the callback as its object
    // store key.
    auto fill = chooser_.Attach(
        changeAvatarOverlay, avatarIconsContainer, m_overlayWindowStepFromTop,
        [self](const std::string& key) {
            if (self) self->ChooseAvatar(key);
        },
        Services().objectStorage, engine::Handle<engine::Component>(this));
    co_await fill;
}

void UserCreationView::Activate() {
    OnboardingView::Activate();
    ActivateAsync().Forget();
}

engine::Task<> UserCreationView::ActivateAsync() {
    co_await AssignRandomAvatar();
}

// Runs on each activation, so coming back to this screen draws a new avatar over an earlier
// choice. If the listing fails or is empty, the model keeps the avatar it has and the button shows
// that one.
engine::Task<> UserCreationView::AssignRandomAvatar() {
    engine::Handle<UserCreationView> self(this);
    OnboardingServices services = Services();
    if (!services.objectStorage || !services.gameState) co_return;
    std::vector<std::string> keys;
    try {
        auto list = services.objectStorage->ListObjects(kAvatarsPrefix);
        keys = co_await list;
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("UserCreationView: the avatars cannot be listed: ") + e.what());
    }
    if (!self) co_return;
    // Fetched again because the services may have changed while the listing was awaited.
    services = Services();
    if (!keys.empty() && services.gameState) {
        // Both bounds are inclusive, so five keys give indices 0 to 4. The check for an empty list
        // must come first, as size() - 1 would wrap around at zero.
        std::uniform_int_distribution<size_t> pick(0, keys.size() - 1);
        services.gameState->SetPlayerAvatarPath(keys[pick(random_)]);
    }
    co_await ShowAvatarOnButton();
}

engine::Task<> UserCreationView::ShowAvatarOnButton() {
    engine::Handle<UserCreationView> self(this);
    model::GameStateModel* model = Services().gameState;
    if (!model || model->PlayerAvatarPath().empty()) co_return;
    auto sprite = co_await AvatarChooser::AvatarSprite(Services().objectStorage, model->PlayerAvatarPath());
    // Without a sprite the button keeps its present picture.
    if (!self || !avatarButton || !sprite) co_return;
    if (auto* image = avatarButton->gameObject().GetComponent<engine::Image>()) image->SetSprite(sprite);
}

void UserCreationView::SetTitleKey(const std::string& key) {
    titleKey_ = key;
    if (titleTxt) notifications::SetLocalizedKey(*titleTxt, key);
}

void UserCreationView::OpenAvatarChooser() {
    if (IsChooserSliding() || !changeAvatarOverlay) return;
    PlaySound("click");
    const std::string current =
        Services().gameState ? Services().gameState->PlayerAvatarPath() : std::string();
    // The title changes only when the chooser reports that it opened; CloseAvatarChooser sets it
    // back.
    if (chooser_.Open(current)) SetTitleKey(kChooseAvatarTitleKey);
}

// The path must be stored before closing, because CloseAvatarChooser ends by reading it from the
// model to redraw the button.
void UserCreationView::ChooseAvatar(const std::string& path) {
    if (auto* model = Services().gameState) model->SetPlayerAvatarPath(path);
    CloseAvatarChooser().Forget();
}

engine::Task<> UserCreationView::CloseAvatarChooser() {
    PlaySound("click");
    chooser_.Close(CachedTransform().rect().height);
    SetTitleKey(kTitleKey);
    co_await ShowAvatarOnButton();
}

bool UserCreationView::IsValidName(const std::string& name) {
    return CodePoints(name) >= kMinNameLength;
}

// Stops at the first failure, so a short name with unaccepted terms reports only the name. A
// missing input field counts as an empty name and a missing toggle as terms not accepted.
bool UserCreationView::CheckNameAndTerms() {
    const std::string name = nameInput ? nameInput->text() : std::string();
    if (!IsValidName(name)) {
        ExecuteOnAppContext<IRegisterErrorsHandling>(
            [](IRegisterErrorsHandling& t) { t.OnWrongUserNameEntered(); });
        return false;
    }
    if (!privacyStatementToggle || !privacyStatementToggle->isOn()) {
        ExecuteOnAppContext<IRegisterErrorsHandling>(
            [](IRegisterErrorsHandling& t) { t.OnTermsOfServiceNotAccepted(); });
        return false;
    }
    return true;
}

engine::Task<> UserCreationView::Continue() {
    engine::Handle<UserCreationView> self(this);
    PlaySound("click", true);
    if (!CheckNameAndTerms()) co_return;
    OnboardingServices services = Services();
    if (!services.gameState) {
        engine::Log::Warning("UserCreationView: no game state model to join with");
        co_return;
    }
    // Without a code screen the join goes ahead with an empty code.
    auto* codeInput = services.views ? services.views->GetView<CodeInputView>() : nullptr;
    const std::string code = codeInput ? codeInput->GetCode() : std::string();
    const std::string name = nameInput ? nameInput->text() : std::string();
    ShowLoadBar();
    server::ResponseStatus status = co_await Join(code, services.gameState->PlayerAvatarPath(), name);
    if (!self) co_return;
    HideLoadBar();
    if (status == server::ResponseStatus::OK) {
        Finish();
        co_return;
    }
    // Only these two failures prepare a retry; after any other status the player simply stays on
    // this screen.
    if (status != server::ResponseStatus::CONNECTION_ERROR &&
        status != server::ResponseStatus::API_VERSION_MISMATCH)
        co_return;
    // The join never reached the server, so the reconnect screen's plain refresh would find no
    // challenge for the player: its retry joins again with the same code, avatar and name.
    auto* reconnect = services.views ? services.views->GetView<ReconnectView>() : nullptr;
    if (!reconnect) co_return;
    engine::Handle<ReconnectView> reconnectHandle(reconnect);
    // The strings are captured by value because the reconnect screen may call this long after
    // Continue has ended. The handles let RetryJoin notice when either screen is gone.
    reconnect->SetRefresh([self, reconnectHandle, code, avatar = services.gameState->PlayerAvatarPath(),
                           name] { return RetryJoin(self, reconnectHandle, code, avatar, name); });
}

// Static, with its arguments taken by value, so the coroutine owns all it needs and can test the
// view before using it. A view that is gone is reported as a connection error.
engine::Task<server::ResponseStatus> UserCreationView::RetryJoin(engine::Handle<UserCreationView> self,
                                                                 engine::Handle<ReconnectView> reconnect,
                                                                 std::string code, std::string avatar,
                                                                 std::string name) {
    if (!self) co_return server::ResponseStatus::CONNECTION_ERROR;
    server::ResponseStatus status = co_await self->Join(code, avatar, name);
    // Joined: later reconnects refresh the player's own challenge again. The reconnect screen
    // itself goes on to the hand.
    if (status == server::ResponseStatus::OK && reconnect) reconnect->SetRefresh(nullptr);
    // Finish does not run on this path, so the push token is authorized here instead.
    if (status == server::ResponseStatus::OK && self)
        if (auto* model = self->Services().gameState) model->PushTokenAuthorize().Forget();
    co_return status;
}

// The order matters: the refresh comes first, then the avatar and the name are set on the
// refreshed model. The returned status is that of the refresh alone. Without a model it is a
// connection error, which Continue treats like a lost connection.
engine::Task<server::ResponseStatus> UserCreationView::Join(std::string code, std::string avatar,
                                                            std::string name) {
    engine::Handle<UserCreationView> self(this);
    model::GameStateModel* model = Services().gameState;
    if (!model) co_return server::ResponseStatus::CONNECTION_ERROR;
    server::ResponseStatus status = co_await model->Refresh(code);
    if (!self) co_return status;
    OnboardingServices services = Services();
    // The logo is fetched only when a challenge is present and the configuration does not take it
    // from the resources.
    if (model->ChallengeModel && !Config().General().loadStartupLogoFromResources && services.gameDataStorage)
        services.gameDataStorage->DownloadStartupLogo(model->ChallengeModel->StartupLogoFilename);
    // The refresh put the server's avatar in place; setting ours again sends the choice.
    model->SetPlayerAvatarPath(avatar);
    if (status == server::ResponseStatus::OK) {
        engine::Log::Info("Joined the challenge" + (model->ChallengeModel
                                                        ? " \"" + model->ChallengeModel->Title + "\""
                                                        : std::string()));
        if (services.analytics)
            services.analytics->LogEvent(server::KelvaraAnalyticsEventType::SIGN_UP_CUSTOM);
    }
    // Sends the name together with the acceptance of the terms.
    model->SetUserName(name);
    co_return status;
}

// Does nothing unless a challenge is selected. Without a team state for the player the hand is not
// opened, but the push token is still authorized.
void UserCreationView::Finish() {
    OnboardingServices services = Services();
    auto gameData = services.gameDataStorage ? services.gameDataStorage->GameData() : nullptr;
    if (!gameData || !gameData->SelectedChallengeModel()) return;
    model::GameStateModel* model = services.gameState;
    if (model && model->TeamStatePlayer() && buttonNextScreen) {
        PlaySound("click", true);
        // Blocks a second tap, and with it a second join, during the 0.7 s fade. The hand is
        // opened only when the fade has ended.
        buttonNextScreen->SetInteractable(false);
        engine::Handle<UserCreationView> self(this);
        tiralo::UITweensExtensions::FadeOut(*buttonNextScreen, kFinishFadeSeconds, [self] {
            if (!self) return;
            if (auto* views = self->Services().views) views->ActivateByTypeName("HandView");
        });
    }
    // Not awaited, so it runs alongside the fade and does not delay the change to the hand.
    if (model) model->PushTokenAuthorize().Forget();
}

}  // namespace kelvara::screens
