/*
 * Exercises a tab strip and a card gallery inside a live scene, advancing it frame by frame.
 * MakeStrip assembles a strip with three options and a custom indicator, but its tab elements
 * exist only after some frames have run, so a test that reads them waits first. The gallery fills
 * its cards within the call, and a frame is run before the destroyed ones are counted. Bad
 * templates and bad records are observed through captured log output.
 */
#include <stdexcept>

#include "engine/services/log.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "model/server_model.h"
#include "toolkit_fixture.h"
#include "ui_toolkit/tabs_controller.h"

namespace tiralo::testing {
namespace {

class TabsTest : public ToolkitTest {
protected:
    // Three tabs on a 1080-wide reference: scaled width 360 x 2.88.
    TabsController* MakeStrip(const char* templatePath, TabsController::ElementType type,
                              bool withPages = true) {
        auto* o = scene_.CreateObject("Tabs");
        auto* tabs = o->AddComponent<TabsController>();
        tabs->templatePath = templatePath;
        tabs->m_elementType = type;
        indicator_ = engine::SceneObject::Create("Indicator", o);
        tabs->indicator = indicator_->handle();
        tabs->indicatorType = TabsController::IndicatorType::CUSTOM;
        pages_ = scene_.CreateObject("Pages");
        pages_->transform().SetSizeDelta({1080, 1000});
        for (const char* name : {"A", "B", "C"}) {
            engine::Handle<engine::SceneObject> page;
            if (withPages) {
                auto* p = engine::SceneObject::Create(name, pages_);
                // Full-stretch anchors with zero offsets make each page as large as its 1080-wide
                // parent, so any later offset comes from the strip.
                p->transform().SetAnchorMin({0, 0});
                p->transform().SetAnchorMax({1, 1});
                p->transform().SetOffsetMin({0, 0});
                p->transform().SetOffsetMax({0, 0});
                page = p->handle();
            }
            tabs->options.push_back({name, nullptr, page});
        }
        return tabs;
    }
    engine::SceneObject* indicator_ = nullptr;
    engine::SceneObject* pages_ = nullptr;
};

TEST_F(TabsTest, ThreeTabsSpreadAroundTheCentreAndPagesLineUpToTheRight) {
    auto* tabs = MakeStrip("Prefabs/TabButton", TabsController::ElementType::TEXT_ONLY);
    Wait(0.1f);  // Start, then the build after its short wait
    // k is 2.88, so a 120-unit tab is 345.6 wide and the three centres fall at -345.6, 0 and
    // 345.6.
    const float k = 1080.0f / 375.0f;
    EXPECT_FLOAT_EQ(tabs->xCoordAnchor, 120 * k);
    ASSERT_EQ(tabs->elements.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(tabs->elements[i]->transform().localPosition().x, (i - 1) * 120 * k);
        EXPECT_EQ(tabs->elements[i]->gameObject().name(), std::to_string(i));
        EXPECT_FLOAT_EQ(tabs->elements[i]->transform().sizeDelta().x, 120 * k);
    }
    EXPECT_EQ(tabs->elements[2]->text()->text(), "C");
    EXPECT_FALSE(tabs->elements[0]->icon()->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(pages_->Find("C")->transform().offsetMin().x, 2160);

    // A tap slides the indicator and the pages, then reports the new value.
    int reported = -1;
    tabs->onValueChanged += [&](int v) { reported = v; };
    engine::PointerEventData tap;
    tabs->elements[2]->OnPointerClick(tap);
    // The lock is checked with no frame in between, so the tap itself must set it; otherwise the
    // second tap could replace the 2 reported below.
    EXPECT_FALSE(tabs->interactable);
    tabs->elements[0]->OnPointerClick(tap);  // refused while the pages move
    Wait(0.6f);
    EXPECT_EQ(reported, 2);
    EXPECT_FLOAT_EQ(indicator_->transform().localPosition().x, 120 * k);
    // Moving the parent by -2160 cancels the third page's offset of 2160 and brings that page into
    // view.
    EXPECT_FLOAT_EQ(pages_->transform().localPosition().x, -2160);
}

TEST_F(TabsTest, ValueIsClampedToTheOptions) {
    auto* tabs = MakeStrip("Prefabs/TabButton", TabsController::ElementType::TEXT_ONLY);
    // No frame has run yet, so clamping has to work from the options alone: 5 becomes the last
    // index, 2, and -1 becomes 0.
    tabs->SetValue(5);
    EXPECT_EQ(tabs->Value(), 2);
    tabs->SetValue(-1);
    EXPECT_EQ(tabs->Value(), 0);
}

TEST_F(TabsTest, TemplateWithoutTheNeededPartIsAnError) {
    auto* tabs = MakeStrip("Prefabs/TextOnlyButton", TabsController::ElementType::ICON_ONLY, false);
    // The capture must exist before the wait, because the error is logged while the frames run.
    engine::LogCapture log;
    Wait(0.1f);
    EXPECT_TRUE(log.ContainsSubstring("Template Icon Not Set Up"));
    (void)tabs;
}

// ---- gallery -------------------------------------------------------------------------------

struct Quest : kelvara::model::IServerModel {
    std::string name;
    bool valid = true;
    Quest(std::string n, bool v = true) : name(std::move(n)), valid(v) {}
    bool IsValid() const override { return valid; }
};

class QuestCard : public Card {
public:
    std::string shown;
    int defaults = 0;
    void Populate(const std::shared_ptr<kelvara::model::IServerModel>& data) override {
        // The cast is unchecked and the result is dereferenced, so this card may only be given
        // non-null Quest records.
        shown = std::static_pointer_cast<Quest>(data)->name;
    }
    void SetToDefault() override { ++defaults; }
};

TEST_F(TabsTest, GallerySkipsInvalidRecordsAndFillsTheCardsItHas) {
    auto* o = scene_.CreateObject("Gallery");
    auto* gallery = o->AddComponent<CardsGallery>();
    std::vector<QuestCard*> held;
    for (int i = 0; i < 3; ++i)
        held.push_back(engine::SceneObject::Create("Card", o)->AddComponent<QuestCard>());
    engine::LogCapture log;
    // The invalid and the null entry use up no card: A, second in the list, lands in card 0 and B
    // in card 1, leaving card 2 blank. Two warnings are expected for the whole call.
    gallery->AddCards({std::make_shared<Quest>("broken", false), std::make_shared<Quest>("A"),
                       std::make_shared<Quest>("B"), nullptr});
    EXPECT_EQ(held[0]->shown, "A");
    EXPECT_EQ(held[1]->shown, "B");
    EXPECT_EQ(held[2]->shown, "");
    EXPECT_EQ(held[0]->defaults, 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 2u);

    gallery->AddCard(nullptr, 0);
    EXPECT_TRUE(log.Contains("data equals null"));
    // The second argument picks the card, here the one AddCards left blank.
    gallery->AddCard(std::make_shared<Quest>("C"), 2);
    EXPECT_EQ(held[2]->shown, "C");
    // The cards are gone after this, so the pointers in held must not be used again; the gallery
    // sits on the parent object and can still be queried.
    gallery->DestroyAll();
    Frame();
    EXPECT_TRUE(gallery->cards.empty());
    EXPECT_EQ(o->childCount(), 0);
}

}  // namespace
}  // namespace tiralo::testing
