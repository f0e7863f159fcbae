/*
 * Fills three timeline tabs with event cards and loads further pages as the user scrolls. Activate
 * resets the page numbers and refreshes page 0; then PopulateTimeline refills the tabs from the
 * lists in the game state model. A ScrollRectCommunicator passes scroll changes on with itself as
 * sender, from which OnScroll finds the tab whose next page to request. The isDownloading flag is
 * shared by the opening load and by paging. Cards fill their texts at once and fetch the picture
 * afterwards, guarded by a ticket from their fill slot.
 */
#include "screens/timeline_view.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <tuple>

#include "core/system_language.h"
#include "engine/scene/scene_object.h"
#include "engine/services/log.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "model/game_state_model.h"
#include "object_storage/object_storage_helper.h"

namespace kelvara::screens {

namespace {

// An absent object and an absent component both end as an empty handle, which the callers test
// before use.
template <class T>
engine::Handle<T> Part(engine::SceneObject& root, const char* path) {
    engine::SceneObject* o = root.Find(path);
    return engine::Handle<T>(o ? o->GetComponent<T>() : nullptr);
}

void Show(const engine::Handle<engine::Text>& t, bool shown) {
    if (t) t->gameObject().SetActive(shown);
}

// A null format gives an empty string. A null zone leaves the formatter in the zone it was created
// with, which is ICU's default zone for the factory methods used here.
std::string Format(icu::DateFormat* format, UDate when, const icu::TimeZone* zone) {
    if (!format) return {};
    if (zone) format->setTimeZone(*zone);
    icu::UnicodeString out;
    format->format(when, out);
    std::string text;
    out.toUTF8String(text);
    return text;
}

// ICU wants "de_DE"; device names come as "de-DE" or "de_DE.UTF-8".
icu::Locale LocaleOf(std::string name) {
    // Cuts off the encoding suffix: de_DE.UTF-8 has its dot at position 5 and becomes de_DE. A
    // name without a dot stays whole.
    if (auto dot = name.find('.'); dot != std::string::npos) name.resize(dot);
    std::replace(name.begin(), name.end(), '-', '_');
    return icu::Locale(name.c_str());
}

}  // namespace

// ---- ScrollRectCommunicator ----------------------------------------------------------------

engine::ScrollRect* ScrollRectCommunicator::scrollRect() {
    // Looked up on first use and again whenever the handle is empty, so callers do not depend on
    // Awake having run.
    if (!scroll_)
        scroll_ = engine::Handle<engine::ScrollRect>(gameObject().GetComponent<engine::ScrollRect>());
    return scroll_.Get();
}

void ScrollRectCommunicator::Awake() {
    if (auto* scroll = scrollRect()) {
        // The listener holds a handle instead of a bare pointer, so a call after this component is
        // gone does nothing.
        engine::Handle<ScrollRectCommunicator> self(this);
        scroll->onValueChanged.Add([self](engine::Vector2 position) {
            if (self) self->OnScrollValueChanged(self.Get(), position);
        });
    }
}

// ---- dates ---------------------------------------------------------------------------------

std::string TimelineDateText(model::DateTime timeStamp, const std::string& deviceCulture,
                             const std::string& language) {
    // ICU takes its dates as milliseconds since the Unix epoch in a floating-point number, so the
    // time stamp is brought to that unit first.
    const UDate when = static_cast<UDate>(
        std::chrono::duration_cast<std::chrono::milliseconds>(timeStamp.time_since_epoch()).count());
    std::string lang = language;
    // Turns En into en. The unsigned char parameter matters, because std::tolower is undefined for
    // negative values other than EOF.
    std::transform(lang.begin(), lang.end(), lang.begin(), [](unsigned char c) { return std::tolower(c); });
    // A long time without the zone name (hours, minutes, seconds), as the device shows it.
    std::unique_ptr<icu::DateFormat> time(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, LocaleOf(deviceCulture)));
    std::unique_ptr<icu::DateFormat> date(
        icu::DateFormat::createDateInstance(icu::DateFormat::kLong, LocaleOf(lang)));
    std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("UTC"));
    // The device culture shapes the time and the game language the date, so the two can differ in
    // style. The time must stay in front: CardTimelineEvent cuts this text at its first space.
    return Format(time.get(), when, nullptr) + " " + Format(date.get(), when, utc.get());
}

