/*
 * Fills a grid with one avatar button per key listed in the object store, and slides the panel
 * around that grid in and out. Attach stores the panel, grid and callback and hands over to Fill,
 * which loads the pictures one after another. The key kept in each icon's AvatarData is what Open
 * compares with the current path to choose the outlined icon. Open and Close share one tween: Open
 * refuses while it runs, Close replaces it.
 */
#include "screens/avatar_chooser.h"

#include <utility>
#include <vector>

#include "engine/media/image.h"
#include "engine/scene/fields.h"
#include "engine/scene/resources.h"
#include "engine/scene/scene_object.h"
#include "engine/services/log.h"
#include "engine/tween/tween_shortcuts.h"
#include "engine/ui/effects.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "object_storage/object_storage_helper.h"

namespace kelvara::screens {

void AvatarData::LoadFields(const engine::Fields& f) {
    Path = f.GetString("Path", Path);
}

engine::Task<std::shared_ptr<engine::Sprite>> AvatarChooser::AvatarSprite(
    dravel::ObjectStorageHelper* storage, std::string path) {
    // A null result does not stop Fill, which still creates the icon and passes the empty sprite
    // on.
    if (!storage || path.empty()) co_return nullptr;
    std::shared_ptr<engine::Texture2D> texture;
    try {
        auto load = storage->GetTexture(path);
        texture = co_await load;
    } catch (const std::exception& e) {
        // The object store is out of reach: the button keeps its designed empty look.
        engine::Log::Warning("Avatar " + path + " not loaded: " + e.what());
        co_return nullptr;
    }
    // The whole picture, pivot in the centre, 100 pixels a unit.
    co_return texture ? engine::Sprite::FromTexture(texture) : nullptr;
}

engine::Task<> AvatarChooser::Attach(engine::Handle<engine::SceneObject> panel,
                                     engine::Handle<engine::SceneObject> icons, float panelStepFromTop,
                                     std::function<void(const std::string&)> chosen,
                                     dravel::ObjectStorageHelper* storage,
                                     engine::Handle<engine::Component> owner) {
    overlay = panel;
    iconsContainer = icons;
    stepFromTop = panelStepFromTop;
    onChosen = std::move(chosen);
    return Fill(storage, owner);
}

engine::Task<> AvatarChooser::Fill(dravel::ObjectStorageHelper* storage,
                                   engine::Handle<engine::Component> owner) {
    if (!storage || !iconsContainer) co_return;
    std::vector<std::string> keys;
    try {
        auto list = storage->ListObjects(kAvatarsPrefix);
        keys = co_await list;
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("The avatars cannot be listed: ") + e.what());
        co_return;
    }
    // The chooser may have gone with its owner during the await, so this test uses the parameter
    // and comes before any member is read.
    if (!owner) co_return;
    for (const std::string& key : keys) {
        auto loading = AvatarSprite(storage, key);
        auto sprite = co_await loading;
        // owner is tested first because iconsContainer is itself a member of this chooser.
        if (!owner || !iconsContainer) co_return;
        engine::SceneObject* icon = engine::Resources::Instantiate(kAvatarTemplate, iconsContainer.Get());
        if (!icon) co_return;  // logged by the loader
        auto* data = icon->GetComponent<AvatarData>();
        if (!data) data = icon->AddComponent<AvatarData>();
        data->Path = key;
        if (auto* image = icon->GetComponent<engine::Image>()) image->SetSprite(sprite);
        // The closure holds a plain this, so owner is tested before onChosen is read. key is
        // captured by value because the list of keys ends with this coroutine.
        if (auto* button = icon->GetComponent<engine::Button>())
            button->onClick.Add([this, owner, key] {
                if (owner && onChosen) onChosen(key);
            });
        ++icons_;
    }
}

bool AvatarChooser::IsOpen() const {
    // Stays true during the closing slide, as the panel is deactivated only when that completes.
    return overlay && overlay->activeSelf();
}

bool AvatarChooser::Open(const std::string& currentPath) {
    if (slide_.IsActive() || !overlay) return false;
    auto& panel = overlay->transform();
    // Placed afresh on each opening, since Close leaves the panel moved down. With the anchors
    // stretched over the parent, equal x offsets of 1080 shift it right without changing its
    // width, and a stepFromTop of 256 lowers its top edge by 256.
    panel.SetAnchorMin({0, 0});
    panel.SetAnchorMax({1, 1});
    panel.SetOffsetMin({kReferenceWidth, 0});
    panel.SetOffsetMax({kReferenceWidth, -stepFromTop});
    overlay->SetActive(true);
    if (iconsContainer)
        for (AvatarData* data : iconsContainer->GetComponentsInChildren<AvatarData>(true))
            if (auto* outline = data->gameObject().GetComponent<engine::Outline>())
                outline->SetEnabled(data->Path == currentPath);
    // Read after the placing above, so only x changes during the slide and y keeps the step from
    // the top.
    engine::Vector2 target = panel.anchoredPosition();
    target.x = 0;
    slide_ = engine::TweenAnchoredPosition(panel, target, kOpenSeconds).SetEase(engine::TweenEase::InOutSine);
    return true;
}

void AvatarChooser::Close(float screenHeight) {
    if (!overlay) return;
    auto& panel = overlay->transform();
    engine::Vector3 target = panel.localPosition();
    target.y = -screenHeight;
    // Ends an opening slide that is still running, so that two tweens never move the panel at
    // once.
    slide_.Kill();
    // The callback gets its own handle, so it does not need this chooser to be alive when the
    // slide ends.
    engine::Handle<engine::SceneObject> panelObject = overlay;
    slide_ = engine::TweenLocalPosition(panel, target, kCloseSeconds)
                 .SetEase(engine::TweenEase::InOutSine)
                 .OnComplete([panelObject] {
                     if (panelObject) panelObject->SetActive(false);
                 });
}

}  // namespace kelvara::screens
