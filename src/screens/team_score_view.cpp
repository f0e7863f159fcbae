/*
 * Lists teams by points in reusable rows and fills each row with names, place, points and progress
 * bars. Activating the view refreshes the team states; then LoadProgress ranks them, creates the
 * rows that are lacking, fills the needed ones and hides the rest. A row finds its own child parts
 * when it is filled, and shows the user's share and the my-team parts only when its team state id
 * matches that of the current game state.
 */
#include "screens/team_score_view.h"

#include <algorithm>

#include "engine/scene/fields.h"
#include "engine/scene/resources.h"
#include "engine/scene/scene_object.h"
#include "engine/services/log.h"
#include "engine/time/timing.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/text.h"
#include "model/game_state_model.h"
#include "ui_toolkit/progress_indicators.h"

namespace kelvara::screens {

namespace {
// Gives an empty handle when the path or the component is absent, so callers need only test the
// handle.
template <class T>
engine::Handle<T> Part(engine::SceneObject& root, const char* path) {
    engine::SceneObject* o = root.Find(path);
    return engine::Handle<T>(o ? o->GetComponent<T>() : nullptr);
}
}  // namespace

// Searches just for handles that are still empty, so parts set or found earlier are kept.
void TeamScoreContainer::FindParts() {
    engine::SceneObject& self = gameObject();
    if (!teamName) teamName = Part<engine::Text>(self, "TeamName");
    if (!teamDescription) teamDescription = Part<engine::Text>(self, "TeamDescription");
    if (!place) place = Part<engine::Text>(self, "Place");
    if (!points) points = Part<engine::Text>(self, "Points");
    if (!progressBar) progressBar = Part<tiralo::ProgressBar>(self, "ProgressBar");
    if (!userContributionProgressBar)
        userContributionProgressBar = Part<tiralo::ProgressBar>(self, "UserContributionProgressBar");
    if (!myTeamBackground) myTeamBackground = Part<engine::Image>(self, "MyTeamBackground");
    if (!myTeamText) myTeamText = Part<engine::Text>(self, "MyTeamText");
}

engine::Task<> TeamScoreContainer::Populate(std::shared_ptr<model::TeamState> teamState, int placeNumber) {
    FindParts();
    if (!teamState) co_return;
    ProgressServices services = ProgressView::ServicesFor(*this);
    // The team's title and description are text keys.
    if (teamName)
        teamName->SetText(teamState->Team ? services.localize(teamState->Team->Title) : std::string());
    if (teamDescription)
        teamDescription->SetText(teamState->Team ? services.localize(teamState->Team->Description)
                                                 : std::string());
    if (place) place->SetText(std::to_string(placeNumber));
    if (points)
        points->SetText(std::to_string(teamState->Points) + " " + services.localize("global_points_earned"));
    // Without a game state no row counts as the player's own.
    const bool mine = services.gameState && teamState->Id == services.gameState->TeamStateId;
    // A row made at run time has no text bindings: its fixed labels are set here.
    if (myTeamText) myTeamText->SetText(services.localize("score_my_team_tag"));
    for (auto [bar, key] : {std::pair{progressBar.Get(), "score_missions_progress_label"},
                            std::pair{userContributionProgressBar.Get(), "score_your_contribution_label"}})
        if (bar)
            if (auto* label = bar->gameObject().Find("Label"))
                if (auto* t = label->GetComponent<engine::Text>()) t->SetText(services.localize(key));
    if (userContributionProgressBar) {
        userContributionProgressBar->gameObject().SetActive(mine);
        // Rows without the player's share are shorter by its bar.
        if (auto* layout = gameObject().GetComponent<engine::LayoutElement>()) {
            // Remembers the height at the first filling, because the next statement overwrites it.
            // Otherwise a row of another team would lose 84 more on each refill. With a template
            // height of 300, such a row gets 216 each time and the player's row 300; a negative
            // value means not yet remembered.
            if (fullHeight_ < 0) fullHeight_ = layout->preferredHeightValue;
            layout->preferredHeightValue = layout->minHeightValue =
                mine ? fullHeight_ : fullHeight_ - kShareBarSpace;
        }
    }
    if (myTeamBackground) myTeamBackground->gameObject().SetActive(mine);
    if (myTeamText) myTeamText->gameObject().SetActive(mine);
    std::vector<engine::Task<>> bars;
    if (progressBar) bars.push_back(progressBar->SetValue(teamState->MissionsProgress));
    // The share bar is hidden in other teams' rows, so its value is set only in the player's own.
    if (userContributionProgressBar && mine)
        bars.push_back(userContributionProgressBar->SetValue(teamState->UserContributionProgress));
    auto all = engine::WhenAll(std::move(bars));
    // Both bars run side by side. Nothing of the row is used after this wait, so the coroutine
    // needs no handle to check that the row still exists.
    co_await all;
}

void TeamScoreView::LoadFields(const engine::Fields& f) {
    ProgressView::LoadFields(f);
    rowTemplatePath = f.GetString("rowTemplate", rowTemplatePath);
}

void TeamScoreView::Init() {
    if (auto* o = gameObject().Find("ScrollView/TeamScoreContainer")) container = o->handle();
    title = Part<engine::Text>(gameObject(), "TitleTxt");
}

void TeamScoreView::Activate() {
    ProgressView::Activate();
    ActivateRoutine().Forget();
}

engine::Task<> TeamScoreView::ActivateRoutine() {
    engine::Handle<TeamScoreView> self(this);
    ProgressServices services = Services();
    if (services.gameState) {
        ShowLoadBar();
        auto refresh = services.gameState->RefreshTeamStates();
        co_await refresh;
        // The refresh can outlast the view, and everything below uses its members.
        if (!self) co_return;
        HideLoadBar();
    }
    if (title) title->SetText(Localize("score_title_text"));
    // Content that is not ready is only logged; the ranking is still shown.
    if (services.contentReady && !services.contentReady())
        engine::Log::Warning("TeamScoreModule - Not IsReady!");
    LoadProgress();
}

model::TeamStateList TeamScoreView::Ranked(const model::TeamStateList& teams) {
    model::TeamStateList ranked;
    // Null entries are dropped before sorting, because the comparison reads Points on both sides.
    for (auto& t : teams)
        if (t) ranked.push_back(t);
    // Points of 10, 30, 10 become 30, 10, 10 with the first 10 still ahead of the second.
    // LoadProgress numbers by position, so those two get places 2 and 3 despite the tie.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a->Points > b->Points; });
    return ranked;
}

void TeamScoreView::LoadProgress() {
    model::GameStateModel* model = Services().gameState;
    if (!model || !container) return;
    const model::TeamStateList ranked = Ranked(model->Teams);
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        // Rows are kept between loads and added on demand: with 3 rows and 5 teams, two more are
        // created.
        if (rows.size() < i + 1) {
            engine::SceneObject* o = engine::Resources::Instantiate(rowTemplatePath, container.Get());
            auto* row = o ? o->GetComponent<TeamScoreContainer>() : nullptr;
            // Without a usable template the load ends here. There are no spare rows left to hide,
            // because rows.size() equals i at this point.
            if (!row) return;
            rows.emplace_back(row);
        }
        if (!rows[i]) continue;
        rows[i]->gameObject().SetActive(true);
        // Places count from 1. The rows fill independently, so no row waits for the bars of
        // another.
        rows[i]->Populate(ranked[i], static_cast<int>(i) + 1).Forget();
    }
    // When 5 teams become 3, rows 3 and 4 are hidden but kept for a later, longer list.
    for (std::size_t i = ranked.size(); i < rows.size(); ++i)
        if (rows[i]) rows[i]->gameObject().SetActive(false);
}

void TeamScoreView::Deactivate() {
    engine::Timing::Instance().KillRoutines(this);
    ProgressView::Deactivate();
}

}  // namespace kelvara::screens