// ---- cards ---------------------------------------------------------------------------------

void CardTimelineCardPlayed::FindParts() {
    engine::SceneObject& self = gameObject();
    if (!title) title = Part<engine::Text>(self, "Title");
    if (!description) description = Part<engine::Text>(self, "Description");
    if (!dateTime) dateTime = Part<engine::Text>(self, "DateTime");
    if (!superPower) superPower = Part<engine::Text>(self, "SuperPower");
    if (!superPowerName) superPowerName = Part<engine::Text>(self, "SuperPowerName");
    if (!sings) sings = Part<engine::Text>(self, "Sings");
    if (!singsCount) singsCount = Part<engine::Text>(self, "SingsCount");
    // The sprite the card starts with is saved before a picture can replace it; PopulateAsync puts
    // it back on each filling.
    if (!avatar) {
        avatar = Part<engine::Image>(self, "Avatar");
        if (avatar) emptyAvatar_ = avatar->sprite();
    }
}

void CardTimelineCardPlayed::Populate(const std::shared_ptr<model::IServerModel>& data) {
    PopulateAsync(data).Forget();
}

// Takes the pointer by value. Populate returns without waiting, so the coroutine needs its own
// share of the data to last through the picture fetch.
engine::Task<> CardTimelineCardPlayed::PopulateAsync(std::shared_ptr<model::IServerModel> data) {
    FindParts();
    auto event = std::dynamic_pointer_cast<model::TimelineEventBaseModel>(data);
    // The cast gives null both for null data and for a model of another type. This check and the
    // next come before the ticket and the texts, so refused data leaves the card's content as it
    // was.
    if (!event) {
        engine::Log::Info("timelineEvent is null");
        co_return;
    }
    if (!event->IsValid()) {
        engine::Log::Info("timelineEvent is not valid");
        co_return;
    }
    // Marks this as the newest filling of the card. If the card still waits for the picture of
    // event A when it is reused for event B, the ticket of A is out of date and A's picture is
    // dropped.
    const engine::FillSlot::Ticket ticket = fill_.Begin(gameObject());
    ProgressServices services = ProgressView::ServicesFor(*this);
    if (description) description->SetText(event->Description);
    if (title) title->SetText(event->Title);
    // The texts go in before the picture arrives, so a reused card never shows the old ones.
    const std::string language = services.gameState ? services.gameState->Language() : std::string("En");
    if (dateTime)
        dateTime->SetText(TimelineDateText(
            event->TimeStamp,
            services.deviceCulture.empty() ? core::SystemLanguage() : services.deviceCulture, language));
    using T = model::TimeLineEventType;
    // Each case sets the visibility of all four optional parts, because a reused card keeps what
    // its last event left there. A new event type needs a case of its own for the same reason.
    switch (event->EventType) {
        case T::PROFILE_CREATED:
        case T::MISSION_COMPLETED:
        case T::QUEST_COMPLETED:
        case T::OBJECTIVE_COMPLETED:
            Show(sings, false);
            Show(singsCount, false);
            Show(superPower, true);
            if (superPower) superPower->SetText(event->Content);
            Show(superPowerName, false);
            break;
        case T::PROFILE_EDITED:
            Show(sings, false);
            Show(singsCount, false);
            Show(superPower, false);
            Show(superPowerName, false);
            break;
        case T::CARD_PLAYED:
            Show(sings, true);
            if (sings) sings->SetText(services.localize("timeline_sings_label"));
            Show(singsCount, true);
            if (singsCount) singsCount->SetText(std::to_string(event->Sings));
            Show(superPower, true);
            if (superPower) superPower->SetText(services.localize("timeline_superpower_label"));
            // A card played without a superpower keeps the superpower label and hides just the
            // name.
            Show(superPowerName, !event->SuperpowerName.empty());
            if (superPowerName && !event->SuperpowerName.empty())
                superPowerName->SetText(event->SuperpowerName);
            break;
        // A level-up borrows the superpower parts: the content goes into the label and the level
        // into the name.
        case T::LVL_UP:
            Show(sings, false);
            Show(singsCount, false);
            Show(superPower, true);
            if (superPower) superPower->SetText(event->Content);
            Show(superPowerName, true);
            if (superPowerName) superPowerName->SetText(event->LevelUser);
            break;
    }
    // Until the picture is here (or when there is none) the card shows the empty avatar.
    if (avatar) {
        avatar->SetSprite(emptyAvatar_);
        avatar->SetColor(kEmptyAvatarColor);
    }
    auto fetch = FetchPicture(services.objectStorage, event->AvatarPath);
    auto picture = co_await fetch;
    // The ticket lives in the coroutine itself, so it is asked before the card's own member is
    // read. When no picture came, the empty avatar set above stays.
    if (!ticket.IsCurrent() || !avatar || !picture) co_return;
    avatar->SetSprite(picture);
    // White shows the picture in its own colours; the tint of the empty avatar would otherwise
    // remain.
    avatar->SetColor({1, 1, 1, 1});
}

