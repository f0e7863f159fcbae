/*
 * Gathers what the progress screens need from the running application and hands it out with
 * fallbacks filled in. A screen's Services() starts from its own set or from
 * ContextProgressServices, then passes through WithDefaults; rows and cards reach the same result
 * through ServicesFor, which looks for the ProgressView above them. Services are collected anew on
 * each call unless the screen was given its own. Picture loading, the load bar and type
 * registration for these screens are here too.
 */
#include "screens/progress_view.h"

#include "core/app_context.h"
#include "engine/media/image.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/type_registry.h"
#include "localization/localization_provider.h"
#include "object_storage/object_storage_helper.h"
#include "screens/mission_and_quest_view.h"
#include "screens/team_score_view.h"
#include "screens/timeline_view.h"
#include "screens/ui_loading_overlay.h"
#include "screens/views_controller.h"
#include "server/data_provider.h"

namespace kelvara::screens {

ProgressServices ContextProgressServices() {
    ProgressServices s;
    // Filled before the context check, so the views controller and the team question are available
    // even when there is no application context.
    s.views = ViewsController::Current();
    if (auto* views = s.views) s.isMultiplayer = [views] { return views->IsMultiplayerChallenge(); };
    auto* context = core::KelvaraAppContext::Instance();
    if (!context) return s;
    s.gameState = core::IfCreated([&]() -> model::GameStateModel& { return context->GameStateModel(); });
    s.objectStorage =
        core::IfCreated([&]() -> dravel::ObjectStorageHelper& { return context->ObjectStorageHelper(); });
    // Without a provider, localize stays empty here and WithDefaults supplies the fallback. The
    // same goes for isMultiplayer, but not for contentReady.
    if (auto* texts = core::IfCreated(
            [&]() -> localization::ILocalizationProvider& { return context->LocalizationManager(); }))
        s.localize = [texts](const std::string& key) { return texts->GetLocalizedText(key); };
    if (auto* data = core::IfCreated([&]() -> server::IDataProvider& { return context->DataProvider(); }))
        s.contentReady = [data] { return data->IsReady(); };
    return s;
}

namespace {
// Makes localize and isMultiplayer callable without a check. The fallback text marks the key, so
// "global_day" shows as "global_day***". The pointers and contentReady can still be empty, so
// callers must test those.
ProgressServices WithDefaults(ProgressServices s) {
    if (!s.localize) s.localize = [](const std::string& key) { return key + "***"; };
    if (!s.isMultiplayer) s.isMultiplayer = [] { return true; };
    return s;
}
}  // namespace

ProgressServices ProgressView::Services() const {
    // A set given through SetServices replaces the context's as a whole; a pointer left null in it
    // is not filled from the context.
    return WithDefaults(ownServices_ ? services_ : ContextProgressServices());
}

ProgressServices ProgressView::ServicesFor(const engine::Component& component) {
    if (auto* view = component.gameObject().GetComponentInParent<ProgressView>(true)) return view->Services();
    return WithDefaults(ContextProgressServices());
}

void ProgressView::ShowLoadBar() const {
    if (auto* overlay = UILoadingOverlay::Instance()) overlay->ShowLoadBar();
}

void ProgressView::HideLoadBar() const {
    if (auto* overlay = UILoadingOverlay::Instance()) overlay->HideLoadBar();
}

engine::Task<std::shared_ptr<engine::Sprite>> FetchPicture(dravel::ObjectStorageHelper* storage,
                                                           std::string key) {
    if (!storage || key.empty()) co_return nullptr;
    auto fetch = storage->GetSprite(std::move(key));
    auto sprite = co_await fetch;
    // Turns the store's placeholder into null, so callers need only one check: a texture 1 pixel
    // wide is refused, one 2 wide is kept.
    if (!sprite || !sprite->texture() || sprite->texture()->width() <= 1) co_return nullptr;
    co_return sprite;
}

void RegisterProgressScreenTypes() {
    auto& r = engine::TypeRegistry::Instance();
    r.RegisterComponent<MissionAndQuestView>(MissionAndQuestView::kFullTypeName);
    r.RegisterComponent<CardQuest>(CardQuest::kFullTypeName);
    r.RegisterComponent<Objective>(Objective::kFullTypeName);
    r.RegisterComponent<ObjectiveContribution>(ObjectiveContribution::kFullTypeName);
    r.RegisterComponent<PlayerInfo>(PlayerInfo::kFullTypeName);
    r.RegisterComponent<ContributionScreen>(ContributionScreen::kFullTypeName);
    r.RegisterComponent<TimelineView>(TimelineView::kFullTypeName);
    r.RegisterComponent<ScrollRectCommunicator>(ScrollRectCommunicator::kFullTypeName);
    r.RegisterComponent<CardTimelineCardPlayed>(CardTimelineCardPlayed::kFullTypeName);
    r.RegisterComponent<CardTimelineEvent>(CardTimelineEvent::kFullTypeName);
    r.RegisterComponent<TeamScoreView>(TeamScoreView::kFullTypeName);
    r.RegisterComponent<TeamScoreContainer>(TeamScoreContainer::kFullTypeName);
}

}  // namespace kelvara::screens
