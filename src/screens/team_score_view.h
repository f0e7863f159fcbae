#pragma once
// The team score screen: every team of the challenge ranked by points, with its mission progress
// and, on the player's own team, the player's share and the my-team tag.
#include <memory>
#include <string>
#include <vector>

#include "core/base_behaviour.h"
#include "engine/scene/handle.h"
#include "model/team_state.h"
#include "screens/progress_view.h"

namespace engine {
class Image;
class Text;
}  // namespace engine
namespace tiralo {
class ProgressBar;
}

namespace kelvara::screens {

class TeamScoreContainer : public core::BaseBehaviour {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Views.TeamScore.TeamScoreContainer";
    engine::Handle<engine::Text> teamName, teamDescription, place, points, myTeamText;
    engine::Handle<tiralo::ProgressBar> progressBar, userContributionProgressBar;
    engine::Handle<engine::Image> myTeamBackground;

    engine::Task<> Populate(std::shared_ptr<model::TeamState> teamState, int place);

private:
    void FindParts();
    static constexpr float kShareBarSpace = 84;  // the share bar and its label
    float fullHeight_ = -1;                      // the template's height, with the player's share
};

class TeamScoreView : public ProgressView {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Views.TeamScoreView";
    std::string rowTemplatePath;
    engine::Handle<engine::SceneObject> container;
    engine::Handle<engine::Text> title;
    std::vector<engine::Handle<TeamScoreContainer>> rows;

    void Init() override;
    void Activate() override;
    void Deactivate() override;
    engine::Task<> ActivateRoutine();
    void LoadProgress();
    void LoadFields(const engine::Fields& fields) override;

    // Highest points first; teams with equal points keep their order.
    static model::TeamStateList Ranked(const model::TeamStateList& teams);
};

}  // namespace kelvara::screens
