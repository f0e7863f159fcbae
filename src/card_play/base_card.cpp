/*
 * Fills and animates the face of one card from its CardState. Awake binds the child widgets and
 * records their laid-out sizes, which ResizeTexts later scales. SetCardState starts UpdateCard,
 * which writes texts, colours and badge, has SetRarity swap the decorations, and then waits for
 * the illustration, during which the card may be destroyed or given another state. DoFlip turns
 * the face and has FlipSide swap the sides halfway. ShowFeedbackContent replaces the body with a
 * form, and UpdateCard brings the hidden widgets back. Lookups outside the card go through
 * BaseCardServices.
 */
#include "card_play/base_card.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

#include "core/app_context.h"
#include "core/config.h"
#include "core/utility.h"
#include "engine/render/graphic.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/type_registry.h"
#include "engine/services/log.h"
#include "engine/tween/tween_shortcuts.h"
#include "engine/ui/image.h"
#include "engine/ui/particle_system.h"
#include "engine/ui/text.h"
#include "localization/localization_provider.h"
#include "model/game_state_model.h"
#include "model/superpower_model.h"
#include "object_storage/object_storage_helper.h"
#include "server/metric_events.h"

namespace kelvara::card_play {

namespace {

// A missing root, path or component gives an empty handle, which the helpers below treat as
// nothing to do, so a card layout may leave widgets out.
template <class T>
engine::Handle<T> Bound(engine::SceneObject* root, const char* path) {
    if (!root) return {};
    engine::SceneObject* o = root->Find(path);
    return o ? engine::Handle<T>(o->GetComponent<T>()) : engine::Handle<T>();
}

template <class T>
void Show(const engine::Handle<T>& widget, bool visible) {
    if (widget) widget->gameObject().SetActive(visible);
}

template <class T>
void SetLabel(const engine::Handle<engine::Text>& label, T&& text) {
    if (label) label->SetText(std::forward<T>(text));
}

// A label's font size as laid out; an auto-sized label is laid out by its largest size.
float LaidOutSize(const engine::Handle<engine::Text>& label) {
    if (!label) return 0;
    return label->autoSize() ? label->maxSize() : label->fontSize();
}

// k scales the size recorded in Awake, not the current one, so repeated calls do not pile up. An
// auto-sized label with reference 40, largest size 40 and floor 10 has ratio 0.25; at k 0.5 it
// gets a largest size of 20 and a floor of 5.
void ScaleLabel(const engine::Handle<engine::Text>& label, float reference, float k) {
    if (!label || reference <= 0) return;
    if (label->autoSize()) {
        // Keep the label's own floor in proportion, so a shrunk card can still shrink its text.
        float ratio = label->maxSize() > 0 ? label->minSize() / label->maxSize() : 1;
        label->SetMaxSize(reference * k);
        label->SetMinSize(reference * k * ratio);
    }
    label->SetFontSize(reference * k);
}

// A sprite can exist without any area. A zero side counts as nothing to show, which also keeps
// CoverFitted from dividing by zero.
bool ShowsSomething(const std::shared_ptr<engine::Sprite>& sprite) {
    return sprite && sprite->texture() && sprite->texture()->width() > 0 && sprite->texture()->height() > 0 &&
           sprite->rect().width > 0 && sprite->rect().height > 0;
}

// The part of the image with the rectangle's proportions, centred: the illustration covers its
// box without being stretched.
std::shared_ptr<engine::Sprite> CoverFitted(const std::shared_ptr<engine::Sprite>& sprite,
                                            engine::Vector2 box) {
    if (!ShowsSomething(sprite) || box.x <= 0 || box.y <= 0) return sprite;
    engine::SpriteRect r = sprite->rect();
    float want = box.x / box.y, have = r.width / r.height;
    if (std::fabs(want - have) < 1e-3f) return sprite;
    engine::SpriteRect crop = r;
    // A wide image loses its sides, a tall one its top and bottom. For 400 by 200 in a square box,
    // want is 1 and have is 2, so the crop is 200 wide and starts 100 in.
    if (have > want) {
        crop.width = r.height * want;
        crop.x = r.x + (r.width - crop.width) / 2;
    } else {
        crop.height = r.width / want;
        crop.y = r.y + (r.height - crop.height) / 2;
    }
    return engine::Sprite::Create(sprite->texture(), crop, sprite->pivot(), sprite->pixelsPerUnit());
}

// White or ink, whichever reads better on the fill (contrast of relative luminances). The
// superpowers' second colours are often light, where white text would fade away.
engine::Color ReadableOn(engine::Color fill) {
    // Undoes the sRGB curve, because the luminance weights below apply to linear light.
    auto linear = [](float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); };
    auto luminance = [&](engine::Color c) {
        return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
    };
    const engine::Color ink(0x1E / 255.0f, 0x1E / 255.0f, 0x24 / 255.0f);
    float l = luminance(fill);
    // Both are contrast ratios, the lighter luminance plus 0.05 over the darker plus 0.05, with
    // white at 1. Pure yellow has about 0.93, which gives white about 1.07 and ink about 15.4, so
    // ink wins. A fill darker than the ink gets an ink ratio below 1 and therefore white.
    float onWhite = 1.05f / (l + 0.05f), onInk = (l + 0.05f) / (luminance(ink) + 0.05f);
    return onWhite >= onInk ? engine::Color::white() : ink;
}

void Tint(engine::SceneObject* decoration, engine::Color color) {
    if (!decoration) return;
    if (auto* g = decoration->GetComponentInChildren<engine::Graphic>(true)) g->SetColor(color);
}

}  // namespace

