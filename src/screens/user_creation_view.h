#pragma once
// UserCreationView: the player's profile (name, avatar, acceptance of the terms); continue
// joins the challenge with the code of the code-input screen and goes on to the hand.
#include <random>
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/tween/tween.h"
#include "screens/onboarding_services.h"
#include "screens/reconnect_view.h"
#include "server/backend_records.h"

namespace engine {
class Button;
class InputField;
class SceneObject;
class Sprite;
class Text;
class Toggle;
}  // namespace engine

namespace kelvara::screens {

// On each avatar icon: the avatar's key in the object store.
class AvatarData : public engine::Component {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Views.AvatarData";
    std::string Path;
    void LoadFields(const engine::Fields& fields) override;
};

class UserCreationView : public OnboardingView {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Views.UserCreationView";
    static constexpr const char* kAvatarsPrefix = "Preconfigured/Avatars/";
    static constexpr const char* kAvatarTemplate = "Prefabs/ConfigurationScreen/Avatar";
    static constexpr const char* kTitleKey = "user_creation_title";
    static constexpr const char* kChooseAvatarTitleKey = "config_title_choose_avatar";
    static constexpr float kReferenceWidth = 1080;
    static constexpr float kOpenSeconds = 0.3f;
    static constexpr float kCloseSeconds = 0.25f;
    static constexpr float kFinishFadeSeconds = 0.7f;
    static constexpr size_t kMinNameLength = 3;

    engine::Handle<engine::Text> titleTxt;
    engine::Handle<engine::Button> avatarButton;
    engine::Handle<engine::Button> buttonNextScreen;
    engine::Handle<engine::InputField> nameInput;
    engine::Handle<engine::Toggle> privacyStatementToggle;
    engine::Handle<engine::SceneObject> privacyStatementBackground;
    engine::Handle<engine::SceneObject> changeAvatarOverlay;
    engine::Handle<engine::SceneObject> avatarIconsContainer;
    engine::Handle<engine::Button> buttonCloseChangeAvatar;
    float m_overlayWindowStepFromTop = 256;

    void Init() override;
    void Activate() override;
    void LoadFields(const engine::Fields& fields) override;

    // The routines behind Init and Activate (awaitable for tests).
    engine::Task<> InitAsync();
    engine::Task<> ActivateAsync();
    engine::Task<> AssignRandomAvatar();
    void OpenAvatarChooser();
    void ChooseAvatar(const std::string& path);
    engine::Task<> CloseAvatarChooser();
    // The name and terms check; delivers the message of the first failure.
    bool CheckNameAndTerms();
    static bool IsValidName(const std::string& name);
    engine::Task<> Continue();
    // Joins the challenge with `code` and sends the avatar and the name; reports the refresh.
    engine::Task<server::ResponseStatus> Join(std::string code, std::string avatar, std::string name);
    // When a challenge was joined: the hand (after the continue button's fade) and the push token.
    void Finish();

    bool IsChooserSliding() const { return slide_.IsActive(); }
    const std::string& titleKey() const { return titleKey_; }
    int avatarIconCount() const { return avatarIcons_; }

private:
    void SetTitleKey(const std::string& key);
    engine::Task<> ShowAvatarOnButton();
    engine::Task<std::shared_ptr<engine::Sprite>> AvatarSprite(std::string path);
    // The avatar keys of the object store; none (and one warning) when it cannot be reached.
    engine::Task<std::vector<std::string>> ListAvatars();
    static engine::Task<server::ResponseStatus> RetryJoin(engine::Handle<UserCreationView> self,
                                                          engine::Handle<ReconnectView> reconnect,
                                                          std::string code, std::string avatar,
                                                          std::string name);

    engine::Tween slide_;
    std::string titleKey_ = kTitleKey;
    int avatarIcons_ = 0;
    std::mt19937 random_{std::random_device{}()};
};

}  // namespace kelvara::screens
