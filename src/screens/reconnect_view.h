#pragma once
// ReconnectView: shown when the server cannot be reached; its retry refreshes the whole state.
#include <functional>

#include "engine/async/task.h"
#include "engine/scene/handle.h"
#include "screens/base_view.h"
#include "server/backend_records.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace kelvara::screens {

class ReconnectView : public BaseView {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Views.ReconnectView";
    static constexpr const char* kRetryButtonPath = "Content/NextScreenButtonClickableArea";
    static constexpr const char* kDescriptionPath = "Content/DescriptionTxt";
    static constexpr const char* kDescription = "Oops, something wrong happened. Try to reconnect.";
    static constexpr const char* kNoConnection = "No Connection to the Server";
    static constexpr const char* kUpdate = "Fresh app version is out! Please update.";

    using RefreshFunction = std::function<engine::Task<server::ResponseStatus>()>;
    // The refresh the retry awaits; by default the game state model's Refresh("").
    void SetRefresh(RefreshFunction refresh) { refresh_ = std::move(refresh); }

    void Init() override;
    void Activate() override;
    engine::Task<> Retry();

    engine::Text* description() const { return description_.Get(); }
    engine::Button* retryButton() const { return retryButton_.Get(); }

private:
    engine::Handle<engine::Button> retryButton_;
    engine::Handle<engine::Text> description_;
    RefreshFunction refresh_;
    bool retrying_ = false;
};

}  // namespace kelvara::screens