// The functions look up the context at each call instead of holding it, so they can be made before
// it exists, and each copes with its absence.
BaseCardServices BaseCardServices::FromAppContext() {
    BaseCardServices s;
    s.superpowerFromIndex = [](int number) -> std::shared_ptr<model::SuperpowerModel> {
        auto* ctx = core::KelvaraAppContext::Instance();
        if (!ctx || !ctx->HasGameStateModel()) return nullptr;
        return ctx->GameStateModel().SuperpowerFromIndex(number);
    };
    s.cardFlipped = [] {
        auto* ctx = core::KelvaraAppContext::Instance();
        if (!ctx) return;
        try {
            ctx->Analytics().LogEvent(server::KelvaraAnalyticsEventType::FLIP_CARD);
        } catch (const std::logic_error&) {
            // Analytics not created yet (a card shown during start-up): nothing to record with.
        }
    };
    s.localize = [](const std::string& key) -> std::string {
        auto* ctx = core::KelvaraAppContext::Instance();
        if (!ctx || !ctx->HasLocalizationManager()) return key + "***";
        return ctx->LocalizationManager().GetLocalizedText(key);
    };
    // A coroutine lambda without captures that takes the name by value, so its frame owns what it
    // needs across the wait.
    s.illustration = [](std::optional<std::string> name) -> engine::Task<std::shared_ptr<engine::Sprite>> {
        auto* ctx = core::KelvaraAppContext::Instance();
        if (!ctx) co_return nullptr;
        co_return co_await ctx->ObjectStorageHelper().GetIllustration(std::move(name));
    };
    // Hands out the address of the object Config returns, not a copy. An exception becomes null,
    // and SetRarity then leaves the card as it is.
    s.rarityConfig = []() -> const core::CardRarityConfigModel* {
        try {
            return &core::Config::CardRarity();
        } catch (const std::logic_error&) {
            return nullptr;
        }
    };
    return s;
}

BaseCard::BaseCard() = default;
BaseCard::~BaseCard() = default;

BaseCardServices& BaseCard::Services() {
    if (!services_) services_ = BaseCardServices::FromAppContext();
    return *services_;
}

std::shared_ptr<model::LocalizedCard> BaseCard::LocalizedCard() const {
    return cardState ? cardState->LocalizedCard : nullptr;
}

std::shared_ptr<model::CardModel> BaseCard::CardModel() const {
    return cardState ? cardState->Card : nullptr;
}

// The update is not awaited, so the caller goes on while the image may still be loading. A null
// state, or one without a card, leaves the old face showing.
void BaseCard::SetCardState(std::shared_ptr<model::CardState> value) {
    cardState = std::move(value);
    UpdateCard().Forget();
}

