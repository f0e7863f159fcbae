/*
 * Shows a start-up logo together with companion objects: they start transparent, fade in after a
 * configured delay, stay visible, fade out and give way to the welcome view. Activate prepares the
 * objects once, then leaves the timing to ActivateRoutine and Fade. Fade starts one independent
 * FadeObject per object and waits for the total time itself, so both must use the same durations.
 * The logo comes either from built-in resources or from a downloaded file, and LogoFileExists and
 * LoadLogo choose by the same setting.
 */
#include "screens/startup_logo_view.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/config.h"
#include "engine/media/image.h"
#include "engine/scene/fields.h"
#include "engine/scene/resources.h"
#include "engine/scene/scene_object.h"
#include "engine/services/log.h"
#include "engine/ui/image.h"
#include "engine/ui/sprite_assets.h"
#include "engine/ui/text.h"
#include "model/file_system_user_data_storage.h"
#include "screens/views_controller.h"
#include "screens/welcome_view.h"
#include "ui_toolkit/ui_tweens_extensions.h"

namespace kelvara::screens {

namespace {
std::string BuiltInLogoPath(const core::GeneralConfigModel& general) {
    return general.startupLogoResourceFolder + "/" + general.startupLogoNameInResources;
}

// Gives an empty path when there is no user data storage; LogoFileExists then reports that there
// is no logo.
std::string DownloadedLogoPath(const OnboardingServices& services) {
    return services.userData ? services.userData->StartupLogoFileLocation : std::string();
}

void SetAlpha(engine::SceneObject& object, float alpha) {
    if (auto* image = object.GetComponent<engine::Image>()) tiralo::UIElementFade::SetAlpha(image, alpha);
    if (auto* text = object.GetComponent<engine::Text>()) tiralo::UIElementFade::SetAlpha(text, alpha);
}
}  // namespace

void StartupLogoView::LoadFields(const engine::Fields& f) {
    OnboardingView::LoadFields(f);
    objectsToFade = f.GetRefs("objectsToFade");
    startupLogo = f.GetRef("startupLogo");
    maxImageWidth = f.GetFloat("maxImageWidth", maxImageWidth);
    maxImageHeight = f.GetFloat("maxImageHeight", maxImageHeight);
}

bool StartupLogoView::LogoFileExists() const {
    const auto& general = Config().General();
    if (general.loadStartupLogoFromResources) return engine::Resources::Exists(BuiltInLogoPath(general));
    std::string path = DownloadedLogoPath(Services());
    // With an error code, a path that cannot be examined counts as absent instead of throwing.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

engine::Vector2 StartupLogoView::FitInto(float width, float height, float maxWidth, float maxHeight) {
    // A side of zero or less gives no usable ratio, so the whole box is taken.
    if (width <= 0 || height <= 0) return {maxWidth, maxHeight};
    // With the default 700 x 700 box, 1400 x 700 gives a = 2 and a size of 700 x 350, while 350 x
    // 700 gives a = 0.5 and stays 350 x 700.
    float a = width / height;
    return a >= 1 ? engine::Vector2{maxWidth, maxWidth / a} : engine::Vector2{a * maxHeight, maxHeight};
}

std::shared_ptr<engine::Texture2D> StartupLogoView::LoadLogo() const {
    const auto& general = Config().General();
    if (general.loadStartupLogoFromResources)
        return engine::SpriteAssets::LoadTexture(BuiltInLogoPath(general));
    std::ifstream in(DownloadedLogoPath(Services()), std::ios::binary);
    // A file that cannot be opened gives null, which PrepareOnce logs.
    if (!in) return nullptr;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return engine::Texture2D::Decode(bytes);
}

void StartupLogoView::PrepareOnce() {
    if (prepared_) return;
    // Set before the work, so a later activation neither retries a failed logo nor adds the logo
    // to the list a second time.
    prepared_ = true;
    allFadableObjects = objectsToFade;
    if (startupLogo) allFadableObjects.push_back(startupLogo);
    for (auto& o : allFadableObjects)
        if (o) SetAlpha(*o, 0);

    if (!startupLogo) return;
    auto texture = LoadLogo();
    // The companions are already in the fade list, so they are still faded when the logo is
    // unreadable.
    if (!texture) {
        engine::Log::Warning("StartupLogoView: the start-up logo cannot be read");
        return;
    }
    if (auto* image = startupLogo->GetComponent<engine::Image>())
        image->SetSprite(engine::Sprite::FromTexture(texture));
    startupLogo->transform().SetSizeDelta(FitInto(static_cast<float>(texture->width()),
                                                  static_cast<float>(texture->height()), maxImageWidth,
                                                  maxImageHeight));
}

void StartupLogoView::Activate() {
    // Comes before the base class activation, so the objects are already transparent by then.
    PrepareOnce();
    OnboardingView::Activate();
    ActivateRoutine().Forget();
}

engine::Task<> StartupLogoView::ActivateRoutine() {
    engine::Handle<StartupLogoView> self(this);
    co_await engine::Delay(Config().General().startupLogoDelayBeforeFadein);
    // The view may have been destroyed during the delay, and Fade reads its members.
    if (!self) co_return;
    co_await Fade();
}

engine::Task<> StartupLogoView::Fade() {
    engine::Handle<StartupLogoView> self(this);
    const auto& general = Config().General();
    const float fade = general.startupLogosFadeSeconds;
    const float visible = general.startupLogosVisibleSeconds;
    // Each object runs on its own copy of the handle, so losing one does not disturb the others.
    // With a fade of 0.5 and a visible time of 2, the fade-outs start at 2.5 and the welcome view
    // comes at 3.
    for (auto& o : allFadableObjects) FadeObject(o, fade, visible).Forget();
    // The welcome screen comes when the logos have just faded out.
    co_await engine::Delay(2.0 * fade + visible);
    if (!self) co_return;
    if (auto* views = Services().views) views->Activate<WelcomeView>();
}

engine::Task<> StartupLogoView::FadeObject(engine::Handle<engine::SceneObject> object, float fade,
                                           float visible) {
    auto fadeTo = [](engine::SceneObject& o, bool in, float duration) {
        // An object can carry an image, a text or both; whichever is absent is skipped.
        for (engine::Graphic* g : {static_cast<engine::Graphic*>(o.GetComponent<engine::Image>()),
                                   static_cast<engine::Graphic*>(o.GetComponent<engine::Text>())}) {
            if (!g) continue;
            if (in)
                tiralo::UIElementFade::FadeIn(g, duration);
            else
                tiralo::UIElementFade::FadeOut(g, duration);
        }
    };
    if (!object) co_return;
    fadeTo(*object, true, fade);
    // The fade's own length, then the time it stays fully visible.
    co_await engine::Delay(fade + visible);
    if (!object) co_return;
    fadeTo(*object, false, fade);
}

}  // namespace kelvara::screens