void CardTimelineEvent::Populate(const std::shared_ptr<model::IServerModel>& data) {
    PopulateAsync(data).Forget();
}

// Works in the same two stages as the played card, texts first and picture later, and also holds
// its own share of the data during the fetch.
engine::Task<> CardTimelineEvent::PopulateAsync(std::shared_ptr<model::IServerModel> data) {
    auto event = std::dynamic_pointer_cast<model::TimelineEventBaseModel>(data);
    if (!event) {
        engine::Log::Info("Event is not timeline event.");
        co_return;
    }
    engine::SceneObject& self = gameObject();
    if (!title) title = Part<engine::Text>(self, "Title");
    if (!description) description = Part<engine::Text>(self, "Description");
    if (!dateTime) dateTime = Part<engine::Text>(self, "DateTime");
    if (!avatar) avatar = Part<engine::Image>(self, "Avatar");
    const engine::FillSlot::Ticket ticket = fill_.Begin(self);
    ProgressServices services = ProgressView::ServicesFor(*this);
    if (title) title->SetText("Card Timeline Event");
    if (description) description->SetText("Team: " + event->TeamName);
    if (dateTime) {
        const std::string culture =
            services.deviceCulture.empty() ? core::SystemLanguage() : services.deviceCulture;
        std::string text = TimelineDateText(event->TimeStamp, culture, "En");
        // Keeps what stands before the first plain space: 14:05:09 March 5, 2024 becomes 14:05:09.
        // If there is no space, find gives npos and the whole text stays.
        dateTime->SetText(text.substr(0, text.find(' ')));
    }
    // An event without an avatar path falls back to the player's own avatar; without a game state
    // the key stays empty.
    const std::string key = !event->AvatarPath.empty() ? event->AvatarPath
                            : services.gameState       ? services.gameState->PlayerAvatarPath()
                                                       : std::string();
    auto fetch = FetchPicture(services.objectStorage, key);
    auto picture = co_await fetch;
    // A later filling makes this ticket out of date, so a slow fetch cannot overwrite the newer
    // picture.
    if (ticket.IsCurrent() && avatar) avatar->SetSprite(picture);
}

// ---- TimelineView --------------------------------------------------------------------------