void BaseCard::Awake() {
    BindChildren();
    // BindChildren has to run first, since the sizes are read from the labels it finds. All
    // references must be taken before ResizeTexts changes a label, or they would describe a layout
    // already scaled.
    referenceHeight = CachedRectTransform().rect().height;
    referenceSingsFontSize = LaidOutSize(singsLabel);
    referenceSuperpowerFontSize = LaidOutSize(superpowerLabel);
    referenceCreatorFontSize = LaidOutSize(creatorLabel);
    referenceDescriptionFontSize = LaidOutSize(descriptionLabel);
    referenceTimeFontSize = LaidOutSize(timeLabel);
    if (singsLabel) {
        singsRightOffset_ = singsLabel->transform().offsetMax().x;
        singsAlignment_ = singsLabel->alignment();
        singsRightCaptured_ = true;
    }
    isFront = true;
    flipCardOffsetY = 300;
}

void BaseCard::Start() {
    ResizeTexts();
}

void BaseCard::BindChildren() {
    engine::SceneObject* c = gameObject().Find("Content");
    content = c ? c->handle() : engine::Handle<engine::SceneObject>();
    titleLabel = Bound<engine::Text>(c, "Title");
    creatorLabel = Bound<engine::Text>(c, "Creator");
    superpowerLabel = Bound<engine::Text>(c, "SuperPowerText/Superpower");
    singsLabel = Bound<engine::Text>(c, "SuperPowerText/SingsAmount");
    timeLabel = Bound<engine::Text>(c, "SuperPowerText/Time");
    descriptionLabel = Bound<engine::Text>(c, "Description");
    titleBackgroundRenderer = Bound<engine::Image>(c, "Title_Background");
    authorBackgroundRenderer = Bound<engine::Image>(c, "Author_Background");
    superpowerSingsRenderer = Bound<engine::Image>(c, "SuperpowerSings");
    timeImage = Bound<engine::Image>(c, "SuperPowerImages/TimeIcon");
    timeSuperpowerSingsRenderer = Bound<engine::Image>(c, "SuperpowerSingsTime");
    illustrationRenderer = Bound<engine::Image>(c, "Illustration");
}

void BaseCard::ResizeTexts() {
    // A rectangle without height in Awake gives no reference to scale by and would mean dividing
    // by zero.
    if (referenceHeight <= 0) return;
    // The rectangle's height, not the object's scale: a hand card is scaled down as a whole and
    // must keep its texts in proportion to the layout.
    float k = CachedRectTransform().rect().height / referenceHeight;
    ScaleLabel(singsLabel, referenceSingsFontSize, k);
    ScaleLabel(superpowerLabel, referenceSuperpowerFontSize, k);
    ScaleLabel(creatorLabel, referenceCreatorFontSize, k);
    ScaleLabel(descriptionLabel, referenceDescriptionFontSize, k);
    ScaleLabel(timeLabel, referenceTimeFontSize, k);
}

// Half minutes are the finest step: 2 min gives "2 Min.", 1 min 10 s and 1 min 50 s both give "1,5
// Min.", and 1 h 5 min gives "65 Min.". A time without a whole minute, zero included, shows as
// "0,5 Min.".
std::string BaseCard::FormatDisplayedTimeValue(model::TimeSpan playTime) {
    using namespace std::chrono;
    // The hours and minutes parts, as a clock shows them; whole days are not counted.
    auto inDay = playTime % days(1);
    long long hoursPart = duration_cast<hours>(inDay).count();
    long long minutesPart = duration_cast<minutes>(inDay % hours(1)).count();
    long long secondsPart = duration_cast<seconds>(inDay % minutes(1)).count();
    long long m = hoursPart * 60 + minutesPart;
    if (m == 0) return "0,5 Min.";
    if (secondsPart == 0) return fmt::format("{} Min.", m);
    return fmt::format("{},5 Min.", m);
}

std::string BaseCard::FormatDisplayedTimeValueOnCard() const {
    auto card = CardModel();
    if (!card) return {};
    auto playTime = card->Playtime();
    return playTime ? FormatDisplayedTimeValue(*playTime) : std::string();
}

