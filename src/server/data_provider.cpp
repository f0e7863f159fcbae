/*
 * Answers content look-ups by scanning, on each call, the state that the context's model function
 * returns. Card, team, level and superpower results are not cached, so they follow that state as
 * it changes, and without a model they come back empty or null. Goals and challenges are the
 * exception: they come from lists held in the object, which Reload empties. The rest sends push
 * requests, saves text to a file, recognises an HTML page received in place of data, and fills the
 * pause menu with developer information.
 */
#include "server/data_provider.h"

#include <fstream>

#include "engine/http/http_client.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/services/app_info.h"
#include "engine/services/log.h"
#include "engine/storage/persistent_folder.h"
#include "engine/ui/text.h"
#include "core/config_models.h"
#include "model/game_data.h"
#include "model/game_state_model.h"

namespace kelvara::server {

// Null both when no model function was given and when that function returns null, so callers need
// just one test. The pointer is fetched anew for each use and not kept.
model::GameStateModel* NewBackendDataProvider::Model() const { return context_.model ? context_.model() : nullptr; }

// An absent model gives an empty deck, which lets the card look-ups below loop without a test of
// their own. Single entries can still be null and are tested in each loop.
model::CardStateList NewBackendDataProvider::States() const {
    auto* m = Model();
    return m ? m->Deck : model::CardStateList{};
}

// A model alone is not enough: the challenge must have arrived too, since the level look-ups read
// from it.
bool NewBackendDataProvider::IsReady() const {
    auto* m = Model();
    return m && m->ChallengeModel != nullptr;
}

void NewBackendDataProvider::SendPush(const std::string& message) { SendPushAsync(message).Forget(); }

// The message is taken by value because the coroutine still logs it after the wait, when the
// caller's string may be gone. The provider must also outlive the request, as its members are used
// after the wait.
engine::Task<> NewBackendDataProvider::SendPushAsync(std::string message) {
    // The message is a path segment of our own making; it is sent as given.
    std::string url = (context_.apiBaseUrl ? context_.apiBaseUrl() : std::string()) + "push/" + message;
    engine::Log::Info("MySqlDP - SendPush: " + url);
    auto response = co_await engine::WebRequest::Get(url).SendAsync();
    if (response.ok()) {
        engine::Log::Info("Push - message: " + message);
    } else {
        engine::Log::Info("MySqlDP - SendPush error: " + response.ErrorText());
        SetError("SendPush", response.ErrorText());
    }
}

// Drops just the two lists held here. Cards, teams, levels and superpowers are read from the game
// state and stay available.
void NewBackendDataProvider::Reload() {
    _goals.clear();
    _challenges.clear();
}

std::vector<std::shared_ptr<model::SuperpowerModel>> NewBackendDataProvider::GetSuperpowerModels() const {
    auto* m = Model();
    return m ? m->Superpowers : std::vector<std::shared_ptr<model::SuperpowerModel>>{};
}

// Matches on SuperPowerNumber, not on the position in the list, and the first match wins. The
// result is the shared object itself, not a copy.
std::shared_ptr<model::SuperpowerModel> NewBackendDataProvider::GetSuperpowerModelById(int superpowerId) const {
    for (auto& s : GetSuperpowerModels())
        if (s && s->SuperPowerNumber == superpowerId) return s;
    return nullptr;
}

// Filters the list held in this object instead of the game state, so it gives nothing right after
// Reload.
std::vector<std::shared_ptr<model::GoalModel>> NewBackendDataProvider::GetGoalModelsBySuperpowerId(int superpowerId) const {
    std::vector<std::shared_ptr<model::GoalModel>> out;
    for (auto& g : _goals)
        if (g && g->SuperpowerId == superpowerId) out.push_back(g);
    return out;
}

// Gives one entry per state in deck order, so a card held by two states appears twice. The card
// itself is not tested, so an entry can be null.
std::vector<std::shared_ptr<model::CardModel>> NewBackendDataProvider::GetCardModels() const {
    std::vector<std::shared_ptr<model::CardModel>> out;
    for (auto& s : States())
        if (s) out.push_back(s->Card);
    return out;
}

// Hands out the result of GetCopy, while the list methods hand out the deck's own card objects,
// through which a change reaches the deck.
std::shared_ptr<model::CardModel> NewBackendDataProvider::GetCardModelById(int cardModelId) const {
    for (auto& s : States())
        if (s && s->Card && s->Card->Id == cardModelId) return s->Card->GetCopy();
    return nullptr;
}

std::vector<std::shared_ptr<model::CardModel>> NewBackendDataProvider::GetCardsBySuperpowerId(int superpowerId) const {
    std::vector<std::shared_ptr<model::CardModel>> out;
    for (auto& s : States())
        if (s && s->Card && s->Card->SuperpowerId == superpowerId) out.push_back(s->Card);
    return out;
}

// GoalId can be unset and is tested before it is read; such a card belongs to no goal, not even to
// goalId 0.
std::vector<std::shared_ptr<model::CardModel>> NewBackendDataProvider::GetCardsByGoalId(int goalId) const {
    std::vector<std::shared_ptr<model::CardModel>> out;
    for (auto& s : States())
        if (s && s->Card && s->Card->GoalId && *s->Card->GoalId == goalId) out.push_back(s->Card);
    return out;
}

std::map<int, std::shared_ptr<model::LevelModel>> NewBackendDataProvider::GetLevelModels() const {
    auto* m = Model();
    if (!m || !m->ChallengeModel) return {};
    return m->ChallengeModel->LevelsByLevelNumber();
}

// The map is keyed by level number, so finding an Id needs a walk through it: a level with number
// 3 and Id 41 is found here by 41, not by 3.
std::shared_ptr<model::LevelModel> NewBackendDataProvider::GetLevelModelById(int id) const {
    for (auto& [number, level] : GetLevelModels())
        if (level && level->Id == id) return level;
    return nullptr;
}

std::vector<std::shared_ptr<model::TeamModel>> NewBackendDataProvider::GetTeamModels() const {
    std::vector<std::shared_ptr<model::TeamModel>> out;
    for (auto& t : GetTeamStates())
        if (t) out.push_back(t->Team);
    return out;
}

model::TeamStateList NewBackendDataProvider::GetTeamStates() const {
    auto* m = Model();
    return m ? m->Teams : model::TeamStateList{};
}

// The result carries its leading slash: "abc" gives "/abc", while a missing or empty name gives
// "/Kelvara".
std::string NewBackendDataProvider::GetDbString(const std::optional<std::string>& db) const {
    return db && !db->empty() ? "/" + *db : std::string("/Kelvara");
}

// Missing game data is passed on as a missing name, so the fallback of the other overload applies
// to both cases.
std::string NewBackendDataProvider::GetDbString() const {
    auto data = context_.gameData ? context_.gameData() : nullptr;
    return GetDbString(data ? data->Database() : std::nullopt);
}

// Reads the name from the game state, not the game data, and adds neither slash nor fallback, so
// it is not interchangeable with GetDbString.
std::string NewBackendDataProvider::GetCurrentDB() const {
    auto* m = Model();
    return m ? m->Database : std::string();
}

std::vector<std::shared_ptr<model::OtherUser>> NewBackendDataProvider::GetTeamMembers() const {
    auto* m = Model();
    auto team = m ? m->TeamStatePlayer() : nullptr;
    return team ? team->Users : std::vector<std::shared_ptr<model::OtherUser>>{};
}

std::vector<std::shared_ptr<model::OtherUser>> NewBackendDataProvider::GetTeamMemberModelByTeamId(int) const {
    return GetTeamMembers();
}

// Searches just the list from GetTeamMembers; a user outside it gives null even if the id exists
// elsewhere.
std::shared_ptr<model::OtherUser> NewBackendDataProvider::GetTeamMemberById(int id) const {
    for (auto& u : GetTeamMembers())
        if (u && u->Id == id) return u;
    return nullptr;
}

int NewBackendDataProvider::GetCurrentTeamMembersLength() const { return static_cast<int>(GetTeamMembers().size()); }

// Takes the id of the state, not of its card: a state 12 holding card 5 is found here by 12, and
// its card by 5 in GetCardModelById.
std::shared_ptr<model::CardState> NewBackendDataProvider::GetCardStateById(int cardStateId) const {
    for (auto& s : States())
        if (s && s->Id == cardStateId) return s;
    return nullptr;
}

// Replaces the whole file if it exists. Binary mode keeps line endings exactly as they are in the
// content.
void NewBackendDataProvider::SaveToFile(const std::string& fileName, const std::string& content) const {
    std::ofstream out(engine::PersistentFolder::Path() / fileName, std::ios::binary | std::ios::trunc);
    out << content;
}

bool NewBackendDataProvider::IsDataIntegrityInvalid(const std::string& data) {
    static const std::string kPage = "<!DOCTYPE html>";
    // True means the data is bad. The match is exact and at the very start, so a leading space or
    // other letter case is not recognised; data shorter than the marker compares as different.
    if (data.compare(0, kPage.size(), kPage) == 0) {
        SetError("", data);
        return true;
    }
    return false;
}

void NewBackendDataProvider::SetError(const std::string&, const std::string&) {
    if (context_.hideErrorDialog) context_.hideErrorDialog();
}

std::string NewBackendDataProvider::DeveloperInformationText() const {
    auto data = context_.gameData ? context_.gameData() : nullptr;
    std::string t = "build " + engine::Application::version();
    t += ", Dev: " + std::string(core::BackendConnectionConfigModel::IsDev() ? "True" : "False");
    t += ", API: " + (context_.apiBaseUrl ? context_.apiBaseUrl() : std::string());
    t += "\n<color=blue>DB: " + GetCurrentDB();
    // Without game data this whole block is left out, and the selections further down test the
    // pointer again for the same reason.
    if (data) {
        t += "\nChallengeId: " + std::to_string(data->ChallengeId());
        t += "\nUserGuid: " + data->UserGuid();
        t += "\nUserName: " + data->UserName();
        t += "\nEmail: " + data->Email();
        t += "\nId: " + std::to_string(data->Id());
        t += "\nPushTimestamp: " + data->PushTimestamp.value_or("");
    }
    t += "\nPush AppId: " + (context_.pushAppId ? context_.pushAppId() : std::string());
    t += "\nPush Email: " + (context_.pushEmail ? context_.pushEmail() : std::string());
    t += " \n DeviceType: " + engine::Application::DeviceTypeName(engine::Application::deviceType());
    t += " \n DeviceName: " + engine::Application::deviceName();
    t += " \n DeviceModel: " + engine::Application::deviceModel();
    // Each selection needs the game data and then its own test; a missing one is printed as "==
    // NULL", so its absence can be read on the panel.
    auto challenge = data ? data->SelectedChallengeModel() : nullptr;
    t += challenge ? "\nSelectedChallengeModel.DB: " + challenge->DB : std::string("\nSelectedChallengeModel == NULL");
    auto team = data ? data->SelectedTeamModel() : nullptr;
    t += team ? "\nSelectedTeamModel.Code: " + team->Code : std::string("\nSelectedTeamModel == NULL");
    auto goal = data ? data->SelectedGoal : nullptr;
    if (goal) {
        t += "\nSelectedGoal: " + goal->SystemName;
        t += "\nTitleModifiedByUser: " + goal->TitleModifiedByUser;
        t += "\nDescriptionModifiedByUser: " + goal->DescriptionModifiedByUser;
        t += "\nId: " + std::to_string(goal->Id);
        t += "\nChildId: " + std::to_string(goal->ChildId);
        t += "\nIsCustom: " + std::string(goal->IsCustom ? "True" : "False");
    } else {
        t += "\nSelectedGoal == NULL";
    }
    return t;
}

void NewBackendDataProvider::ShowPauseMenu(bool val) {
    auto* scene = engine::Scene::Active();
    auto* canvas = scene ? scene->Find("MainCanvas", true) : nullptr;
    // Each step passes a null on, so a missing scene, canvas or panel ends in the single test and
    // warning below.
    auto* panel = canvas ? canvas->Find("PauseMenu") : nullptr;
    if (!panel) {
        engine::Log::Warning("ShowPauseMenu: no \"MainCanvas/PauseMenu\" in the scene");
        return;
    }
    panel->SetActive(val);
    auto* textObject = panel->Find("Content/DescriptionTxt");
    auto* text = textObject ? textObject->GetComponent<engine::Text>() : nullptr;
    // The text is rebuilt on each call, also when hiding. A panel without the text object is still
    // shown or hidden.
    if (text) text->SetText(DeveloperInformationText());
}

}  // namespace kelvara::server
