#pragma once
// UserCreationView: the player's profile (name, avatar, acceptance of the terms); continue
// joins the challenge with the code of the code-input screen and goes on to the hand.
#include <random>
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/services/random.h"
#include "engine/tween/tween.h"
#include "screens/avatar_chooser.h"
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

class UserCreationView : public OnboardingView {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Views.UserCreationView";
    static constexpr const char* kAvatarsPrefix = AvatarChooser::kAvatarsPrefix;
    static constexpr const char* kTitleKey = "user_creation_title";
    static constexpr const char* kChooseAvatarTitleKey = "config_title_choose_avatar";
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

    bool IsChooserSliding() const { return chooser_.IsSliding(); }
    const std::string& titleKey() const { return titleKey_; }
    int avatarIconCount() const { return chooser_.IconCount(); }

private:
    void SetTitleKey(const std::string& key);
    engine::Task<> ShowAvatarOnButton();
    static engine::Task<server::ResponseStatus> RetryJoin(engine::Handle<UserCreationView> self,
                                                          engine::Handle<ReconnectView> reconnect,
                                                          std::string code, std::string avatar,
                                                          std::string name);

    AvatarChooser chooser_;
    std::string titleKey_ = kTitleKey;
    std::mt19937 random_{engine::Random::Engine()()};  // the program's chances: a headless run repeats
};

}  // namespace kelvara::screens