// A face is reused for timed and untimed cards, so both branches set offset and alignment anew.
// Just the x of the offset changes; the y is passed through. Nothing moves until Awake has
// recorded the original values.
void BaseCard::PlaceBadgeTexts(bool timed) {
    if (!singsLabel || !singsRightCaptured_) return;
    auto& rt = singsLabel->transform();
    if (timed || !timeLabel) {
        rt.SetOffsetMax({singsRightOffset_, rt.offsetMax().y});
        singsLabel->SetAlignment(singsAlignment_);
    } else {
        // Without the clock the sings take the badge's right end.
        rt.SetOffsetMax({timeLabel->transform().offsetMax().x, rt.offsetMax().y});
        singsLabel->SetAlignment(engine::TextAnchor::MiddleRight);
    }
}

engine::Task<> BaseCard::UpdateCard() {
    // The local copies keep state, card and texts alive across the wait, even if SetCardState
    // replaces the member meanwhile.
    auto state = cardState;
    if (!state || !state->Card) co_return;
    auto card = state->Card;
    auto texts = state->LocalizedCard ? state->LocalizedCard : std::make_shared<model::LocalizedCard>();
    BaseCardServices& s = Services();
    auto localize = [&s](const std::string& key) { return s.localize ? s.localize(key) : key + "***"; };

    // 1. A face reused after the quiz or feedback screen gets its body back.
    SetLabel(titleLabel, texts->Title);
    // The side now showing decides which text goes in, because a new state does not turn the card
    // back to its front.
    SetLabel(descriptionLabel, isFront ? texts->Description : texts->BackSideContent);
    Show(descriptionLabel, true);
    Show(illustrationRenderer, isFront);

    // 2.
    std::shared_ptr<model::SuperpowerModel> superpower =
        s.superpowerFromIndex ? s.superpowerFromIndex(card->SuperpowerId) : nullptr;
    if (superpower) {
        SetLabel(superpowerLabel, localize(superpower->Name));
    } else {
        // A card of an unknown superpower still shows everything else.
        engine::Log::Warning("No superpower with number " + std::to_string(card->SuperpowerId) +
                             " for card " + std::to_string(card->Id));
        SetLabel(superpowerLabel, std::string());
    }

    // 3.
    SetLabel(singsLabel, fmt::format("{} {}", card->Sings, localize("sings_on_card")));

    // 4. The badge's texts come back with it after the quiz screen hid them.
    bool timed = card->Playtime().has_value();
    Show(superpowerSingsRenderer, !timed);
    Show(timeSuperpowerSingsRenderer, timed);
    Show(superpowerLabel, true);
    Show(singsLabel, true);
    Show(timeImage, timed);
    Show(timeLabel, timed);
    if (timed) {
        // "Min." in the player's language where the texts have it ("分钟" in Chinese).
        std::string shown = FormatDisplayedTimeValueOnCard();
        const std::string unit = localize("card_minutes_unit");
        // Four characters, "Min.", are cut and the space before them stays: "1,5 Min." becomes
        // "1,5 " plus the unit. A unit that ends in "***" or reads "not set." is no usable text,
        // and "Min." remains.
        if (shown.ends_with(" Min.") && !unit.ends_with("***") && unit != "not set.")
            shown = shown.substr(0, shown.size() - 4) + unit;
        SetLabel(timeLabel, shown);
    }
    PlaceBadgeTexts(timed);

    // 5.
    SetLabel(creatorLabel, localize("card_author") + ":\n" + card->CreatedBy);

    // 6.
    engine::Color secondary =
        superpowerSingsRenderer ? superpowerSingsRenderer->color() : engine::Color::white();
    // Without a known superpower the bands and labels keep their colours, and the rarity
    // decorations take the badge's present colour, or white when there is no badge.
    if (superpower) {
        engine::Color primary = core::Utility::ConvertFromHex(superpower->PrimaryColor);
        secondary = core::Utility::ConvertFromHex(superpower->SecondaryColor);
        for (auto* band : {titleBackgroundRenderer.Get(), authorBackgroundRenderer.Get()})
            if (band) band->SetColor(primary);
        // White on a light band (the yellow of Energy) would not read: ink there.
        const engine::Color onBand = ReadableOn(primary);
        for (auto* label : {titleLabel.Get(), creatorLabel.Get()})
            if (label) label->SetColor(onBand);
        for (auto* badge : {superpowerSingsRenderer.Get(), timeSuperpowerSingsRenderer.Get()})
            if (badge) badge->SetColor(secondary);
        engine::Color onBadge = ReadableOn(secondary);
        for (auto* label : {superpowerLabel.Get(), singsLabel.Get(), timeLabel.Get()})
            if (label) label->SetColor(onBadge);
        if (timeImage) timeImage->SetColor(onBadge);
    }

    // 7.
    SetRarity(secondary);

    // 8.
    if (!illustrationRenderer || !s.illustration) co_return;
    std::string path = card->IllustrationPath;
    // A handle instead of a bare this, because it turns empty when the card is destroyed during
    // the wait.
    engine::Handle<BaseCard> self(this);
    std::shared_ptr<engine::Sprite> sprite;
    try {
        sprite = co_await s.illustration(path);
    } catch (const engine::OperationCanceled&) {
        // Cancellation is passed on to whoever runs the task; other failures are logged and leave
        // the sprite null.
        throw;
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("Illustration fetch failed: ") + e.what());
    }
    if (!self) co_return;  // the card was destroyed while the image was on its way
    // A reused face that shows another card by now keeps that card's image.
    auto current = self->CardModel();
    // Compared by path, so the result is still used if the new card has the same illustration.
    if (!current || current->IllustrationPath != path) co_return;
    if (ShowsSomething(sprite)) ShowIllustration(sprite);

    // 9.
    if (!illustrationRenderer || !ShowsSomething(illustrationRenderer->sprite()))
        engine::Log::Warning("Illustration is not loaded. Path: " + path);
}

