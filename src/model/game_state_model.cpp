/*
 * Holds the state of the game on the client and brings it in line with the server. Refresh fills
 * it from one reply, ChangeCardState and the smaller updates replace the parts their answers
 * carry, and the timeline calls fill TimelineEvents by group. Profile setters store the new value
 * and send it without waiting, while Refresh writes the fields directly so that nothing is sent
 * back. The constructor builds two controllers over one transport. Coroutines here store their
 * results in the model after waiting, so the model must outlive its running tasks.
 */
#include "model/game_state_model.h"

#include <algorithm>
#include <stdexcept>

#include "engine/services/log.h"
#include "engine/time/time.h"

namespace kelvara::model {

GameStateModel::GameStateModel(GameStateModelContext context) : context_(std::move(context)) {
    engine::HttpTransport& transport =
        context_.transport ? *context_.transport : engine::HttpTransport::Shared();
    // 1. Owned records and empty lists.
    timelineController_ = std::make_unique<server::TimelineController>(transport);
    // Using operator[] as a statement inserts an empty list, so the three groups exist before the
    // first fetch.
    TimelineEvents[TimelineEventsGroup::TEAM];
    TimelineEvents[TimelineEventsGroup::OTHER_TEAMS];
    TimelineEvents[TimelineEventsGroup::USER];
    // 2. The API client, with what the user data and configuration hold now.
    std::string language = context_.configuredLanguage ? context_.configuredLanguage() : std::string("En");
    backendController_ = std::make_unique<server::BackendController>(transport);
    // The API client receives the GUID and language as they are now. Later changes have to be
    // passed on, which SetUserGuid, SetLanguage and Refresh do.
    backendController_->SetAppContext(context_.apiBaseUrl, UserGuid(), language);
    // The timeline controller gets functions instead, which read the current Database and GUID
    // when called. They capture this, so the model must stay at the same address while the
    // controller uses them.
    timelineController_->SetContext(
        context_.apiBaseUrl, [this] { return Database; }, [this] { return UserGuid(); });
    // 3.
    CachePath = "cache";
    language_ = language;
}

std::string GameStateModel::UserGuid() const {
    return context_.userGuid ? context_.userGuid() : std::string();
}

void GameStateModel::SetUserGuid(const std::string& guid) {
    if (context_.setUserGuid) context_.setUserGuid(guid);
    // The client was given the old GUID as a value, so without this line it would keep that one.
    backendController_->userIdentityKey = guid;
}

namespace {
// Nobody waits for a profile detail: a failed send is logged by the API client once, as an
// error, and ends here rather than as an unhandled one.
engine::Task<> SendDetails(server::BackendController& backend, server::UserDetails details) {
    // The details are a by-value parameter and live as long as the send. The backend is a
    // reference and must outlive it.
    try {
        auto send = backend.SetUserDetails(std::move(details));
        co_await send;
    } catch (const std::exception&) {
    }
}
}  // namespace

void GameStateModel::SendDetail(const std::string& key, server::UserDetailValue value) {
    server::UserDetails details{{key, std::move(value)}};
    SendDetails(*backendController_, std::move(details)).Forget();
}

void GameStateModel::SetUserName(const std::string& value) {
    if (value != userName_) {
        // The name travels together with the acceptance of the EULA in a single update, which is
        // why SendDetail with its one key is not used here.
        server::UserDetails details{{"userName", value}, {"userAcceptedEULA", true}};
        SendDetails(*backendController_, std::move(details)).Forget();
    }
    // Stored whether or not the send succeeds, since nobody waits for its result.
    userName_ = value;
}

void GameStateModel::SetUserMotto(const std::string& value) {
    if (value != userMotto_) SendDetail("userMotto", value);
    userMotto_ = value;
}

void GameStateModel::SetEmail(const std::string& value) {
    if (value != email_) SendDetail("email", value);
    email_ = value;
}

void GameStateModel::SetPlayerAvatarPath(const std::string& value) {
    if (value != playerAvatarPath_) SendDetail("playerAvatarPath", value);
    playerAvatarPath_ = value;
}

void GameStateModel::SetLanguage(const std::string& value) {
    if (value != language_) SendDetail("language", value);
    language_ = value;
    // Set even when the language is unchanged, so the client and the model cannot differ after
    // this call.
    backendController_->language = value;
}

void GameStateModel::SetPushUserId(const std::string& value) {
    // Sent on each call, without the comparison the other setters make, so an unchanged id reaches
    // the server again.
    SendDetail("pushId", value);
    pushUserId_ = value;
}

void GameStateModel::SetQuestStates(QuestStateList quests) {
    // Sorted in the by-value parameter first, so the stored list is replaced by one already in
    // order.
    SortQuestStates(quests);
    questStates_ = std::move(quests);
}

void GameStateModel::SetMissionStates(QuestStateList missions) {
    SortQuestStates(missions);
    missionStates_ = std::move(missions);
}

std::vector<std::shared_ptr<LevelModel>> GameStateModel::SortLevels(
    std::vector<std::shared_ptr<LevelModel>> levels) {
    auto numbered = [](const std::shared_ptr<LevelModel>& l) { return l && l->LevelNumber != -1; };
    // Moves the bonus level (-1) and null entries behind the numbered levels. This must come
    // before the sort, whose comparison dereferences both pointers. For example, 3, -1, 1, 2
    // becomes 3, 1, 2 and -1, and after sorting 1, 2, 3, -1.
    auto bonusStart = std::stable_partition(levels.begin(), levels.end(), numbered);
    std::stable_sort(levels.begin(), bonusStart,
                     [](const auto& a, const auto& b) { return a->LevelNumber < b->LevelNumber; });
    return levels;
}

engine::Task<bool> GameStateModel::Login() {
    co_return co_await backendController_->Login();
}

engine::Task<server::LoginResult> GameStateModel::CheckLogin() {
    auto checking = backendController_->CheckLogin();
    co_return co_await checking;
}

engine::Task<bool> GameStateModel::ValidateTeamCode(std::string challengeCode) {
    co_return co_await backendController_->ValidateTeamCode(std::move(challengeCode));
}

engine::Task<ResponseStatus> GameStateModel::Refresh(std::string challengeCode) {
    auto [status, state] = co_await backendController_->FetchInitialState(std::move(challengeCode));
    // A wrong team code is an answer to the player's input and not a lost connection, so it
    // returns without asking for a reconnect.
    if (status == ResponseStatus::INVALID_TEAM_CODE) co_return status;
    // Both ways out of this block request a reconnect. A version mismatch keeps its own status,
    // and any other status without a state becomes CONNECTION_ERROR. The model's fields keep their
    // earlier values.
    if (!state) {
        engine::Log::Info("Could not fetch initial game state from server.");
        if (status == ResponseStatus::API_VERSION_MISMATCH) {
            ReconnectRequested.Invoke();
            engine::Log::Info("Network: Api Version Mismatch");
            co_return ResponseStatus::API_VERSION_MISMATCH;
        }
        engine::Log::Info("Network: request failed");
        ReconnectRequested.Invoke();
        co_return ResponseStatus::CONNECTION_ERROR;
    }

    // Straight to the fields: none of this sends a profile update.
    auto user = state->User ? state->User : std::make_shared<server::User>();
    // Default objects stand in for a missing user or challenge state, so the assignments below
    // reset the fields instead of leaving those of an earlier state.
    auto challengeState =
        user->ChallengeState ? user->ChallengeState : std::make_shared<server::ChallengeState>();
    TeamStateId = challengeState->TeamStateId;
    Database = state->OrganizationCode;
    if (challengeState->Challenge) {
        // A copy, so that sorting does not reorder the list in the reply. The level objects
        // themselves are shared between both lists.
        auto challenge = std::make_shared<model::ChallengeModel>(*challengeState->Challenge);
        challenge->Levels = SortLevels(challenge->Levels);
        ChallengeModel = std::move(challenge);
    } else {
        ChallengeModel = nullptr;
    }
    TotalSings = state->TotalSings;
    Superpowers = state->Superpowers;
    Teams = state->TeamStates;
    Deck = challengeState->CardStates;
    playerAvatarPath_ = user->PlayerAvatarPath;
    language_ = user->Language;
    backendController_->language = language_;
    if (context_.setConfiguredLanguage) context_.setConfiguredLanguage(language_);
    UserId = user->Id;
    ChallengeJoinedAtDateTime = challengeState->JoinedChallengeAtDateTime;
    userName_ = user->UserName;
    userMotto_ = user->UserMotto;
    email_ = user->Email;
    UserAcceptedEULA = user->AcceptedEULA;
    TimeInApp = user->TimeInApp;
    UserDiscardsToday = user->CurrentDiscards;
    // Stays empty when the server sent no challenge state data, which keeps "unknown" apart from
    // "not ended".
    HasEnded = state->ChallengeStateData ? state->ChallengeStateData->HasEnded : std::nullopt;
    HasStarted = state->ChallengeStateData ? state->ChallengeStateData->HasStarted : std::nullopt;
    SetQuestStates(state->QuestStates);
    SetMissionStates(state->MissionStates);

    // Comes after the configured language was set above, so the reload can use the new one. OK is
    // returned once it has finished.
    if (context_.reloadLocalization) co_await context_.reloadLocalization();
    co_return ResponseStatus::OK;
}

engine::Task<std::shared_ptr<server::CardActionPayload>> GameStateModel::ChangeCardState(
    std::shared_ptr<CardState> card, int newPlayState, std::optional<TimeSpan> lengthOfTimePlayed,
    std::function<void(std::shared_ptr<server::CardActionPayload>)> results) {
    // The card is dereferenced at once and must not be null. Its feedback, photo and quiz answer
    // are sent as they stand at this moment.
    auto answer = co_await backendController_->ChangeCardState(
        card->Id, newPlayState, card->SilderFeedback, card->TextFeedback, card->MultiChoiceFeedback,
        card->PhotoUrl, card->QuizAnswer, lengthOfTimePlayed);
    if (answer) {
        Deck = answer->CardStates;
        if (answer->DealtCard) dealtCard_ = answer->DealtCard;  // an answer without one keeps an unread one
        TotalSings = answer->TotalSings;
        Teams = answer->TeamStates;
        SetQuestStates(answer->quests);
        SetMissionStates(answer->missions);
        IsLevelUp = answer->IsLevelUp;
        LevelNumber = answer->CurrentLevelNumber;
        UserDiscardsToday = answer->CurrentDiscards;
        // True for a played card and false for any other accepted change, such as a discard.
        // Without an answer the earlier value stays.
        CardPlayedInfo->SuccessfullyPlayedCard = newPlayState == static_cast<int>(CardPlayState::Played);
    }
    // Called on failure as well, with a null answer, so the callback has to check for it.
    if (results) results(answer);
    co_return answer;
}

engine::Task<> GameStateModel::UpdateCardStates() {
    auto states = co_await backendController_->UpdateCardStates();
    // A failed request leaves the present deck in place.
    if (states) Deck = std::move(*states);
}

engine::Task<> GameStateModel::UpdateTimeInApp(
    std::function<void(std::shared_ptr<server::TimeActionAPIResults>)> results) {
    engine::Log::Info("<color=red>updating time in app...</color>");
    double now = engine::Time::time();
    // Sends the time since the last call, or the whole clock value while timeInAppSinceStart is 0.
    // Starting from 0, calls at 40 and 100 send 40 and 60.
    double additional = timeInAppSinceStart != 0 ? now - timeInAppSinceStart : now;
    // Moved on before the wait, so a second call made during the request does not count the same
    // time twice.
    timeInAppSinceStart = now;
    auto answer = co_await backendController_->UpdateTimeInApp(static_cast<float>(additional));
    if (answer) TimeInApp = answer->TimeInApp;
    if (results) results(answer);
}

engine::Task<bool> GameStateModel::SavePhotoUrl(int cardStateId, std::string photoUrl) {
    co_return co_await backendController_->SavePhotoUrl(cardStateId, std::move(photoUrl));
}

engine::Task<std::pair<bool, std::optional<std::string>>> GameStateModel::QuizValidate(int cardStateId,
                                                                                       std::string answer) {
    co_return co_await backendController_->QuizValidate(cardStateId, std::move(answer));
}

engine::Task<std::shared_ptr<server::ProfileScreenInfoPayload>> GameStateModel::GetProfileScreenInfo() {
    co_return co_await backendController_->GetProfileScreenInfo();
}

engine::Task<bool> GameStateModel::RefreshTimeline(int pageIndex, bool userOnly, bool teamOnly) {
    auto [events, success] = co_await timelineController_->Fetch(pageIndex, userOnly, teamOnly);
    // userOnly takes precedence when both flags are set, and with neither the page belongs to the
    // other teams.
    auto group = userOnly   ? TimelineEventsGroup::USER
                 : teamOnly ? TimelineEventsGroup::TEAM
                            : TimelineEventsGroup::OTHER_TEAMS;
    if (events) {
        TimelineEventBaseModelList page = *events;
        std::stable_sort(page.begin(), page.end(), [](const auto& a, const auto& b) {
            // Null events go to the end, and two nulls count as equal, which keeps the ordering
            // valid for the sort. The rest run from newest to oldest.
            if (!a || !b) return a != nullptr && b == nullptr;
            return a->TimeStamp > b->TimeStamp;
        });
        auto& list = TimelineEvents[group];
        // The page is added behind those fetched before. Sorting covers the new page alone, so the
        // order across pages follows the order of the calls.
        list.insert(list.end(), page.begin(), page.end());
    }
    co_return success;
}

engine::Task<bool> GameStateModel::RefreshTimeLineAllEvents(int pageIndex) {
    auto [payload, success] = co_await timelineController_->FetchAllEvents(pageIndex);
    if (success && payload) {
        for (auto group :
             {TimelineEventsGroup::TEAM, TimelineEventsGroup::USER, TimelineEventsGroup::OTHER_TEAMS}) {
            auto it = payload->Data.find(group);
            // Replaces the group's list, where RefreshTimeline appends to it. A group absent from
            // the payload becomes empty; after a failed fetch the lists stay untouched.
            TimelineEvents[group] = it != payload->Data.end() ? it->second : TimelineEventBaseModelList{};
        }
    }
    co_return success;
}

engine::Task<> GameStateModel::RefreshTeamStates() {
    auto [teams, error] = co_await backendController_->UpdateTeamStates();
    // The error is not passed on: after a failure the old team list simply remains.
    if (teams) Teams = std::move(*teams);
}

engine::Task<> GameStateModel::PushTokenAuthorize() {
    co_await backendController_->PushTokenAuthorize();
}

engine::Task<bool> GameStateModel::DeletePlayerData() {
    // Asks the server to remove the data; nothing stored locally is cleared here.
    co_return co_await backendController_->RemoveUserData(UserId, UserGuid());
}

std::shared_ptr<SuperpowerModel> GameStateModel::SuperpowerFromIndex(int superPowerNumber) const {
    for (auto& s : Superpowers)
        if (s && s->SuperPowerNumber == superPowerNumber) return s;
    return nullptr;
}

std::shared_ptr<LevelModel> GameStateModel::GetLevelFromLevelNumber(int levelNumber) const {
    if (ChallengeModel) {
        // The map is built anew for this call and kept in a local variable so that the iterator
        // stays valid. Number -1 finds the bonus level.
        auto levels = ChallengeModel->LevelsByLevelNumber();
        auto it = levels.find(levelNumber);
        if (it != levels.end()) return it->second;
    }
    // Reached for an unknown number and also when no challenge is loaded, so callers must be ready
    // for the exception.
    throw std::out_of_range("Unknown level " + std::to_string(levelNumber));
}

std::shared_ptr<TeamState> GameStateModel::TeamStatePlayer() const {
    // Id 0 means the user has no team state, so the list is not searched.
    if (TeamStateId == 0) return nullptr;
    for (auto& t : Teams)
        if (t && t->Id == TeamStateId) return t;
    return nullptr;
}

std::shared_ptr<TeamModel> GameStateModel::GetUserTeam() const {
    for (auto& t : Teams)
        if (t && t->Id == TeamStateId) return t->Team;
    return nullptr;
}

std::string GameStateModel::GetMyTeamName() const {
    auto team = TeamStatePlayer();
    // No team gives an empty name without a localization lookup.
    if (!team) return "";
    std::string title = team->Team ? team->Team->Title : std::string();
    return context_.localize ? context_.localize(title) : title;
}

// Hands the dealt card over once: a second call returns null until ChangeCardState receives
// another dealt card.
std::shared_ptr<CardState> GameStateModel::DealtCard() {
    auto card = std::move(dealtCard_);
    dealtCard_ = nullptr;
    return card;
}

}  // namespace kelvara::model
