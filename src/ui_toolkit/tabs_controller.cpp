/*
 * Builds a strip of tab buttons from options, slides an indicator and the row of pages to the
 * chosen one, and fills galleries with cards made from a template. ReBuild computes the spacing,
 * recreates the buttons through PopulateTabs and lays them out; a click comes back through the
 * handler given to TabElement::SetUp. SetValue stores the index that MoveIndicator and MoveTabs
 * both read, so it must come first. While the pages slide, interactable is false and clicks are
 * dropped. CardsGallery works apart from the tabs and reuses the cards it has before creating
 * more.
 */
#include "ui_toolkit/tabs_controller.h"

#include <algorithm>
#include <stdexcept>
#include <typeinfo>

#include "engine/scene/fields.h"
#include "engine/scene/resources.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/services/log.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "model/server_model.h"
#include "ui_toolkit/animation_functions.h"
#include "ui_toolkit/animation_runner.h"

namespace tiralo {

// ---- TabElement ----------------------------------------------------------------------------

engine::Image* TabElement::background() {
    return gameObject().GetComponent<engine::Image>();
}

engine::Image* TabElement::icon() {
    // Only the children are searched, so the button's own background image is not taken for the
    // icon. The first match in child order wins.
    for (auto& child : gameObject().children())
        if (auto* img = child->GetComponentInChildren<engine::Image>(true)) return img;
    return nullptr;
}

engine::Text* TabElement::text() {
    for (auto& child : gameObject().children())
        if (auto* t = child->GetComponentInChildren<engine::Text>(true)) return t;
    return nullptr;
}

void TabElement::SetUp(int i, std::function<void(int)> handler, std::shared_ptr<engine::Sprite> iconSprite,
                       const std::string& label, float fontSizeMax) {
    index = i;
    onClick = std::move(handler);
    if (auto* img = icon()) img->SetSprite(std::move(iconSprite));
    if (auto* t = text()) {
        t->SetText(label);
        t->SetMaxSize(fontSizeMax);
    }
}

void TabElement::OnPointerClick(engine::PointerEventData&) {
    if (onClick) onClick(index);
}

// ---- TabsController ------------------------------------------------------------------------

void TabsController::LoadFields(const engine::Fields& f) {
    templatePath = f.GetString("templatePath", templatePath);
    if (f.Has("indicator")) indicator = f.GetRef("indicator");
    indicatorType = static_cast<IndicatorType>(f.GetInt("indicatorType", static_cast<int>(indicatorType)));
    indicatorEasing = static_cast<Ease>(f.GetInt("indicatorEasing", static_cast<int>(indicatorEasing)));
    m_elementType = static_cast<ElementType>(f.GetInt("elementType", static_cast<int>(m_elementType)));
    auto texts = f.GetStrings("options");
    auto pages = f.GetRefs("pages");
    // Texts and pages are paired by position: three texts with two pages give a third option
    // without a page, and pages beyond the texts are ignored.
    for (size_t i = 0; i < texts.size(); ++i)
        options.push_back(
            {texts[i], nullptr, i < pages.size() ? pages[i] : engine::Handle<engine::SceneObject>()});
}

float TabsController::Scaled(float v) const {
    // Converts a design size to the scene's reference resolution: one twice as wide as
    // m_referenceCanvasWidth doubles v.
    return v * (scene().referenceResolution().x / m_referenceCanvasWidth);
}

void TabsController::SetValue(int v) {
    const int last = std::max(0, static_cast<int>(options.size()) - 1);
    value_ = std::clamp(v, 0, last);
}

float TabsController::TabX(int i) const {
    const float n1 = static_cast<float>(options.size()) - 1;
    // Spreads the tabs evenly from -xCoordAnchor to +xCoordAnchor: with an anchor of 300 and three
    // options they stand at -300, 0 and 300. ReBuild must have set the anchor first.
    return xCoordAnchor * 2 * std::clamp(static_cast<float>(i) / n1, 0.0f, 1.0f) - xCoordAnchor;
}

engine::SceneObject* TabsController::pagesParent() const {
    for (auto& o : options)
        if (o.tab && o.tab->parent()) return o.tab->parent();
    return nullptr;
}

void TabsController::Start() {
    PlacePages();
    ReBuild().Forget();
}

void TabsController::PlacePages() {
    // The shift is added to the offsets already there, so a second pass would push the pages
    // further; the flag allows only one. It stays unset while the first page is missing, so a
    // later call can still do the work.
    if (!placedPages_ && !options.empty() && options[0].tab) {
        const float width = options[0].tab->transform().rect().width;
        for (size_t i = 1; i < options.size(); ++i)
            if (auto& page = options[i].tab) {
                auto& r = page->transform();
                // Both offsets move by the same amount, which shifts the page without resizing it:
                // with a width of 1080, the page at index 2 moves by 2160.
                r.SetOffsetMin({r.offsetMin().x + i * width, r.offsetMin().y});
                r.SetOffsetMax({r.offsetMax().x + i * width, r.offsetMax().y});
            }
        placedPages_ = true;
    }
}

void TabsController::LayoutElement(engine::SceneObject& button, float step, float h) {
    auto* element = button.GetComponent<TabElement>();
    engine::Image* iconImage = element ? element->icon() : nullptr;
    engine::Text* label = element ? element->text() : nullptr;
    const float s = Scaled(m_iconSize), w = Scaled(m_textWidth);
    auto place = [](engine::Component* c, float width, float height, float x, float y) {
        auto& r = c->transform();
        r.SetAnchorMin({0.5f, 0.5f});
        r.SetAnchorMax({0.5f, 0.5f});
        r.SetSizeDelta({width, height});
        r.SetAnchoredPosition({x, y});
    };
    button.transform().SetSizeDelta({step, h});
    switch (m_elementType) {
        case ElementType::ICON_ONLY:
            if (!iconImage) throw std::runtime_error("Template Icon Not Set Up");
            if (label) label->gameObject().SetActive(false);
            iconImage->gameObject().SetActive(true);
            place(iconImage, s, s, 0, 0);
            break;
        case ElementType::TEXT_ONLY:
            if (!label) throw std::runtime_error("Template Text Not Set Up");
            if (iconImage) iconImage->gameObject().SetActive(false);
            label->gameObject().SetActive(true);
            place(label, w, s, 0, 0);
            break;
        case ElementType::LEADING_ICON:
            if (!label) throw std::runtime_error("Template Text Not Set Up");
            if (!iconImage) throw std::runtime_error("Template Icon Not Set Up");
            // Puts the icon's left edge at the offset from the button's left edge: step = 300, s =
            // 24 and a scaled offset of 16 give a centre of 12 - 150 + 16 = -122, so the edge is
            // at -134, which is 16 in from -150.
            place(iconImage, s, s, s / 2 - step / 2 + Scaled(m_elementOffsetRightLeft), 0);
            place(label, w - s, s, s / 2, 0);
            break;
        case ElementType::TOP_ICON:
            if (!label) throw std::runtime_error("Template Text Not Set Up");
            if (!iconImage) throw std::runtime_error("Template Icon Not Set Up");
            // Label and icon are both s high and move half of that from the middle, so they meet
            // at the button's centre line.
            place(label, w, s, 0, -s / 2);
            place(iconImage, s, s, 0, s / 2);
            break;
        default:
            throw std::out_of_range("m_elementType");
    }
}

engine::Task<> TabsController::ReBuild() {
    auto prefab = templatePath.empty() ? nullptr : engine::Resources::LoadPrefab(templatePath);
    if (!prefab || options.empty()) co_return;
    const float h =
        Scaled(m_elementType == ElementType::TOP_ICON ? m_containerHeight72 : m_containerHeight48);
    const float width = Scaled(m_containerWidth);
    CachedRectTransform().SetSizeDelta({width, h});
    const float n = static_cast<float>(options.size());
    // This is the distance from the middle to the centre of an outer tab: a width of 900 with
    // three options gives 300 * 0.5 * 2 = 300. It is set before PopulateTabs, which places the
    // buttons by it.
    xCoordAnchor = (width / n) * 0.5f * (n - 1);
    engine::Handle<TabsController> self(this);
    auto wait = engine::Delay(0.01, gameObject().destroyCancellationToken());
    co_await wait;
    // The controller may be destroyed during the delay, so the handle is tested before a member is
    // used again.
    if (!self) co_return;
    PopulateTabs();
    const float step = width / n;
    for (auto& e : elements)
        if (e) LayoutElement(e->gameObject(), step, h);
    if (auto* pages = pagesParent()) {
        auto& r = pages->transform();
        // The row moves left by one width for each index: a width of 1080 and value_ = 2 give
        // -2160.
        r.SetLocalPosition({-(r.rect().width * value_), r.localPosition().y, 0});
    }
    if (indicator) {
        auto& r = indicator->transform();
        r.SetSizeDelta({step, r.sizeDelta().y});
        // CUSTOM keeps the indicator's own y; otherwise it goes to -h / 2 and takes its x from the
        // button itself.
        if (indicatorType == IndicatorType::CUSTOM) {
            r.SetLocalPosition({TabX(value_), r.localPosition().y, 0});
        } else if (value_ < static_cast<int>(elements.size()) && elements[value_]) {
            r.SetLocalPosition({elements[value_]->transform().localPosition().x, -h / 2, 0});
        }
    }
}

void TabsController::PopulateTabs() {
    // Everything but the indicator goes: the buttons of an earlier build.
    std::vector<engine::SceneObject*> old;
    // The children are collected first and destroyed afterwards, because destroying one can change
    // the list being walked.
    for (auto& child : gameObject().children())
        if (child.get() != indicator.Get()) old.push_back(child.get());
    for (auto* o : old) scene().DestroyImmediate(o);
    elements.clear();
    const float y = indicator ? indicator->transform().localPosition().y : 0;
    for (size_t i = 0; i < options.size(); ++i) {
        engine::SceneObject* button = engine::Resources::Instantiate(templatePath, &gameObject());
        if (!button) return;
        button->SetName(std::to_string(i));
        button->SetActive(true);
        auto* element = button->GetComponent<TabElement>();
        if (!element) element = button->AddComponent<TabElement>();
        // The click handler outlives this call, so it holds a handle to the controller and not a
        // raw pointer.
        engine::Handle<TabsController> self(this);
        element->SetUp(
            static_cast<int>(i),
            [self](int index) {
                if (self) self->OnClickTabElement(index);
            },
            options[i].sprite, options[i].text, Scaled(m_fontTextSize));
        button->transform().SetLocalPosition({TabX(static_cast<int>(i)), y, 0});
        elements.emplace_back(element);
    }
    if (indicator) indicator->SetAsLastSibling();
}

void TabsController::OnClickTabElement(int index) {
    if (!interactable) return;
    SetValue(index);
    // The indicator takes 0.1 and the pages 0.5, so the indicator arrives first; the pages' run
    // decides when clicks are taken again.
    MoveIndicator(0.1f);
    MoveTabs(0.5f).Forget();
}

void TabsController::MoveToTabInstantly(int index) {
    if (!interactable) return;
    SetValue(index);
    MoveIndicator(0);
    MoveTabs(0).Forget();
}

void TabsController::MoveIndicator(float duration) {
    if (!indicator) return;
    engine::RectTransform* r = &indicator->transform();
    const engine::Vector2 from = r->localPosition().xy();
    const engine::Vector2 to{TabX(value_), from.y};
    const Ease ease = indicatorEasing;
    engine::Handle<engine::SceneObject> target = indicator;
    AnimationRunner::Run(
        [target, from, to, ease](float t) {
            if (target) AnimationFunctions::LerpPosition(target->transform(), from, to, ease, t);
        },
        duration)
        .Forget();
}

engine::Task<> TabsController::MoveTabs(float duration) {
    // An option without a page ends here, before clicks are locked, and onValueChanged is not
    // raised for it.
    if (value_ >= static_cast<int>(options.size()) || !options[value_].tab) co_return;
    // A strip hidden before it ever ran (one tab shown alone) still lines its pages up.
    PlacePages();
    engine::SceneObject* pages = pagesParent();
    if (!pages) co_return;
    interactable = false;
    engine::Handle<engine::SceneObject> target = pages->handle();
    const engine::Vector2 from = pages->transform().localPosition().xy();
    const engine::Vector2 to{-(pages->transform().rect().width * value_), from.y};
    const Ease ease = indicatorEasing;
    engine::Handle<TabsController> self(this);
    auto run = AnimationRunner::Run(
        [target, from, to, ease](float t) {
            if (target) AnimationFunctions::LerpPosition(target->transform(), from, to, ease, t);
        },
        duration);
    co_await run;
    if (!self) co_return;
    // Unlocked before the event is raised, so that a listener can switch tabs itself.
    interactable = true;
    onValueChanged(value_);
}

void TabsController::AddOption(OptionData optionData) {
    options.push_back(std::move(optionData));
    // The new button appears after ReBuild's delay, not by the time this returns.
    ReBuild().Forget();
}

// ---- CardsGallery --------------------------------------------------------------------------

void CardsGallery::LoadFields(const engine::Fields& f) {
    cardTemplatePath = f.GetString("cardTemplate", cardTemplatePath);
}

Card* CardsGallery::CreateCard() {
    engine::SceneObject* o = engine::Resources::Instantiate(cardTemplatePath, &gameObject());
    Card* card = o ? o->GetComponent<Card>() : nullptr;
    if (card) cards.emplace_back(card);
    return card;
}

namespace {
std::string RecordText(const kelvara::model::IServerModel* record) {
    return record ? typeid(*record).name() : "null";
}
}  // namespace

void CardsGallery::AddCards(const std::vector<std::shared_ptr<kelvara::model::IServerModel>>& list) {
    cards.clear();
    // The search can return a Card on the gallery object itself, which must not be filled as one
    // of its entries.
    for (Card* c : gameObject().GetComponentsInChildren<Card>(true))
        if (&c->gameObject() != &gameObject()) cards.emplace_back(c);
    // Cards are filled in order of the valid records, so a skipped record leaves no stale card
    // in front of the others.
    size_t i = 0;
    for (const auto& record : list) {
        if (!record || !record->IsValid()) {
            engine::Log::Warning("Data is not valid " + RecordText(record.get()));
            continue;
        }
        // A card is created only when they run short: with one card and the records valid,
        // invalid, valid, the first takes card 0 and the third creates card 1.
        if (cards.size() < i + 1) CreateCard();
        if (cards.empty()) return;
        Card* card = cards[std::min(i, cards.size() - 1)].Get();
        ++i;
        if (!card) continue;
        card->Populate(record);
        card->SetToDefault();
    }
}

void CardsGallery::AddCard(const std::shared_ptr<kelvara::model::IServerModel>& data, int index) {
    if (!data) {
        engine::Log::Error("data equals null");
        return;
    }
    // An index equal to the count appends a card: with three cards, index 3 creates a fourth,
    // while 4 or -1 creates none and is turned away by the range check below.
    if (index == static_cast<int>(cards.size())) CreateCard();
    if (!data->IsValid()) {
        engine::Log::Warning("Data is not valid " + RecordText(data.get()));
        return;
    }
    if (index < 0 || index >= static_cast<int>(cards.size()) || !cards[index]) return;
    Card* card = cards[index].Get();
    card->gameObject().SetActive(true);
    card->Populate(data);
    card->SetToDefault();
}

void CardsGallery::DestroyAll() {
    // Handles of cards that are already gone test false and are skipped.
    for (auto& c : cards)
        if (c) engine::Destroy(&c->gameObject());
    cards.clear();
}

}  // namespace tiralo
