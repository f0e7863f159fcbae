#pragma once
// What the hand and the hand view reach through the application context: the game state, the
// sounds, the analytics, the localized texts and the views controller. A service the context
// does not hold (yet) is none; every caller checks.
#include <string>

namespace kelvara::model {
class GameStateModel;
}
namespace kelvara::audio {
class IAudioProvider;
}
namespace kelvara::server {
class KelvaraAnalytics;
}
namespace kelvara::localization {
class ILocalizationProvider;
}
namespace kelvara::screens {
class ViewsController;
}

namespace kelvara::card_play {

struct HandServices {
    model::GameStateModel* gameState = nullptr;
    audio::IAudioProvider* audio = nullptr;
    server::KelvaraAnalytics* analytics = nullptr;
    localization::ILocalizationProvider* localization = nullptr;
    screens::ViewsController* views = nullptr;

    void PlaySound(const std::string& name) const;
    // The localized text, or the key followed by "***" without a provider.
    std::string Localize(const std::string& key) const;
    // The exact type name of the screen shown now ("" when none).
    std::string CurrentViewType() const;
};

HandServices HandContextServices();

// After a card action that brought no result: when the server refused it (a 4xx answer), tells
// the player with a notice and returns true; false when the server could not be reached.
bool TellIfCardActionRefused(model::GameStateModel* gameState, bool discard);

}  // namespace kelvara::card_play
