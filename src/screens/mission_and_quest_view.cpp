/*
 * Shows missions and quests as cards that expand on a tap, plus a panel listing who contributed to
 * a quest's objectives. MissionAndQuestView feeds the model's quest records to two galleries on
 * activation and destroys the cards on leaving. Each CardQuest fills itself from its record, and
 * its contribution button asks the parent view to open the ContributionScreen, which fills one
 * ObjectiveContribution row per objective, each with one PlayerInfo per known contributor. Much of
 * this runs as unawaited tasks, so handles and fill tickets are tested after waits.
 */
#include "screens/mission_and_quest_view.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/fields.h"
#include "engine/scene/resources.h"
#include "engine/scene/scene_object.h"
#include "engine/services/log.h"
#include "engine/tween/tween_shortcuts.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "model/game_state_model.h"
#include "model/quest_state.h"
#include "object_storage/object_storage_helper.h"
#include "screens/views_controller.h"
#include "ui_toolkit/animation_functions.h"
#include "ui_toolkit/animation_runner.h"
#include "ui_toolkit/navigation_menu.h"
#include "ui_toolkit/progress_indicators.h"
#include "ui_toolkit/screen_transition_controller.h"

namespace kelvara::screens {

namespace {

// Counts UTF-8 code points by skipping continuation bytes, those of the form 10xxxxxx. "für" is
// four bytes but counts as 3, so umlauts do not inflate the height estimate.
std::size_t CodePoints(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Quiet lookup: a missing object or component gives null with no log line, and callers treat the
// part as optional.
template <class T>
T* ComponentAt(engine::SceneObject& root, const char* path) {
    engine::SceneObject* o = root.Find(path);
    return o ? o->GetComponent<T>() : nullptr;
}

void SetHeight(engine::RectTransform& r, float h) {
    r.SetSizeDelta({r.sizeDelta().x, h});
}

}  // namespace

// ---- SizeCalculator ------------------------------------------------------------------------

float SizeCalculator::CalcHeight(float fontSize, std::size_t characters, float width) {
    // Takes a character as half the font size wide. At size 40, 100 characters need 2000 units; in
    // a width of 900 that is 2.2 lines, floored to 2 and raised by 1, so 3 lines and a height of
    // 120. A text that exactly fills a line gets one more. Without a positive width, one line is
    // assumed.
    float lines = 1;
    if (width > 0) lines = std::floor(fontSize * static_cast<float>(characters) * 0.5f / width) + 1;
    return fontSize * lines;
}

float SizeCalculator::CalcHeight(engine::Text& text) {
    return CalcHeight(text.fontSize(), CodePoints(text.text()), text.transform().rect().width);
}

// ---- Objective and its rows ----------------------------------------------------------------

engine::Text* Objective::text() {
    // The child is looked up on first use and remembered. While it is missing the handle stays
    // empty, so each call searches again and returns null.
    if (!text_) text_ = engine::Handle<engine::Text>(ComponentAt<engine::Text>(gameObject(), "Text"));
    return text_.Get();
}

engine::Image* Objective::checkMark() {
    if (!checkMark_)
        checkMark_ = engine::Handle<engine::Image>(ComponentAt<engine::Image>(gameObject(), "CheckMark"));
    return checkMark_.Get();
}

engine::Image* Objective::divider() {
    if (!divider_)
        divider_ = engine::Handle<engine::Image>(ComponentAt<engine::Image>(gameObject(), "Divider"));
    return divider_.Get();
}

engine::Image* PlayerInfo::avatar() {
    return ComponentAt<engine::Image>(gameObject(), "Avatar");
}
engine::Text* PlayerInfo::nickName() {
    return ComponentAt<engine::Text>(gameObject(), "NickName");
}

void PlayerInfo::Populate(std::shared_ptr<engine::Sprite> picture, const std::string& nickname) {
    if (auto* a = avatar()) a->SetSprite(std::move(picture));
    const std::string shown = nickname.empty() ? "Anonymous User" : nickname;
    if (auto* t = nickName()) t->SetText(shown);
    gameObject().SetName(shown + " Info");
}

void ObjectiveContribution::LoadFields(const engine::Fields& f) {
    playerTemplatePath = f.GetString("playerTemplate", playerTemplatePath);
    if (f.Has("container")) container = f.GetRef("container");
}

// Fills one row with an objective and its contributors. Pictures are awaited one at a time, so a
// newer fill of the same row can begin in between; the ticket is tested after each wait, and an
// outdated fill stops before it touches the rows again.
engine::Task<> ObjectiveContribution::Populate(std::shared_ptr<model::ObjectiveModel> objective) {
    if (!objective) co_return;
    const engine::FillSlot::Ticket ticket = fill_.Begin(gameObject());
    engine::SceneObject* rowsParent = container ? container.Get() : &gameObject();
    players.clear();
    for (auto* p : rowsParent->GetComponentsInChildren<PlayerInfo>(true)) players.emplace_back(p);
    gameObject().SetName(objective->Description);
    if (auto* t = text()) t->SetText(objective->Description);
    if (auto* c = checkMark()) c->SetColor(objective->Completed ? completedColor : uncompletedColor);

    ProgressServices services = ProgressView::ServicesFor(*this);
    std::shared_ptr<model::TeamState> team =
        services.gameState ? services.gameState->TeamStatePlayer() : nullptr;
    // Without a team there are no users to match ids against, so name, text and check mark are set
    // but the player rows stay as they were.
    if (!team) {
        engine::Log::Info("TeamState is null.");
        co_return;
    }
    const auto& ids = objective->UsersContributed;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        std::shared_ptr<model::OtherUser> user;
        for (auto& u : team->Users)
            if (u && u->Id == ids[i]) user = u;
        if (!user) {
            engine::Log::Info("User not found.");
            // The row would otherwise keep the player an earlier fill put there.
            if (i < players.size() && players[i]) players[i]->gameObject().SetActive(false);
            continue;
        }
        auto fetch = FetchPicture(services.objectStorage, user->PlayerAvatarPath);
        std::shared_ptr<engine::Sprite> picture = co_await fetch;
        if (!ticket.IsCurrent()) co_return;
        // A contributor without a picture falls back to the local player's one. gameState cannot
        // be null here, because team was read from it.
        if (!picture) {
            auto own = FetchPicture(services.objectStorage, services.gameState->PlayerAvatarPath());
            picture = co_await own;
            if (!ticket.IsCurrent()) co_return;
        }
        // Row i belongs to ids[i], so gaps are filled too: with no rows yet and the first two
        // contributors unknown, i = 2 creates three rows, and only the last is then shown.
        while (players.size() < i + 1) {
            engine::SceneObject* row = engine::Resources::Instantiate(playerTemplatePath, rowsParent);
            PlayerInfo* info = row ? row->GetComponent<PlayerInfo>() : nullptr;
            if (!info) co_return;
            // A row made for a place an unknown contributor holds stays hidden.
            row->SetActive(false);
            players.emplace_back(info);
        }
        if (!players[i]) continue;
        players[i]->gameObject().SetActive(true);
        players[i]->Populate(picture, user->UserName);
    }
    for (std::size_t i = ids.size(); i < players.size(); ++i)
        if (players[i]) players[i]->gameObject().SetActive(false);
    float rowHeight = 0;
    for (auto& p : players)
        if (p) rowHeight = p->transform().sizeDelta().y;
    // The height follows the number of ids: three contributors with rows 100 high give 3 * 100 +
    // 175 = 475. The row height comes from the last live row.
    SetHeight(transform(), rowHeight * static_cast<float>(ids.size()) + 175);
    gameObject().SetActive(!ids.empty());
}

// ---- ContributionScreen --------------------------------------------------------------------

void ContributionScreen::LoadFields(const engine::Fields& f) {
    rowTemplatePath = f.GetString("rowTemplate", rowTemplatePath);
    if (f.Has("rowsContainer")) rowsContainer = f.GetRef("rowsContainer");
}

// Adds the controller when the object has none, so the caller gets a usable reference and the
// scene object need not carry one.
tiralo::ScreenTransitionController& ContributionScreen::Transition() {
    if (!transition_) {
        auto* t = gameObject().GetComponent<tiralo::ScreenTransitionController>();
        if (!t) t = gameObject().AddComponent<tiralo::ScreenTransitionController>();
        transition_ = engine::Handle<tiralo::ScreenTransitionController>(t);
    }
    return *transition_;
}

void ContributionScreen::Init() {
    if (!closeButton)
        closeButton =
            engine::Handle<engine::Button>(ComponentAt<engine::Button>(gameObject(), "CloseButton"));
    if (!title)
        title =
            engine::Handle<engine::Text>(ComponentAt<engine::Text>(gameObject(), "ContributionInfo/Title"));
}

// Assigns objective i to row i and returns the number of contributions. The sum comes straight
// from the model, so title and return value do not wait for the rows' own tasks to fetch their
// pictures.
int ContributionScreen::PopulateContributions(
    const std::vector<std::shared_ptr<model::ObjectiveModel>>& objectives) {
    engine::SceneObject* parent = rowsContainer ? rowsContainer.Get() : &gameObject();
    rows.clear();
    for (auto* r : gameObject().GetComponentsInChildren<ObjectiveContribution>(true)) rows.emplace_back(r);
    int sum = 0;
    std::size_t i = 0;
    for (; i < objectives.size(); ++i) {
        // A row is created only when the existing ones run out. If that fails, the remaining
        // objectives get no row and are not counted.
        if (rows.size() == i) {
            engine::SceneObject* o = engine::Resources::Instantiate(rowTemplatePath, parent);
            auto* row = o ? o->GetComponent<ObjectiveContribution>() : nullptr;
            if (!row) break;
            rows.emplace_back(row);
        }
        if (!rows[i] || !objectives[i]) continue;
        rows[i]->gameObject().SetActive(true);
        rows[i]->Populate(objectives[i]).Forget();
        // Contributions are added per objective: lists of 2 and 3 ids give 5, even when a player
        // is in both.
        sum += static_cast<int>(objectives[i]->UsersContributed.size());
    }
    for (std::size_t k = objectives.size(); k < rows.size(); ++k)
        if (rows[k]) rows[k]->gameObject().SetActive(false);
    if (title) {
        ProgressServices services = ProgressView::ServicesFor(*this);
        title->SetText(std::to_string(sum) + " " +
                       services.localize("missions_and_quests_players_contributed_title"));
    }
    return sum;
}

// ---- CardQuest -----------------------------------------------------------------------------

void CardQuest::LoadFields(const engine::Fields& f) {
    collapsedHeight = f.GetFloat("collapsedHeight", collapsedHeight);
    objectiveTemplatePath = f.GetString("objectiveTemplate", objectiveTemplatePath);
}

// Looks up parts that are still unset, so repeated calls change nothing already found. Title and
// description are told apart by order alone: the first and second direct children carrying a Text.
// Reordering these children in the scene would swap them.
void CardQuest::FindParts() {
    engine::SceneObject& self = gameObject();
    std::vector<engine::Text*> texts;
    for (auto& child : self.children())
        if (auto* t = child->GetComponent<engine::Text>()) texts.push_back(t);
    if (!title && !texts.empty()) title = engine::Handle<engine::Text>(texts[0]);
    if (!description && texts.size() > 1) description = engine::Handle<engine::Text>(texts[1]);
    // PopulateAsync uses descriptionGroup without a test once description exists, so the group is
    // added here when missing. The same pairing holds for objectivesContainer and objectivesGroup,
    // and canvasGroup must exist in every case.
    if (description && !descriptionGroup) {
        auto* g = description->gameObject().GetComponent<engine::CanvasGroup>();
        if (!g) g = description->gameObject().AddComponent<engine::CanvasGroup>();
        descriptionGroup = engine::Handle<engine::CanvasGroup>(g);
    }
    if (!canvasGroup) {
        auto* g = self.GetComponent<engine::CanvasGroup>();
        if (!g) g = self.AddComponent<engine::CanvasGroup>();
        canvasGroup = engine::Handle<engine::CanvasGroup>(g);
    }
    if (!progressBar)
        progressBar =
            engine::Handle<tiralo::ProgressBar>(self.GetComponentInChildren<tiralo::ProgressBar>(true));
    if (!arrow)
        if (auto* o = self.Find("Arrow")) arrow = o->handle();
    if (!contributionButton)
        contributionButton = engine::Handle<engine::Button>(ComponentAt<engine::Button>(self, "PlayersInfo"));
    if (!objectivesContainer)
        if (auto* o = self.Find("ObjectivesContainer")) objectivesContainer = o->handle();
    if (objectivesContainer && !objectivesGroup) {
        auto* g = objectivesContainer->GetComponent<engine::CanvasGroup>();
        if (!g) g = objectivesContainer->AddComponent<engine::CanvasGroup>();
        objectivesGroup = engine::Handle<engine::CanvasGroup>(g);
    }
    if (!timeLeft) timeLeft = engine::Handle<engine::Text>(ComponentAt<engine::Text>(self, "TimeLeft"));
}

// Expects distinct ids, since the others are counted as the size less one. With me = 7, {7} gives
// the "you contributed" text, {7, 3, 9} gives "you and" with 2, and {3, 9} gives a plain 2. An
// empty list gives 0.
std::string CardQuest::ContributionText(const std::vector<int>& ids, int me,
                                        const std::function<std::string(const std::string&)>& localize) {
    const bool mine = std::find(ids.begin(), ids.end(), me) != ids.end();
    if (mine && ids.size() == 1) return localize("missions_and_quests_you_contributed");
    if (mine)
        return localize("missions_and_quests_you_and") + " " + std::to_string(ids.size() - 1) + " " +
               localize("missions_and_quests_players_contributed");
    return std::to_string(ids.size()) + " " + localize("missions_and_quests_players_contributed");
}

void CardQuest::Populate(const std::shared_ptr<model::IServerModel>& data) {
    PopulateAsync(data).Forget();
}

engine::Task<> CardQuest::PopulateAsync(std::shared_ptr<model::IServerModel> data) {
    FindParts();
    // A record of another type, or a null one, ends the fill here; the card keeps whatever it
    // showed.
    questState = std::dynamic_pointer_cast<model::QuestState>(data);
    if (!questState) {
        engine::Log::Info("_questState is null!");
        co_return;
    }
    if (questState->Objectives.empty())
        engine::Log::Info("m_questState.Objectives.Count = 0 || " + gameObject().name());
    ProgressServices services = ProgressView::ServicesFor(*this);
    // A refilled card must strike through its completed objectives again at the next expansion, so
    // the mark and the count start over.
    marked = false;
    completedCount = 0;
    const std::string shownTitle =
        std::to_string(gameObject().GetSiblingIndex() + 1) + ". " + questState->Title;
    if (title) title->SetText(shownTitle);
    gameObject().SetName(shownTitle);
    float descriptionHeight = 0;
    if (description) {
        description->SetText(questState->Description);
        // The text must be set first because the estimate reads it back from the label.
        // CalcExpandHeight later takes this height from the transform.
        descriptionHeight = SizeCalculator::CalcHeight(*description);
        SetHeight(description->transform(), descriptionHeight);
        descriptionGroup->alpha = 0;
    }
    if (timeLeft) timeLeft->SetText(questState->TimeLeft(services.localize));
    canvasGroup->alpha = questState->Completed || questState->Expired ? 0.5f : 1.0f;
    if (objectivesContainer) {
        auto& r = objectivesContainer->transform();
        r.SetAnchoredPosition({0, r.anchoredPosition().y + 230 - descriptionHeight});
        for (std::size_t k = 0; k < questState->Objectives.size(); ++k) {
            const auto& o = questState->Objectives[k];
            if (!o) continue;
            if (o->Completed) completedCount += 1;
            // The row for objective k sits at child index k, reused if present and created
            // otherwise. MarkCompleted finds its rows by the same index, so this order must be
            // kept.
            engine::SceneObject* row =
                static_cast<int>(k) < objectivesContainer->childCount()
                    ? objectivesContainer->GetChild(static_cast<int>(k))
                    : engine::Resources::Instantiate(objectiveTemplatePath, objectivesContainer.Get());
            if (!row) break;
            row->SetName("Objective: " + std::to_string(o->QuestId) + " || " + std::to_string(o->Type) +
                         " || " + (o->Completed ? "True" : "False") + " || " + o->SuperPowerSystemName +
                         " || " + o->Description);
            if (auto* objective = row->GetComponent<Objective>()) {
                if (auto* t = objective->text()) t->SetText(o->Description);
                // Completed objectives start in the uncompleted colour as well; MarkCompleted
                // animates them to the completed one during expansion.
                if (auto* c = objective->checkMark()) c->SetColor(Objective::uncompletedColor);
                if (auto* d = objective->divider()) d->gameObject().SetActive(true);
            }
        }
        // The loop turned the filled rows' dividers on, since a row that was last before may not
        // be last now. Only the final child then loses its line.
        const int n = objectivesContainer->childCount();
        if (n > 0)
            if (auto* last = objectivesContainer->GetChild(n - 1)->GetComponent<Objective>())
                if (auto* d = last->divider()) d->gameObject().SetActive(false);
        objectivesGroup->alpha = 0;
    }
    if (contributionButton) {
        // Gathers each contributor once across all objectives: {1, 2} and {2, 3} give 1, 2, 3.
        // ContributionText depends on this.
        userIds.clear();
        for (const auto& o : questState->Objectives)
            if (o)
                for (int id : o->UsersContributed)
                    if (std::find(userIds.begin(), userIds.end(), id) == userIds.end()) userIds.push_back(id);
        const int me = services.gameState ? services.gameState->UserId : 0;
        if (auto* t = contributionButton->gameObject().GetComponentInChildren<engine::Text>(true))
            t->SetText(ContributionText(userIds, me, services.localize));
        // The fill can run again on the same button, and without this each run would add another
        // handler. With no contributors none is added, so a tap opens nothing.
        contributionButton->onClick.RemoveAll();
        if (!userIds.empty()) {
            engine::Handle<CardQuest> self(this);
            contributionButton->onClick.Add([self] {
                if (!self) return;
                if (auto* view = self->gameObject().GetComponentInParent<MissionAndQuestView>(true))
                    view->OpenContributionScreen(self->questState).Forget();
            });
        }
    }
    collapsedHeight += 50;
    SetHeight(transform(), collapsedHeight);
    // Testing for objectives first also avoids a division by zero. Two completed of four set the
    // bar to 0.5.
    if (!questState->Objectives.empty() && progressBar) {
        auto bar = progressBar->SetValue(completedCount / static_cast<float>(questState->Objectives.size()));
        co_await bar;
    }
}

void CardQuest::SetToDefault() {
    SetHeight(transform(), collapsedHeight);
    expandState = ExpandState::COLLAPSED;
}

float CardQuest::CalcExpandHeight() {
    const float descriptionHeight = description ? description->transform().sizeDelta().y : 0;
    const float objectivesHeight = objectivesContainer ? objectivesContainer->transform().rect().height : 0;
    // A missing part adds 0. With a collapsed height of 300, a description of 120 and objectives
    // of 400, the result is 895.
    return collapsedHeight + descriptionHeight + objectivesHeight + 75;
}

void CardQuest::OnPointerClick(engine::PointerEventData&) {
    // Both animations clear Interactable at their start and ResizeTo sets it at the end, so a tap
    // while the height is changing is dropped.
    if (!Interactable) return;
    if (expandState == ExpandState::COLLAPSED)
        Expand().Forget();
    else
        Collapse().Forget();
}

// The card's height from one size to the other; at the end it is in `done` and takes taps again.
engine::Task<> CardQuest::ResizeTo(float fromHeight, float toHeight, float seconds, ExpandState done) {
    engine::Handle<CardQuest> self(this);
    // The task is returned, not awaited, so Expand and Collapse can run it beside their other
    // animations. The token ties the run to the card's object, and the handle guards calls that
    // still arrive.
    return tiralo::AnimationRunner::Run(
        [self, fromHeight, toHeight](float t) {
            if (self)
                SetHeight(self->transform(), tiralo::AnimationFunctions::LerpFloatValue(
                                                 fromHeight, toHeight, tiralo::Ease::OUT_SINE, t));
        },
        seconds, 0,
        [self, done] {
            if (!self) return;
            self->expandState = done;
            self->Interactable = true;
        },
        gameObject().destroyCancellationToken());
}

engine::Task<> CardQuest::Expand() {
    Interactable = false;
    expandedHeight = CalcExpandHeight();
    const float fromHeight = transform().sizeDelta().y, toHeight = expandedHeight;
    const float fromAngle = arrow ? arrow->transform().localRotation() : 0;
    const auto token = gameObject().destroyCancellationToken();
    std::vector<engine::Task<>> runs;
    runs.push_back(ResizeTo(fromHeight, toHeight, 0.3f, ExpandState::EXPANDED));
    if (arrow)
        runs.push_back(tiralo::AnimationRunner::Run(
            [a = arrow, fromAngle](float t) {
                if (a)
                    a->transform().SetLocalRotation(tiralo::AnimationFunctions::LerpFloatValue(
                        fromAngle, fromAngle - 180, tiralo::Ease::IN_OUT_SINE, t));
            },
            0.3f, 0, {}, token));
    // Description and objectives fade in with the height, having been set to alpha 0 by
    // PopulateAsync or faded out by Collapse.
    for (auto group : {descriptionGroup, objectivesGroup})
        if (group)
            runs.push_back(tiralo::AnimationRunner::Run(
                [group](float t) {
                    if (group) tiralo::AnimationFunctions::LerpAlpha(*group, 0, 1, tiralo::Ease::OUT_QUAD, t);
                },
                0.3f, 0, {}, token));
    // With a completed objective this outlasts the 0.3 second resize, and only the resize gives
    // Interactable back. The card therefore takes taps while lines are still being struck through.
    if (!marked) runs.push_back(MarkCompleted());
    auto all = engine::WhenAll(std::move(runs));
    co_await all;
}

engine::Task<> CardQuest::MarkCompleted() {
    engine::Handle<CardQuest> self(this);
    // The local pointer keeps the quest alive through the waits even when the card is given
    // another record, so the loop stays on one list.
    std::shared_ptr<model::QuestState> quest = questState;
    if (!quest || !objectivesContainer) co_return;
    for (std::size_t k = 0; k < quest->Objectives.size(); ++k) {
        // The card may be destroyed during the wait of the previous round, and objectivesContainer
        // below is a member.
        if (!self) co_return;
        const auto& o = quest->Objectives[k];
        if (!o || !o->Completed || static_cast<int>(k) >= objectivesContainer->childCount()) continue;
        auto* objective = objectivesContainer->GetChild(static_cast<int>(k))->GetComponent<Objective>();
        if (!objective) continue;
        engine::Handle<Objective> row(objective);
        const std::string text = o->Description;
        auto run = tiralo::AnimationRunner::Run(
            [row, text](float t) {
                if (!row) return;
                if (auto* label = row->text())
                    label->SetText(tiralo::AnimationFunctions::AnimateTextWithTagByLine(
                        text, "<s>", tiralo::Ease::LINEAR, t));
                if (auto* c = row->checkMark())
                    c->SetColor(tiralo::AnimationFunctions::LerpColor(
                        Objective::uncompletedColor, Objective::completedColor, tiralo::Ease::LINEAR,
                        std::clamp(t, 0.0f, 1.0f)));
            },
            0.75f, 0, {}, gameObject().destroyCancellationToken());
        co_await run;
    }
    // Set once the last objective is through; Expand then skips the marking until the card is
    // filled again.
    if (self) marked = true;
}

engine::Task<> CardQuest::Collapse() {
    Interactable = false;
    const float fromHeight = transform().sizeDelta().y, toHeight = collapsedHeight;
    // The turn back is taken from the present angle: -180 goes to 0, while 350 goes on to 360,
    // which is 0 degrees again, and not back through the whole circle.
    const float fromAngle = arrow ? arrow->transform().localRotation() : 0;
    // The short way back to 0 degrees.
    const float toAngle = fromAngle + std::remainder(-fromAngle, 360.0f);
    const auto token = gameObject().destroyCancellationToken();
    std::vector<engine::Task<>> runs;
    runs.push_back(ResizeTo(fromHeight, toHeight, 0.25f, ExpandState::COLLAPSED));
    for (auto group : {descriptionGroup, objectivesGroup})
        if (group) {
            const float from = group->alpha;
            runs.push_back(tiralo::AnimationRunner::Run(
                [group, from](float t) {
                    if (group)
                        tiralo::AnimationFunctions::LerpAlpha(*group, from, 0, tiralo::Ease::OUT_QUAD, t);
                },
                0.25f, 0, {}, token));
        }
    if (arrow)
        runs.push_back(tiralo::AnimationRunner::Run(
            [a = arrow, fromAngle, toAngle](float t) {
                if (a)
                    a->transform().SetLocalRotation(tiralo::AnimationFunctions::LerpFloatValue(
                        fromAngle, toAngle, tiralo::Ease::IN_OUT_SINE, t));
            },
            0.3f, 0, {}, token));
    auto all = engine::WhenAll(std::move(runs));
    co_await all;
}

// ---- MissionAndQuestView -------------------------------------------------------------------

void MissionAndQuestView::LoadFields(const engine::Fields& f) {
    ProgressView::LoadFields(f);
    if (f.Has("missionsGallery")) missionsGallery = f.GetRef<tiralo::CardsGallery>("missionsGallery");
    if (f.Has("questsGallery")) questsGallery = f.GetRef<tiralo::CardsGallery>("questsGallery");
}

void MissionAndQuestView::Init() {
    engine::SceneObject& self = gameObject();
    if (!missionsGallery)
        missionsGallery = engine::Handle<tiralo::CardsGallery>(
            ComponentAt<tiralo::CardsGallery>(self, "Tabs/Missions/Scroll View/Viewport/MissionsGallery"));
    if (!questsGallery)
        questsGallery = engine::Handle<tiralo::CardsGallery>(
            ComponentAt<tiralo::CardsGallery>(self, "Tabs/Quests/Scroll View/Viewport/QuestsGallery"));
    teamScoreButton = engine::Handle<engine::Button>(ComponentAt<engine::Button>(self, "TeamscoreButton"));
    engine::Handle<MissionAndQuestView> handle(this);
    if (teamScoreButton)
        teamScoreButton->onClick.Add([handle] {
            if (!handle) return;
            if (auto* views = handle->Services().views) views->ActivateByTypeName("TeamScoreView");
            // The bottom menu shows which screen is open.
            if (auto* menu = tiralo::NavigationMenu::Instance()) menu->UpdateNavigationMenu();
        });
    // The search includes inactive objects, because the panel may be switched off at start. Only
    // the first one found is used.
    auto screens = self.GetComponentsInChildren<ContributionScreen>(true);
    if (!screens.empty()) {
        contributionScreen = engine::Handle<ContributionScreen>(screens.front());
        contributionScreen->Init();
        if (contributionScreen->closeButton)
            contributionScreen->closeButton->onClick.Add([handle] {
                if (handle) handle->CloseContributionScreen().Forget();
            });
    }
    contributionScreenBackground =
        engine::Handle<engine::Image>(ComponentAt<engine::Image>(self, "ContributionScreenBackground"));
    tabController =
        engine::Handle<tiralo::TabsController>(ComponentAt<tiralo::TabsController>(self, "TabController"));
    if (tabController && tabController->options.size() >= 2) {
        tabController->options[0].text = Localize("missions_tab_title");
        tabController->options[1].text = Localize("quests_tab_title");
    }
}

void MissionAndQuestView::Activate() {
    ProgressView::Activate();
    model::GameStateModel* model = Services().gameState;
    if (!model) return;
    // The galleries take lists of the IServerModel base, so the quest pointers are copied into
    // one; the records themselves stay shared, and CardQuest casts them back.
    auto toRecords = [](const model::QuestStateList& list) {
        std::vector<std::shared_ptr<model::IServerModel>> records(list.begin(), list.end());
        return records;
    };
    if (questsGallery) questsGallery->AddCards(toRecords(model->QuestStates()));
    if (missionsGallery) missionsGallery->AddCards(toRecords(model->MissionStates()));
}

void MissionAndQuestView::OnDeactivated() {
    ProgressView::OnDeactivated();
    // Activate adds the cards anew from the model at the next showing, so none need to be kept.
    if (questsGallery) questsGallery->DestroyAll();
    if (missionsGallery) missionsGallery->DestroyAll();
}

// Makes the panel active and able to receive touches, undoing what CloseContributionScreen left,
// then fills it before the show transition. Avatars may still arrive during the transition, as the
// row fills are not awaited.
engine::Task<> MissionAndQuestView::OpenContributionScreen(std::shared_ptr<model::QuestState> quest) {
    if (!contributionScreen || !quest) co_return;
    contributionScreen->gameObject().SetActive(true);
    if (auto* group = contributionScreen->gameObject().GetComponent<engine::CanvasGroup>())
        group->blocksRaycasts = true;
    contributionScreen->PopulateContributions(quest->Objectives);
    if (contributionScreenBackground) {
        contributionScreenBackground->gameObject().SetActive(true);
        engine::TweenFade(*contributionScreenBackground, 0.5f, 0.175f);
    }
    auto show = contributionScreen->Transition().DoTransition(
        tiralo::ScreenTransitionController::TransitionState::SHOW);
    co_await show;
}

engine::Task<> MissionAndQuestView::CloseContributionScreen() {
    if (!contributionScreen) co_return;
    if (contributionScreenBackground) engine::TweenFade(*contributionScreenBackground, 0.0f, 0.135f);
    // The hidden panel stays in place, so it must let taps through to the cards again.
    if (auto* group = contributionScreen->gameObject().GetComponent<engine::CanvasGroup>())
        group->blocksRaycasts = false;
    engine::Handle<MissionAndQuestView> self(this);
    auto hide = contributionScreen->Transition().DoTransition(
        tiralo::ScreenTransitionController::TransitionState::HIDE);
    co_await hide;
    // The background is switched off only after the transition, so its fade is not cut off at the
    // start; the view may be gone by then.
    if (self && contributionScreenBackground) contributionScreenBackground->gameObject().SetActive(false);
}

}  // namespace kelvara::screens
