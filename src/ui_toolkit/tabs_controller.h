#pragma once
// The tab strip with sliding pages (TabsController and its TabElement buttons), and the list of
// cards filled from records (CardsGallery with its Card items). Sizes are given for a reference
// width of 375 and scaled to the root surface's reference width.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base_behaviour.h"
#include "engine/async/task.h"
#include "engine/input/event_system.h"
#include "engine/media/image.h"
#include "engine/scene/handle.h"
#include "engine/services/event.h"
#include "ui_toolkit/easing.h"

namespace engine {
class Image;
class Text;
}  // namespace engine
namespace kelvara::model {
class IServerModel;
}

namespace tiralo {

class TabElement : public kelvara::core::BaseBehaviour, public engine::IPointerClickHandler {
public:
    static constexpr const char* kFullTypeName = "TiraloUI.Tabs.TabElement";

    int index = 0;
    std::function<void(int)> onClick;

    void SetUp(int index, std::function<void(int)> onClick, std::shared_ptr<engine::Sprite> iconSprite,
               const std::string& text, float fontSizeMax);
    engine::Image* background();
    engine::Image* icon();  // the first child with an image
    engine::Text* text();   // the first child with a text
    void OnPointerClick(engine::PointerEventData& eventData) override;
};

class TabsController : public kelvara::core::BaseBehaviour {
public:
    static constexpr const char* kFullTypeName = "TiraloUI.Tabs.TabsController";

    enum class IndicatorType : std::int32_t { DEFAULT = 0, CUSTOM = 1 };
    enum class ElementType : std::int32_t { ICON_ONLY = 0, TEXT_ONLY = 1, LEADING_ICON = 2, TOP_ICON = 3 };
    enum class TabRectType : std::int32_t { FIXED = 0, SCROLLABLE = 1 };

    struct OptionData {
        std::string text;
        std::shared_ptr<engine::Sprite> sprite;
        engine::Handle<engine::SceneObject> tab;  // the page shown for this tab
    };

    std::vector<OptionData> options;
    bool interactable = true;
    engine::Event<int> onValueChanged;

    // The tab button template: a template path (a button is made per option), laid out here.
    std::string templatePath;
    engine::Handle<engine::SceneObject> indicator;
    IndicatorType indicatorType = IndicatorType::DEFAULT;
    Ease indicatorEasing = Ease::STANDARD;
    ElementType m_elementType = ElementType::TEXT_ONLY;
    TabRectType m_tabRectType = TabRectType::FIXED;

    float m_referenceCanvasWidth = 375;
    float m_containerHeight48 = 48;
    float m_containerHeight72 = 72;
    float m_containerWidth = 360;
    float m_elementOffsetTopBottom = 12;
    float m_elementOffsetRightLeft = 16;
    float m_iconSize = 24;
    float m_textWidth = 88;
    float m_fontTextSize = 14;
    float xCoordAnchor = 0;

    int Value() const { return value_; }
    void SetValue(int v);  // clamped to 0..options - 1

    // value x (reference width / 375).
    float Scaled(float value) const;
    // The x of tab i on the strip (needs two or more options).
    float TabX(int i) const;

    engine::Task<> ReBuild();
    void PopulateTabs();
    void OnClickTabElement(int index);
    void MoveToTabInstantly(int index);
    void MoveIndicator(float durationInSeconds);
    engine::Task<> MoveTabs(float durationInSeconds);
    void AddOption(OptionData optionData);
    // Puts the page of each option i >= 1 i page widths to the right (once).
    void PlacePages();

    std::vector<engine::Handle<TabElement>> elements;

    void LoadFields(const engine::Fields& fields) override;

protected:
    void Start() override;

private:
    // Lays out one button by the element type; throws on a template that lacks a part.
    void LayoutElement(engine::SceneObject& button, float step, float h);
    engine::SceneObject* pagesParent() const;
    int value_ = 0;
    bool placedPages_ = false;
};

class Card : public kelvara::core::BaseBehaviour {
public:
    engine::Handle<engine::Text> title;
    virtual void Populate(const std::shared_ptr<kelvara::model::IServerModel>& data) { (void)data; }
    virtual void SetToDefault() {}
};

class CardsGallery : public kelvara::core::BaseBehaviour {
public:
    static constexpr const char* kFullTypeName = "TiraloUI.CardsGallery";

    // The card template (a template path whose root has a Card); cards are made from it.
    std::string cardTemplatePath;
    std::vector<engine::Handle<Card>> cards;

    void AddCards(const std::vector<std::shared_ptr<kelvara::model::IServerModel>>& list);
    void AddCard(const std::shared_ptr<kelvara::model::IServerModel>& data, int index);
    void DestroyAll();

    void LoadFields(const engine::Fields& fields) override;

private:
    Card* CreateCard();
};

}  // namespace tiralo
