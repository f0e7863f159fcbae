#pragma once
// What the missions, timeline and team score screens use: the game state model, the object
// store for pictures, the views controller, the localized texts, whether the challenge is a team
// challenge and the device's culture. They come from the application context; a test hands a
// screen its own. The cards and rows of these screens ask the screen they sit under.
#include <functional>
#include <memory>
#include <string>

#include "engine/async/task.h"
#include "screens/base_view.h"

namespace kelvara::model {
class GameStateModel;
}
namespace dravel {
class ObjectStorageHelper;
}
namespace engine {
class Sprite;
class Component;
}  // namespace engine

namespace kelvara::screens {

class ViewsController;

struct ProgressServices {
    model::GameStateModel* gameState = nullptr;
    dravel::ObjectStorageHelper* objectStorage = nullptr;
    ViewsController* views = nullptr;
    std::function<std::string(const std::string&)> localize;  // never empty in Services()
    std::function<bool()> isMultiplayer;                      // true when not set
    std::function<bool()> contentReady;                       // the content data provider's IsReady
    std::string deviceCulture;                                // empty: the system's language
};

// The services of the running application context (those it does not hold are none).
ProgressServices ContextProgressServices();

class ProgressView : public BaseView {
public:
    void SetServices(ProgressServices services) {
        services_ = std::move(services);
        ownServices_ = true;
    }
    ProgressServices Services() const;
    std::string Localize(const std::string& key) const { return Services().localize(key); }

    // The services of the progress screen `component` sits under, else the context's.
    static ProgressServices ServicesFor(const engine::Component& component);

protected:
    void ShowLoadBar() const;
    void HideLoadBar() const;

private:
    ProgressServices services_;
    bool ownServices_ = false;
};

// A picture from the object store; none when there is no store or the picture could not be had
// (the store answers a missing or failed picture with an empty or 1 x 1 image).
engine::Task<std::shared_ptr<engine::Sprite>> FetchPicture(dravel::ObjectStorageHelper* storage,
                                                           std::string key);

// Registers the missions, timeline and team score screens and their parts by their full names.
void RegisterProgressScreenTypes();

}  // namespace kelvara::screens
