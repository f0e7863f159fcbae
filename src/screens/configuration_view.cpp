/*
 * Runs the settings screen: finds its widgets by path, fills them from the game state model and
 * writes edits back to it. Init connects the events, and Activate refreshes fields, language list
 * and avatar on every showing. The avatar and language panels slide over the screen and switch the
 * title key while open. Closing the language panel compares the model's language with
 * m_oldLanguage and reloads the texts on a difference. A confirmed reset waits for requests,
 * removes the player's data, clears the local storage and reloads the scene, in that order.
 */
#include "screens/configuration_view.h"

#include <algorithm>
#include <cctype>

#include "core/app_context.h"
#include "core/config.h"
#include "engine/async/task.h"
#include "engine/http/http_transport.h"
#include "engine/media/image.h"
#include "engine/scene/scene_object.h"
#include "engine/services/app_info.h"
#include "engine/services/log.h"
#include "engine/time/time.h"
#include "engine/tween/tween_shortcuts.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "localization/text_binding.h"
#include "model/game_data.h"
#include "model/game_state_model.h"
#include "notifications/notification_controller.h"
#include "notifications/pop_up.h"
#include "screens/message_targets.h"
#include "screens/profile_texts.h"
#include "screens/views_controller.h"

namespace kelvara::screens {

namespace {

// A missing object is logged and gives an empty handle; an object without a T gives an empty one
// with no log line. Init carries on either way, so later code tests the handle.
template <class T>
engine::Handle<T> At(engine::SceneObject& root, const char* path) {
    engine::SceneObject* o = root.Find(path);
    if (!o) {
        engine::Log::Warning(std::string("ConfigurationView: no \"") + path + "\"");
        return {};
    }
    return engine::Handle<T>(o->GetComponent<T>());
}

engine::Handle<engine::SceneObject> ObjectAt(engine::SceneObject& root, const char* path) {
    engine::SceneObject* o = root.Find(path);
    if (!o) engine::Log::Warning(std::string("ConfigurationView: no \"") + path + "\"");
    return o ? o->handle() : engine::Handle<engine::SceneObject>();
}

// An empty string counts as blank too, since all_of is true for an empty range. The unsigned char
// parameter matters: std::isspace is undefined for the negative values UTF-8 bytes can have as
// plain char.
bool IsBlank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

void ConfigurationView::Init() {
    InitAsync().Forget();
}

engine::Task<> ConfigurationView::InitAsync() {
    engine::Handle<ConfigurationView> self(this);
    OnboardingView::Init();
    engine::SceneObject& root = gameObject();
    title = At<engine::Text>(root, "Title");
    changeAvatarOverlay = ObjectAt(root, "ChangeAvatarOverlay");
    changeAvatarButton = At<engine::Button>(root, "Scroll View/Viewport/Content/ChangeAvatarClickableArea");
    avatarIcon = At<engine::Image>(root, "Scroll View/Viewport/Content/ChangeAvatarClickableArea/AvatarIcon");
    closeChangeAvatarButton = At<engine::Button>(root, "ChangeAvatarOverlay/CloseChangeAvatarOverlayButton");
    avatarIconsContainer = ObjectAt(root, "ChangeAvatarOverlay/AvatarIconsContainer");
    resetButton = At<engine::Button>(root, "Scroll View/Viewport/Content/ResetUserDataClickableArea");
    userNameInputField =
        At<engine::InputField>(root, "Scroll View/Viewport/Content/UserName/UserNameInputField");
    userMottoInputField =
        At<engine::InputField>(root, "Scroll View/Viewport/Content/UserMotto/UserMottoInputField");
    languageDropDown = At<localization::ExtendedDropDown>(
        root, "Scroll View/Viewport/Content/LanguageSelection/LanguageSelectionDropDown");
    changeLanguageOverlay = ObjectAt(root, "ChangeLanguageOverlay");
    if (changeLanguageOverlay)
        if (engine::SceneObject* anchor = changeLanguageOverlay->Find("ListAnchor"))
            listAnchor = anchor->handle();

    // The panel has no opening button of its own here: it follows the drop-down's expanding and
    // collapsing.
    if (auto* dropdown = languageDropDown.Get()) {
        dropdown->onExpanded.Add([self] {
            if (self) self->OpenLanguagePanel();
        });
        dropdown->onCollapsed.Add([self] {
            if (self) self->CloseLanguagePanel().Forget();
        });
    }
    if (changeAvatarButton)
        changeAvatarButton->onClick.Add([self] {
            if (self) self->OpenAvatarChooser();
        });
    if (closeChangeAvatarButton)
        closeChangeAvatarButton->onClick.Add([self] {
            if (self) self->CloseAvatarChooser().Forget();
        });
    if (resetButton)
        resetButton->onClick.Add([self] {
            if (self) self->ShowResetQuestion();
        });
    if (userNameInputField)
        userNameInputField->onEndEdit.Add([self](const std::string& text) {
            if (self) self->SaveNick(text);
        });
    if (userMottoInputField) {
        userMottoInputField->onEndEdit.Add([self](const std::string& text) {
            if (self) self->SaveMotto(text);
        });
    }

    auto fill = chooser_.Attach(
        changeAvatarOverlay, avatarIconsContainer, m_overlayWindowStepFromTop,
        [self](const std::string& key) {
            if (self) self->ChooseAvatar(key);
        },
        Services().objectStorage, engine::Handle<engine::Component>(this));
    co_await fill;
}

void ConfigurationView::Activate() {
    OnboardingView::Activate();
    ActivateAsync().Forget();
}

engine::Task<> ConfigurationView::ActivateAsync() {
    model::GameStateModel* model = Services().gameState;
    if (model) {
        // A blank stored name or motto leaves the field as it is. Filling it without notifying
        // keeps the screen's own values from coming back as edits.
        if (userNameInputField && !IsBlank(model->UserName()))
            userNameInputField->SetTextWithoutNotify(model->UserName());
        if (userMottoInputField && !IsBlank(model->UserMotto()))
            userMottoInputField->SetTextWithoutNotify(model->UserMotto());
        // This is the baseline CloseLanguagePanel compares with to decide whether the texts must
        // be loaded again.
        m_oldLanguage = model->Language();
    }
    // Left with a panel open (the back key): the screen comes back without it.
    if (!chooser_.IsSliding() && changeAvatarOverlay) changeAvatarOverlay->SetActive(false);
    if (!languageSlide_.IsActive() && changeLanguageOverlay) changeLanguageOverlay->SetActive(false);
    SetTitleKey(kDefaultTitleKey);
    RebuildLanguageOptions();
    co_await ShowCurrentAvatar();
}

// Sources in order of precedence: the configuredLanguage hook, the application context's backend
// connection, then the game state model. With none of them the result is empty, which
// LanguageOptionIndex turns into English.
std::string ConfigurationView::ConfiguredLanguage() const {
    if (configuredLanguage) return configuredLanguage();
    if (auto* context = core::KelvaraAppContext::Instance())
        return context->Config().BackendConnection().Language();
    model::GameStateModel* model = Services().gameState;
    return model ? model->Language() : std::string();
}

// Not interchangeable with LanguageOptionIndex: "fr" gives 2 here but 1 there, while "de", "en"
// and "zh" agree.
int ConfigurationView::GetCurrentLanguage() const {
    const std::string language = Lower(ConfiguredLanguage());
    if (language == "de") return 0;
    if (language == "en") return 1;
    return 2;
}

int ConfigurationView::LanguageOptionIndex(const std::string& language) {
    const std::string l = Lower(language);
    if (l == "de") return 0;
    if (l == "zh") return 2;
    return 1;
}

void ConfigurationView::RebuildLanguageOptions() {
    auto* dropdown = languageDropDown.Get();
    if (!dropdown) return;
    // Runs on every activation and after each language change, so old entries are cleared first;
    // otherwise the list would grow by three each time.
    dropdown->ClearOptions();
    // The demo plays in Chinese too, so the list offers it after German and English (the
    // language list's own order: 0 De, 1 En, 2 Zh).
    dropdown->AddOptions({Localized("lang_de"), Localized("lang_en"), Localized("lang_zh")});
    // Showing the language must never choose one: no change event here.
    dropdown->SetValueWithoutNotify(LanguageOptionIndex(ConfiguredLanguage()));
}

engine::Task<> ConfigurationView::ShowCurrentAvatar() {
    engine::Handle<ConfigurationView> self(this);
    model::GameStateModel* model = Services().gameState;
    if (!model || model->PlayerAvatarPath().empty()) co_return;
    auto sprite = co_await AvatarChooser::AvatarSprite(Services().objectStorage, model->PlayerAvatarPath());
    // The view or icon may be gone after the fetch. A picture that could not be had leaves the
    // present one in place.
    if (!self || !avatarIcon || !sprite) co_return;
    avatarIcon->SetSprite(sprite);
}

void ConfigurationView::SetTitleKey(const std::string& key) {
    titleKey_ = key;
    if (title) notifications::SetLocalizedKey(*title, key);
}

void ConfigurationView::SaveNick(const std::string& nick) {
    engine::Log::Info(userNameInputField ? userNameInputField->text() : nick);
    model::GameStateModel* model = Services().gameState;
    // A refused name never reaches the model. The field goes back to the stored name without
    // raising an event, and the error notice is sent even when there is no model to restore from.
    if (IsAcceptableName(nick, kMinNameLength)) {
        if (model) model->SetUserName(nick);
        return;
    }
    if (userNameInputField && model) userNameInputField->SetTextWithoutNotify(model->UserName());
    ExecuteOnAppContext<IRegisterErrorsHandling>(
        [](IRegisterErrorsHandling& t) { t.OnWrongUserNameEntered(); });
}

void ConfigurationView::SaveMotto(const std::string& motto) {
    // The server refuses a longer motto; the field shows what is kept.
    const std::string kept = TruncateUtf8(motto, kMaxMottoBytes);
    // Truncation only shortens, so a differing size means something was cut: 520 bytes come back
    // as 500 or fewer. The field is rewritten only then.
    if (kept.size() != motto.size() && userMottoInputField) userMottoInputField->SetTextWithoutNotify(kept);
    if (auto* model = Services().gameState) model->SetUserMotto(kept);
}

void ConfigurationView::OpenAvatarChooser() {
    if (chooser_.IsSliding() || !changeAvatarOverlay) return;
    PlaySound("click");
    const std::string current =
        Services().gameState ? Services().gameState->PlayerAvatarPath() : std::string();
    if (chooser_.Open(current)) SetTitleKey(kChooseAvatarTitleKey);
}

void ConfigurationView::ChooseAvatar(const std::string& path) {
    // The path must be stored before closing, because CloseAvatarChooser ends by showing the
    // avatar the model then holds.
    if (auto* model = Services().gameState) model->SetPlayerAvatarPath(path);
    CloseAvatarChooser().Forget();
}

engine::Task<> ConfigurationView::CloseAvatarChooser() {
    PlaySound("click");
    chooser_.Close(CachedTransform().rect().height);
    SetTitleKey(kDefaultTitleKey);
    co_await ShowCurrentAvatar();
}

void ConfigurationView::OpenLanguagePanel() {
    auto* dropdown = languageDropDown.Get();
    if (!changeLanguageOverlay) return;
    SetTitleKey(kLanguageTitleKey);
    if (dropdown && listAnchor)
        if (engine::SceneObject* list = dropdown->dropdownList()) {
            // The drop-down's own list moves under the anchor. Anchored to the top edge with a
            // zero width delta, it spans the anchor's full width, and the size delta gives it the
            // anchor's height.
            list->SetParent(listAnchor.Get(), false);
            auto& t = list->transform();
            t.SetAnchorMin({0, 1});
            t.SetAnchorMax({1, 1});
            t.SetPivot({0.5f, 1});
            t.SetLocalPosition({0, 0, 0});
            t.SetSizeDelta({0, listAnchor->transform().rect().height});
            t.SetAnchoredPosition({0, 0});
        }
    auto& panel = changeLanguageOverlay->transform();
    panel.SetAnchorMin({0, 0});
    panel.SetAnchorMax({1, 1});
    // Equal left and right offsets keep the parent's width and push the panel 1080 units to the
    // right; the top offset leaves the upper 256 units uncovered by default.
    panel.SetOffsetMin({kReferenceWidth, 0});
    panel.SetOffsetMax({kReferenceWidth, -m_overlayWindowStepFromTop});
    changeLanguageOverlay->SetActive(true);
    // Read only after the offsets are set, since they determine the anchored position. Only x goes
    // to 0, so the panel slides in sideways and keeps its height.
    engine::Vector2 target = panel.anchoredPosition();
    target.x = 0;
    languageSlide_.Kill();
    languageSlide_ = engine::TweenAnchoredPosition(panel, target, kLanguageOpenSeconds)
                         .SetEase(engine::TweenEase::InOutSine);
}

engine::Task<> ConfigurationView::CloseLanguagePanel() {
    engine::Handle<ConfigurationView> self(this);
    SetTitleKey(kDefaultTitleKey);
    if (changeLanguageOverlay) {
        auto& panel = changeLanguageOverlay->transform();
        engine::Vector3 target = panel.localPosition();
        // Closing moves down rather than back to the right: with a view 1920 high, the target y is
        // -1920.
        target.y = -CachedTransform().rect().height;
        // The completion callback holds the overlay's own handle and not the view, so it can hide
        // the overlay even if the view is gone.
        engine::Handle<engine::SceneObject> overlay = changeLanguageOverlay;
        languageSlide_.Kill();
        languageSlide_ = engine::TweenLocalPosition(panel, target, kLanguageCloseSeconds)
                             .SetEase(engine::TweenEase::InOutSine)
                             .OnComplete([overlay] {
                                 if (overlay) overlay->SetActive(false);
                             });
    }
    model::GameStateModel* model = Services().gameState;
    if (!model) co_return;
    // This method only detects that the model's language changed; it does not set it.
    // m_oldLanguage moves on only after the reload, so a second close with the same language loads
    // nothing.
    if (model->Language() != m_oldLanguage) {
        auto reload = ReloadTexts();
        co_await reload;
        if (!self) co_return;
        m_oldLanguage = model->Language();
        // The options themselves are texts of the language just loaded.
        RebuildLanguageOptions();
    }
    auto update = model->UpdateCardStates();
    co_await update;
}

engine::Task<> ConfigurationView::ReloadTexts() {
    if (loadLocalization) {
        auto load = loadLocalization();
        co_await load;
        co_return;
    }
    if (auto* context = core::KelvaraAppContext::Instance()) {
        auto load = context->LoadLocalization();
        co_await load;
    }
}

void ConfigurationView::ShowResetQuestion() {
    PlaySound("click");
    engine::Handle<ConfigurationView> self(this);
    // Cancel only closes the pop-up: its default when no cancel action is given.
    notifications::PopUpNotificationInfo info(false, "reset_title", "reset_text", "reset_confirm_text",
                                              "reset_cancel_text", {}, [self] {
                                                  if (self) self->ConfirmReset().Forget();
                                              });
    // The controller is preferred; the pop-up is addressed directly only without one. With
    // neither, the question is not shown and no reset can start from here.
    if (auto* controller = notifications::NotificationController::Instance())
        controller->ShowNotification(notifications::NotificationController::NotificationType::PopUp, info,
                                     false);
    else if (auto* popUp = notifications::PopUp::Instance())
        popUp->Show(info, false);
}

engine::Task<> ConfigurationView::ConfirmReset() {
    // A second confirmation while a reset runs is dropped. Each exit below on a living view must
    // clear resetRunning_, or no later reset could start.
    if (resetRunning_) co_return;
    engine::Handle<ConfigurationView> self(this);
    resetRunning_ = true;
    OnboardingServices services = Services();
    model::GameStateModel* model = services.gameState;
    if (!model) {
        resetRunning_ = false;
        co_return;
    }
    ShowLoadBar();
    // A name or motto send still on its way would reach the server after the removal and make
    // the player anew there: wait for the requests in flight first.
    engine::HttpTransport* http = transport ? transport : &engine::HttpTransport::Shared();
    const double until = engine::Time::unscaledTime() + kPendingSendSeconds;
    // Ends as soon as no request is open or after 15 seconds, so a stuck request cannot hold the
    // reset forever. Unscaled time keeps the limit running when the game's time scale is changed.
    auto idle = engine::WaitUntil(
        [http, until] { return http->Requests() == 0 || engine::Time::unscaledTime() > until; });
    co_await idle;
    if (!self) co_return;
    auto removal = model->DeletePlayerData();
    const bool removed = co_await removal;
    if (!self) co_return;
    // Local data is cleared only after the removal succeeded: a failure leaves the storage as it
    // was and the screen ready for another try.
    if (!removed) {
        HideLoadBar();
        resetRunning_ = false;
        engine::Log::Warning("ConfigurationView: the player's data could not be removed; nothing was reset");
        co_return;
    }
    if (services.gameDataStorage) services.gameDataStorage->ClearAll();
    engine::Log::Info("Player data removed; starting over");
    // The reload takes down the services that sent what is still in flight: let it land first.
    auto settled = engine::WaitUntil([http, until = engine::Time::unscaledTime() + kPendingSendSeconds] {
        return http->Requests() == 0 || engine::Time::unscaledTime() > until;
    });
    // The load bar stays up through this second wait, again of at most 15 seconds, because the
    // scene reload follows directly.
    co_await settled;
    if (!self) co_return;
    resetRunning_ = false;
    if (reloadScene)
        reloadScene();
    else
        engine::Application::ReloadScene();
}

}  // namespace kelvara::screens
