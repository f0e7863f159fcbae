#pragma once
// AvatarChooser: the sliding panel of avatar icons shared by the profile-creation and the
// settings screens. The owning view keeps it, hands it its panel and icon grid, and decides
// what a chosen avatar and the panel's titles mean.
#include <functional>
#include <memory>
#include <string>

#include "engine/async/task.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/tween/tween.h"

namespace engine {
class SceneObject;
class Sprite;
}  // namespace engine
namespace dravel {
class ObjectStorageHelper;
}

namespace kelvara::screens {

// On each avatar icon: the avatar's key in the object store.
class AvatarData : public engine::Component {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Views.AvatarData";
    std::string Path;
    void LoadFields(const engine::Fields& fields) override;
};

class AvatarChooser {
public:
    static constexpr const char* kAvatarsPrefix = "Preconfigured/Avatars/";
    static constexpr const char* kAvatarTemplate = "Prefabs/ConfigurationScreen/Avatar";
    static constexpr float kReferenceWidth = 1080;
    static constexpr float kOpenSeconds = 0.3f;
    static constexpr float kCloseSeconds = 0.25f;

    engine::Handle<engine::SceneObject> overlay;
    engine::Handle<engine::SceneObject> iconsContainer;
    float stepFromTop = 256;
    // A tap on an icon, with the avatar's key.
    std::function<void(const std::string&)> onChosen;

    // Wires the chooser to a screen's panel and icon list, then fills the list (see Fill).
    engine::Task<> Attach(engine::Handle<engine::SceneObject> panel,
                          engine::Handle<engine::SceneObject> icons, float panelStepFromTop,
                          std::function<void(const std::string&)> chosen,
                          dravel::ObjectStorageHelper* storage, engine::Handle<engine::Component> owner);
    // One icon per avatar under the avatars prefix, in list order. `owner` guards the awaits:
    // when it is gone the filling stops without touching this chooser.
    engine::Task<> Fill(dravel::ObjectStorageHelper* storage, engine::Handle<engine::Component> owner);
    // Slides the panel in from the right, the current avatar outlined; false (and nothing
    // happens) while a slide runs or without a panel.
    bool Open(const std::string& currentPath);
    // Slides the panel down out of a screen of `screenHeight` and hides it at the end.
    void Close(float screenHeight);
    bool IsSliding() const { return slide_.IsActive(); }
    bool IsOpen() const;
    int IconCount() const { return icons_; }

    // The whole picture of an avatar, or none.
    static engine::Task<std::shared_ptr<engine::Sprite>> AvatarSprite(dravel::ObjectStorageHelper* storage,
                                                                      std::string path);

private:
    engine::Tween slide_;
    int icons_ = 0;
};

}  // namespace kelvara::screens
