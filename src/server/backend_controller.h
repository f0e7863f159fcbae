#pragma once
// The client of the game server's game-state interface: one HTTP request per game action,
// answers read into the server records, failures reported as a value, an error log line and,
// for most operations, a reconnect request (ReconnectRequested) that the view framework
// answers by showing its reconnect screen.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/async/task.h"
#include "engine/http/http_transport.h"
#include "engine/services/cloud_messaging.h"
#include "engine/services/event.h"
#include "model/card_state.h"
#include "model/record_types.h"
#include "model/team_state.h"
#include "server/backend_records.h"

namespace kelvara::server {

// A value of SetUserDetails: text, a flag (written "True"/"False"), or none (left out).
using UserDetailValue = std::optional<std::variant<std::string, bool>>;
using UserDetails = std::vector<std::pair<std::string, UserDetailValue>>;

class BackendController {
public:
    static constexpr int CurrentAPIVersion = 4;

    std::string apiBaseUrl;        // ends in "api/"
    std::string organizationName;  // OrganizationCode of the last fetched game state
    std::string userIdentityKey;   // the user GUID, lower-case hyphenated
    std::string language;          // "En", "De", "Zh"

    explicit BackendController(engine::HttpTransport& transport = engine::HttpTransport::Shared());

    void SetAppContext(std::string apiBaseUrl, std::string userIdentityKey, std::string language);
    // Where PushTokenAuthorize gets the device's push token.
    void SetCloudMessaging(std::shared_ptr<engine::CloudMessaging> cloudMessaging);
    // Culture for "sliderFeedback" and "lengthOfTimePlayed" ("de-DE", "en_US"); empty: the device's.
    void SetCulture(std::string culture);
    const std::string& Culture() const { return culture_; }

    // Raised when a failed operation wants the reconnect screen.
    engine::Event<> ReconnectRequested;

    // Fails its task (throws) on a failed request; callers do not wait for it.
    engine::Task<bool> SetUserDetails(UserDetails properties);
    // Fails its task when there is no push token; a failed request is logged and reconnects.
    engine::Task<> PushTokenAuthorize();
    engine::Task<bool> RemoveUserData(int userId, std::string userGuid);
    engine::Task<std::shared_ptr<CardActionPayload>> ChangeCardState(
        int cardStateToChangeId, int newCardState, float sliderFeedback, std::string textFeedback,
        std::string multiChoiceFeedback, std::string photoUrl, std::string quizAnswer,
        std::optional<model::TimeSpan> lengthOfTimePlayed);
    // Whether the last ChangeCardState was refused by the server (a 4xx answer, no reconnect).
    bool LastCardActionRefused() const { return lastCardActionRefused_; }
    engine::Task<std::optional<model::CardStateList>> UpdateCardStates();
    engine::Task<std::shared_ptr<TimeActionAPIResults>> UpdateTimeInApp(float additionalTimeInApp);
    // (state, error): the error element is always none; (none, none) on failure.
    engine::Task<std::pair<std::optional<model::TeamStateList>, std::optional<std::string>>>
    UpdateTeamStates();
    engine::Task<std::pair<ResponseStatus, std::shared_ptr<GameStateAPIResults>>> FetchInitialState(
        std::string challengeCode);
    engine::Task<std::shared_ptr<ProfileScreenInfoPayload>> GetProfileScreenInfo();
    engine::Task<bool> Login();
    // Login that keeps a failed request apart from a server that does not know the player.
    engine::Task<LoginResult> CheckLogin();
    engine::Task<bool> ValidateTeamCode(std::string challengeCode);
    engine::Task<bool> SavePhotoUrl(int cardId, std::string photoUrl);
    // (isCorrect, correctAnswer); (false, none) on failure.
    engine::Task<std::pair<bool, std::optional<std::string>>> QuizValidate(int cardId, std::string answer);

    // Number texts of the form fields: invariant (decimal point) and in the configured culture.
    // Shortest text that reads back to the same value, as the device's runtime writes numbers.
    static std::string FormatInvariant(float value);
    static std::string FormatInvariant(double value);
    std::string FormatForCulture(float value) const;
    std::string FormatForCulture(double value) const;

private:
    engine::HttpTransport* transport_;
    bool lastCardActionRefused_ = false;
    std::shared_ptr<engine::CloudMessaging> cloudMessaging_;
    std::string culture_;
};

}  // namespace kelvara::server
