#pragma once
// ConfigurationView: the settings screen. Avatar, name, motto and language of the player, the
// sound, hints and photo switches, and the reset that removes the player and starts over.
// (The visual-effects showcase button is left out: that showcase scene is not part of the app.)
#include <functional>
#include <string>

#include "engine/scene/handle.h"
#include "engine/tween/tween.h"
#include "screens/avatar_chooser.h"
#include "screens/onboarding_services.h"

namespace engine {
class Button;
class HttpTransport;
class Image;
class InputField;
class SceneObject;
class Text;
}  // namespace engine
namespace kelvara::localization {
class ExtendedDropDown;
}

namespace kelvara::screens {

class ConfigurationView : public OnboardingView {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Views.ConfigurationView";
    static constexpr const char* kDefaultTitleKey = "config_title_default";
    static constexpr const char* kChooseAvatarTitleKey = "config_title_choose_avatar";
    static constexpr const char* kLanguageTitleKey = "config_change_language_title";
    static constexpr float kReferenceWidth = 1080;
    static constexpr float kLanguageOpenSeconds = 0.3f;
    static constexpr float kLanguageCloseSeconds = 0.25f;
    static constexpr size_t kMinNameLength = 3;
    // The game server keeps at most this many bytes of a motto.
    static constexpr size_t kMaxMottoBytes = 500;
    // A name or motto still on its way is awaited at most this long before a reset goes on.
    static constexpr float kPendingSendSeconds = 15;

    engine::Handle<engine::Text> title;
    engine::Handle<engine::SceneObject> changeAvatarOverlay;
    engine::Handle<engine::Button> changeAvatarButton;
    engine::Handle<engine::Image> avatarIcon;
    engine::Handle<engine::Button> closeChangeAvatarButton;
    engine::Handle<engine::SceneObject> avatarIconsContainer;
    engine::Handle<engine::Button> resetButton;
    engine::Handle<engine::InputField> userNameInputField;
    engine::Handle<engine::InputField> userMottoInputField;
    engine::Handle<localization::ExtendedDropDown> languageDropDown;
    engine::Handle<engine::SceneObject> changeLanguageOverlay;
    engine::Handle<engine::SceneObject> listAnchor;
    std::string m_oldLanguage;
    float m_overlayWindowStepFromTop = 256;

    void Init() override;
    void Activate() override;

    engine::Task<> InitAsync();
    engine::Task<> ActivateAsync();

    void SaveNick(const std::string& nick);
    void SaveMotto(const std::string& motto);
    // 0 for a configured language "de", 1 for "en", else 2.
    int GetCurrentLanguage() const;
    // The drop-down entry of a configured language: German, English, Chinese; English for any other.
    static int LanguageOptionIndex(const std::string& language);

    void OpenAvatarChooser();
    void ChooseAvatar(const std::string& path);
    engine::Task<> CloseAvatarChooser();
    void OpenLanguagePanel();
    engine::Task<> CloseLanguagePanel();
    void ShowResetQuestion();
    engine::Task<> ConfirmReset();

    const std::string& titleKey() const { return titleKey_; }
    int avatarIconCount() const { return chooser_.IconCount(); }
    bool IsLanguagePanelSliding() const { return languageSlide_.IsActive(); }
    bool IsResetRunning() const { return resetRunning_; }

    // What the screen uses besides its services; the application context's unless set.
    std::function<engine::Task<>()> loadLocalization;
    std::function<std::string()> configuredLanguage;
    std::function<void()> reloadScene;
    engine::HttpTransport* transport = nullptr;

private:
    void SetTitleKey(const std::string& key);
    void RebuildLanguageOptions();
    engine::Task<> ShowCurrentAvatar();
    engine::Task<> ReloadTexts();
    std::string ConfiguredLanguage() const;

    AvatarChooser chooser_;
    engine::Tween languageSlide_;
    std::string titleKey_ = kDefaultTitleKey;
    bool resetRunning_ = false;
};

}  // namespace kelvara::screens