void BaseCard::ShowIllustration(const std::shared_ptr<engine::Sprite>& sprite) {
    if (!illustrationRenderer) return;
    illustrationRenderer->SetSprite(CoverFitted(sprite, illustrationRenderer->transform().rect().size()));
    illustrationRenderer->SetType(engine::Image::Type::Simple);
    illustrationRenderer->SetColor(engine::Color::white());
}

// Replaces frame, particles and blink with those configured for the card's rarity. The old ones go
// only once a matching entry is found; no config, no rarity or no entry leaves what is attached.
// An override other than -1 beats the card's own rarity and also applies to a card without one.
void BaseCard::SetRarity(engine::Color color) {
    if (!cardState || !cardState->Card) return;
    const core::CardRarityConfigModel* config = Services().rarityConfig ? Services().rarityConfig() : nullptr;
    if (!config) return;
    int rarity;
    if (config->rarityToOverride != -1) {
        rarity = config->rarityToOverride;
    } else if (cardState->Card->Rarity) {
        rarity = static_cast<int>(*cardState->Card->Rarity);
    } else {
        return;  // decorations already attached stay
    }
    auto entry = std::find_if(
        config->rarityConfigs.begin(), config->rarityConfigs.end(),
        [rarity](const core::RarityProperties& p) { return static_cast<int>(p.rarity) == rarity; });
    if (entry == config->rarityConfigs.end()) return;

    // The old decorations are destroyed before new ones load, or a reused card would stack them.
    // The handles are reset as well, so a kind the new entry leaves out points to nothing.
    for (auto* old : {frame.Get(), particles.Get(), blink.Get()})
        if (old) engine::Destroy(old);
    frame.Reset();
    particles.Reset();
    blink.Reset();

    engine::SceneObject* body = content.Get();
    const engine::Vector3 origin{0, 0, 0};
    if (!entry->frame.empty() && body) {
        if (auto* f = core::Utility::LoadTemplate(entry->frame, {}, body)) {
            f->SetAsFirstSibling();  // behind everything
            f->transform().SetLocalPosition(origin);
            Tint(f, color);
            frame = f->handle();
        }
    }
    if (!entry->particles.empty()) {
        // The particles hang on the card itself, not on the content, so they are made even without
        // it. With the content at index 0 they go to index 1, right after it.
        if (auto* p = core::Utility::LoadTemplate(entry->particles, {}, &gameObject())) {
            if (body) p->SetSiblingIndex(body->GetSiblingIndex() + 1);
            p->transform().SetLocalPosition(origin);
            if (auto* emitter = p->GetComponentInChildren<engine::ParticleSystem>(true))
                emitter->startColor = color;
            particles = p->handle();
        }
    }
    if (!entry->blink.empty() && body) {
        if (auto* b = core::Utility::LoadTemplate(entry->blink, {}, body)) {
            b->SetAsLastSibling();  // in front
            b->transform().SetLocalPosition(origin);
            // Half transparent, because it lies in front and an opaque one would cover the card.
            Tint(b, engine::Color(color.r, color.g, color.b, 0.5f));
            blink = b->handle();
        }
    }
}