void TimelineView::SetUpTab(TabComponentsModel& tab) {
    engine::SceneObject& self = gameObject();
    const std::string root = "Tabs/" + tab.name + "/Scroll View";
    // The galleries are searched only while playedCards is empty, so one that is already set is
    // kept.
    if (!tab.playedCards) {
        std::vector<tiralo::CardsGallery*> found;
        if (auto* o = self.Find(root + "/Viewport/CardsGallery"))
            found = o->GetComponentsInChildren<tiralo::CardsGallery>(true);
        // The other teams' tab keeps its played cards in the second gallery.
        const std::size_t played = tab.name == "OtherTeams" ? 1 : 0;
        // With two galleries, OtherTeams takes index 1 for playedCards and index 0 for events; the
        // other tabs take them the other way round.
        if (found.size() > played) tab.playedCards = engine::Handle<tiralo::CardsGallery>(found[played]);
        if (found.size() > 1) tab.events = engine::Handle<tiralo::CardsGallery>(found[1 - played]);
        // A single gallery becomes playedCards whatever the tab. OtherTeams needs this, because
        // its usual index 1 does not exist then.
        if (found.size() == 1) tab.playedCards = engine::Handle<tiralo::CardsGallery>(found[0]);
    }
    if (!tab.communicator) tab.communicator = Part<ScrollRectCommunicator>(self, root.c_str());
    if (auto* o = self.Find("Tabs/" + tab.name + "/Empty")) tab.emptyState = o->handle();
    if (tab.communicator) {
        engine::Handle<TimelineView> handle(this);
        // Each call adds another listener, so a tab should be set up once; a second set-up would
        // call OnScroll twice for each change.
        tab.communicator->OnScrollValueChanged.Add([handle](ScrollRectCommunicator* c, engine::Vector2 p) {
            if (handle) handle->OnScroll(c, p).Forget();
        });
    }
}

void TimelineView::Init() {
    tabController = Part<tiralo::TabsController>(gameObject(), "TabController");
    SetUpTab(myTeam);
    SetUpTab(otherTeam);
    SetUpTab(me);
    // The option texts hold keys until this loop replaces them with their translations, so a
    // second run would look up translated text.
    if (tabController)
        for (auto& option : tabController->options) option.text = Localize(option.text);
}

void TimelineView::Activate() {
    // The opening load fetches page 0, so the first scroll into the paging band asks for page 1.
    myTeam.pageNumber = otherTeam.pageNumber = me.pageNumber = 0;
    ProgressView::Activate();
    if (!checkedForSinglePlayer_) {
        // This block must run once: the offset below is added to the current one, so a repeat
        // would stretch the list again.
        checkedForSinglePlayer_ = true;
        if (tabController && tabController->options.size() > 1 && !Services().isMultiplayer()) {
            tabController->gameObject().SetActive(false);
            if (auto* divider = gameObject().Find("TabDivider")) divider->SetActive(false);
            tabController->MoveToTabInstantly(meTabIndex);
            // The list takes the place of the hidden strip.
            if (auto* tabs = gameObject().Find("Tabs")) {
                auto& r = tabs->transform();
                // With a strip 80 high, a top offset of -80 becomes 0, and the list reaches up
                // over the space of the strip.
                r.SetOffsetMax({r.offsetMax().x, r.offsetMax().y + tabController->transform().sizeDelta().y});
            }
        }
    }
    ActivateAsyncRoutine().Forget();
}

engine::Task<> TimelineView::ActivateAsyncRoutine() {
    engine::Handle<TimelineView> self(this);
    model::GameStateModel* model = Services().gameState;
    if (!model) co_return;
    ShowLoadBar();
    // Paging waits for the opening load: its lists replace whatever a page would add.
    isDownloading = true;
    auto refresh = model->RefreshTimeLineAllEvents(0);
    co_await refresh;
    // The view may be gone after the refresh; the load bar, the tabs and the flag all belong to
    // it.
    if (!self) co_return;
    HideLoadBar();
    PopulateTimeline();
    // Cleared only after the tabs are filled, so a scroll change raised by the refilling does not
    // request a page.
    isDownloading = false;
}

void TimelineView::PopulateTimeline() {
    model::GameStateModel* model = Services().gameState;
    if (!model) return;
    PopulateTab(model->TimelineEvents[model::TimelineEventsGroup::TEAM], myTeam);
    PopulateTab(model->TimelineEvents[model::TimelineEventsGroup::USER], me);
    PopulateTab(model->TimelineEvents[model::TimelineEventsGroup::OTHER_TEAMS], otherTeam);
}