// The card is squeezed to zero width, its side swapped while nothing can be seen, and widened
// again, which takes twice flipDuration. Calls during that time are ignored.
void BaseCard::DoFlip() {
    if (inFlip) return;
    inFlip = true;
    auto& rt = CachedRectTransform();
    // Read while no flip is running: one begun midway would take the squeezed width as the one to
    // return to.
    engine::Vector3 scale = rt.localScale();
    engine::Handle<BaseCard> self(this);
    flip_ = engine::Sequence::Create();
    flip_.Append(engine::TweenScale(rt, engine::Vector3{0, scale.y, scale.z}, flipDuration))
        .AppendCallback([self] {
            if (self) self->FlipSide();
        })
        .Append(engine::TweenScale(rt, scale, flipDuration))
        .AppendCallback([self] {
            if (self) self->inFlip = false;
        });
    flip_.SetLink(&gameObject());
}

void BaseCard::FlipSide() {
    auto texts = LocalizedCard();
    auto moveTop = [this](float dy) {
        if (!descriptionLabel) return;
        auto& rt = descriptionLabel->transform();
        engine::Vector2 top = rt.offsetMax();
        rt.SetOffsetMax({top.x, top.y + dy});
    };
    if (isFront) {
        SetLabel(descriptionLabel, texts ? texts->BackSideContent : std::string());
        // The back text grows upward into the space the illustration leaves: with an offset of 300
        // a top at -400 goes to -100, and the way back subtracts the same 300. Both turns must use
        // an equal offset or the label drifts.
        moveTop(flipCardOffsetY);
        Show(illustrationRenderer, false);
        isFront = false;
        // Reported for the turn to the back, not for the return to the front.
        if (Services().cardFlipped) Services().cardFlipped();
    } else {
        moveTop(-flipCardOffsetY);
        SetLabel(descriptionLabel, texts ? texts->Description : std::string());
        Show(illustrationRenderer, true);
        isFront = true;
    }
}

std::string BaseCard::FeedbackTemplatePath(model::FeedbackTypes feedback) {
    switch (feedback) {
        case model::FeedbackTypes::BUTTONS_CHOICE:
            return "Prefabs/Feedback_Contents/FeedbackButtons";
        case model::FeedbackTypes::OPEN_ANSWER:
            return "Prefabs/Feedback_Contents/FeedbackOpenAnswer";
        case model::FeedbackTypes::NUMBERLINE_ANSWER:
            return "Prefabs/Feedback_Contents/FeedbackSlider";
        case model::FeedbackTypes::NONE:
            break;
    }
    // An empty path means the card has no feedback form, and ShowFeedbackContent then leaves the
    // face as it is.
    return {};
}

// UpdateCard sets the visibility of each of these widgets again, so one added here needs its
// counterpart there, or it stays hidden on a reused face.
void BaseCard::HideBaseContent() {
    Show(superpowerSingsRenderer, false);
    Show(timeSuperpowerSingsRenderer, false);
    Show(descriptionLabel, false);
    Show(illustrationRenderer, false);
    // The badges go with what is written on them; left alone these would show through the
    // screen's own controls.
    Show(superpowerLabel, false);
    Show(singsLabel, false);
    Show(timeLabel, false);
    Show(timeImage, false);
}

void BaseCard::ShowFeedbackContent() {
    auto card = CardModel();
    if (!card) return;
    std::string path = FeedbackTemplatePath(card->Feedback);
    if (path.empty()) return;
    HideBaseContent();
    // A face shown again for the next card gets one form, not a second one on top.
    for (auto& child : gameObject().children())
        if (child->name() == "FeedbackContent" && !child->IsDestroying()) engine::Destroy(child.get());
    // The name given here is the one the loop above looks for, so the two have to match.
    core::Utility::LoadTemplate(path, "FeedbackContent", &gameObject());
}

void RegisterCardFaceTypes() {
    engine::TypeRegistry::Instance().RegisterComponent<BaseCard>(BaseCard::kFullTypeName);
}

}  // namespace kelvara::card_play