// Goes through the complete list on each call instead of appending the new page. The place of a
// card therefore depends on the whole list, and cardIndex_ counts the events that were really
// listed.
void TimelineView::PopulateTab(const model::TimelineEventBaseModelList& events, TabComponentsModel& tab) {
    if (!tab.playedCards) return;
    tiralo::CardsGallery& gallery = *tab.playedCards;
    // New events move the server's pages, so a page may repeat an event already listed.
    std::set<std::tuple<int, std::string, std::int64_t, std::string, std::string>> seen;
    cardIndex_ = 0;
    for (const auto& event : events) {
        if (!event) continue;
        // Type, user, time, title and description together identify an event; two entries that
        // agree in all five count as one.
        auto key = std::make_tuple(static_cast<int>(event->EventType), event->UserName,
                                   static_cast<std::int64_t>(event->TimeStamp.time_since_epoch().count()),
                                   event->Title, event->Description);
        // A skipped repeat uses up no index: from A, B, A, C the cards 0, 1 and 2 show A, B and C.
        if (!seen.insert(key).second) continue;
        const int i = cardIndex_++;
        gallery.AddCard(event, i);
        // The place is checked before use, as AddCard need not have left a live card there.
        // Setting the sibling index keeps the order on screen equal to the order of the list.
        if (i < static_cast<int>(gallery.cards.size()) && gallery.cards[i]) {
            gallery.cards[i]->gameObject().SetSiblingIndex(i);
            // Named by place, so a card can be told from its neighbours (scripts, logs).
            gallery.cards[i]->gameObject().SetName("Event " + std::to_string(i));
        }
    }
    // Cards of an earlier, longer list are not left showing old events.
    for (std::size_t k = static_cast<std::size_t>(cardIndex_); k < gallery.cards.size(); ++k)
        if (gallery.cards[k]) gallery.cards[k]->gameObject().SetActive(false);
    // Null entries and repeats are not counted, so a list of nothing but null entries also shows
    // the empty state.
    if (tab.emptyState) tab.emptyState->SetActive(cardIndex_ == 0);
    cardIndex_ = 0;
}

engine::Task<> TimelineView::OnScroll(ScrollRectCommunicator* communicator, engine::Vector2) {
    // Scroll changes arrive in quick succession; those that come while a load is running are
    // dropped, not queued.
    if (isDownloading || !communicator) co_return;
    engine::ScrollRect* scroll = communicator->scrollRect();
    if (!scroll || !InPagingBand(scroll->verticalNormalizedPosition())) co_return;
    model::GameStateModel* model = Services().gameState;
    if (!model) co_return;
    // The sender decides which tab is paged. The pointer leads to a member of this view, so after
    // the wait it may be used only once self has been checked.
    TabComponentsModel* tab = communicator == myTeam.communicator.Get()      ? &myTeam
                              : communicator == otherTeam.communicator.Get() ? &otherTeam
                              : communicator == me.communicator.Get()        ? &me
                                                                             : nullptr;
    if (!tab) co_return;
    engine::Handle<TimelineView> self(this);
    isDownloading = true;
    // Raised before the request, which asks for the new number; a failure takes the step back
    // below.
    ++tab->pageNumber;
    if (tab == &myTeam) engine::Log::Info("_myTeam.pageNumber = " + std::to_string(tab->pageNumber));
    // The two flags choose the list: true and false for the player, false and true for the own
    // team, both false for the other teams.
    auto fetch = model->RefreshTimeline(tab->pageNumber, tab == &me, tab == &myTeam);
    const bool ok = co_await fetch;
    if (!self) co_return;
    if (!ok) {
        // The page is asked for again at the next scroll instead of being skipped for good.
        --tab->pageNumber;
        // The number is already lowered, so 1 is added for the log: when page 3 fails, pageNumber
        // returns to 2 and the message says 3.
        engine::Log::Warning("Timeline page " + std::to_string(tab->pageNumber + 1) + " of " + tab->name +
                             " could not be loaded");
        // isDownloading stays set during the pause, so further scrolling in the paging band does
        // not send one failing request after another. The token ties the wait to the life of the
        // object.
        auto pause = engine::Delay(kPauseAfterFailure, gameObject().destroyCancellationToken());
        co_await pause;
        if (self) isDownloading = false;
        co_return;
    }
    // Refills all three tabs, not just the scrolled one, from the model's current lists.
    PopulateTimeline();
    isDownloading = false;
}

}  // namespace kelvara::screens
