/*
 * Shows sings per superpower as a ring of filled images lying one behind another. Activate sets
 * Maximum, creates the segments the first time a model is there, and then gives each its count in
 * list order, because a segment starts at the fillValue the one before it has just stored.
 * SetValue turns the count into a share of Maximum, tweens the fill and works out angles, radii
 * and label. Select underlines one segment's label, turns the selection shadow to it and passes
 * its data on through SelectedValueChanged.
 */
#include "ui_toolkit/circular_chart.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "core/app_context.h"
#include "core/utility.h"
#include "engine/scene/resources.h"
#include "engine/scene/scene_object.h"
#include "engine/tween/tween_shortcuts.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "model/game_state_model.h"
#include "model/superpower_model.h"
#include "model/total_sings.h"

namespace tiralo {

namespace {
constexpr float kDeg = std::numbers::pi_v<float> / 180.0f;

// The chart's ring drawn at about the size it is shown: the small ring sprite, stretched to the
// chart, shows steps along its edges. Same proportions (inner radius 52 of 64), edges anti-aliased.
std::shared_ptr<engine::Sprite> SmoothRing() {
    // The static makes this pixel loop run once, on first use; later calls share the same sprite.
    static std::shared_ptr<engine::Sprite> ring = [] {
        constexpr int n = 512;
        auto tex = engine::Texture2D::Create(n, n, {0, 0, 0, 0});
        // For 512 pixels the outer radius is 256 and the inner one 208.
        const float outer = n / 2.0f, inner = outer * 52.0f / 64.0f;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // The added 0.5 measures from the pixel's centre.
                const float d = std::hypot(x + 0.5f - outer, y + 0.5f - outer);
                // Each factor is a ramp one pixel wide across one edge. At the outer edge d =
                // 255.5 gives 1, d = 256 gives 0.5, which becomes an alpha of 128, and d = 256.5
                // gives 0.
                const float cover =
                    std::clamp(outer - d + 0.5f, 0.0f, 1.0f) * std::clamp(d - inner + 0.5f, 0.0f, 1.0f);
                tex->SetPixel(x, y, {255, 255, 255, static_cast<std::uint8_t>(std::lround(cover * 255))});
            }
        return engine::Sprite::FromTexture(tex);
    }();
    return ring;
}

// The chart and its segments are rings whatever sprite the scene names for them.
void UseSmoothRing(engine::Image* image) {
    // An image without a sprite is left as it is, and one that already has the ring is not set
    // again.
    if (image && image->sprite() && image->sprite() != SmoothRing()) image->SetSprite(SmoothRing());
}

float HalfWidth(engine::SceneObject* chart, const char* child) {
    // The named child serves as a ruler: half its width is the radius. A missing chart or child
    // gives 0.
    engine::SceneObject* o = chart ? chart->Find(child) : nullptr;
    return o ? o->transform().rect().width / 2 : 0;
}
}  // namespace

// ---- items ---------------------------------------------------------------------------------

float CircularChartItems::GetOffset(int start, int end) const {
    // An empty list answers 0 before the range checks, so it throws for no index.
    if (empty()) return 0;
    const int n = static_cast<int>(size());
    if (start < 0 || start >= n) throw std::out_of_range("start out of range!");
    if (end < start || end >= n) throw std::out_of_range("end out of range!");
    float sum = 0;
    // Both ends are included: with shares 0.2, 0.3 and 0.1, the range 0 to 1 gives 0.5. Items that
    // no longer exist add nothing.
    for (int i = start; i <= end; ++i)
        if (auto* item = (*this)[i].Get()) sum += item->RelativeScale;
    return sum;
}

engine::Image* CircularChartItem::image() {
    return gameObject().GetComponent<engine::Image>();
}

engine::Text* CircularChartItem::description() {
    engine::SceneObject* o = gameObject().Find("Description");
    return o ? o->GetComponent<engine::Text>() : nullptr;
}

void CircularChartItem::SetValue(float offset, float value, const std::string& description,
                                 std::shared_ptr<void> data) {
    Data = std::move(data);
    engine::SceneObject* chart = Parent ? &Parent->gameObject() : nullptr;
    OutterRadius = HalfWidth(chart, "OutterRadius");
    InnerRadius = HalfWidth(chart, "InnerRadius");
    // An unset or zero Maximum gives a share of 0 instead of a division by zero.
    const float maximum = Parent && Parent->Maximum ? *Parent->Maximum : 0;
    RelativeScale = maximum != 0 ? value / maximum : 0;
    // The fill covers the offset too, and the earlier segments in front hide that part. With
    // offset 0.25, value 10 and Maximum 40, the share is 0.25 and the target 0.5, so the segment
    // spans 90 to 180 degrees.
    const float target = RelativeScale + offset;
    if (auto* img = image()) {
        // Jumps to the end of the previous change, so a tween still under way is cut short and the
        // new one starts from a known value.
        img->SetFillAmount(fillValue);
        fill_.Kill();
        // The tween's callbacks hold a handle and test it, because the image may be gone before
        // the tween ends.
        engine::Handle<engine::Image> h(img);
        fill_ = engine::TweenFillAmount(
                    &gameObject(), img, [h] { return h ? h->fillAmount() : 0.0f; },
                    [h](float v) {
                        if (h) h->SetFillAmount(v);
                    },
                    target, 1.0f)
                    .SetDelay(0.25f);
    }
    // Stored at once, not when the tween ends, because Activate reads it as the next segment's
    // offset in the same pass.
    fillValue = target;
    MinAngle = offset * 360;
    MaxAngle = target * 360;
    // Has to come last, since the label's place depends on the share, the angles and the outer
    // radius set above.
    SetAndOrientateDescriptionLabel(description);
}

void CircularChartItem::SetAndOrientateDescriptionLabel(const std::string& text) {
    engine::SceneObject* label = gameObject().Find("Description");
    if (!label || !label->activeSelf()) return;
    const float a = MinAngle + RelativeScale * 180;  // the middle of the arc
    // Puts angle 0 at the bottom of the ring and counts clockwise: a = 0 points down, a = 90
    // points left.
    const float theta = (270 - a) * kDeg;
    label->transform().SetLocalPosition(engine::Vector3(std::cos(theta), std::sin(theta), 0) *
                                        (OutterRadius + 50));
    // Turn the label so its right direction follows the ring's tangent (sin t, -cos t).
    const float current = label->transform().localRotation() * kDeg;
    float between = std::atan2(-std::cos(theta), std::sin(theta)) - current;
    // Brings the difference into -pi..pi, so the label takes the short way round: 270 degrees
    // becomes -90.
    between = std::remainder(between, 2 * std::numbers::pi_v<float>);
    float degrees = std::fabs(between) / kDeg;
    // fabs has dropped the direction and the half of the ring supplies it again. Starting from an
    // unturned label, a = 90 turns it by +90 degrees and a = 270 by -90.
    if (a > 180) degrees = -degrees;
    label->transform().SetLocalRotation(label->transform().localRotation() + degrees);
    if (auto* t = label->GetComponent<engine::Text>()) t->SetText(text);
}

void CircularChartItem::Select() {
    // Adds a tag pair on every call; CircularChart::Select deselects all items first, so the pairs
    // do not nest.
    if (auto* t = description()) t->SetText("<u>" + t->text() + "</u>");
}

void CircularChartItem::Deselect() {
    if (auto* t = description()) {
        std::string s = t->text();
        // Cuts only a text that has both tags, 3 characters in front and 4 behind. The minimum of
        // 7 keeps the two from overlapping; other text stays unchanged.
        if (s.rfind("<u>", 0) == 0 && s.size() >= 7 && s.compare(s.size() - 4, 4, "</u>") == 0)
            t->SetText(s.substr(3, s.size() - 7));
    }
}

// ---- chart ---------------------------------------------------------------------------------

kelvara::model::GameStateModel* CircularChart::model() const {
    // A model set on the chart takes precedence over the application's. Null when neither exists,
    // which callers have to check.
    if (model_) return model_;
    auto* context = kelvara::core::KelvaraAppContext::Instance();
    return context && context->HasGameStateModel() ? &context->GameStateModel() : nullptr;
}

void CircularChart::SetSelectedValue(std::shared_ptr<void> value) {
    // Stored before the event is raised, so a listener that reads the chart finds the new value.
    // The event is raised even if the value is unchanged.
    selectedValue_ = std::move(value);
    SelectedValueChanged(selectedValue_);
}

CircularChartItem* CircularChart::CreateItem(engine::Color color, std::shared_ptr<void> data,
                                             const std::string& templatePath, bool isTeam) {
    // Activate sets Maximum before it creates items; any other caller has to do the same.
    if (!Maximum) throw std::logic_error("Maximum not set!");
    if (!itemsContainer)
        if (auto* o = gameObject().Find("Items")) itemsContainer = o->handle();
    if (!shadowRenderer)
        if (auto* o = gameObject().Find("Shadow"))
            shadowRenderer = engine::Handle<engine::Image>(o->GetComponent<engine::Image>());
    CircularChartItems& list = isTeam ? itemsTeam : items;
    engine::SceneObject* object = engine::Resources::Instantiate(templatePath, itemsContainer.Get());
    if (!object) return nullptr;
    object->SetName("CircularChartItem_" + std::to_string(list.size()));
    object->transform().SetLocalScale({1, 1, 1});
    object->SetAsFirstSibling();  // later segments lie behind the earlier ones
    auto* item = object->GetComponent<CircularChartItem>();
    if (!item) item = object->AddComponent<CircularChartItem>();
    // SetValue reads Maximum and the radii through Parent, so this has to be set before the first
    // value.
    item->Parent = engine::Handle<CircularChart>(this);
    item->Data = std::move(data);
    if (auto* img = item->image()) {
        img->SetColor(color);
        UseSmoothRing(img);
    }
    list.emplace_back(item);
    if (shadowRenderer) shadowRenderer->SetFillAmount(shadowRenderer->fillAmount() + item->RelativeScale);
    return item;
}

int CircularChart::GetUserSingsForSuperpower(int levelNumber, int singId) const {
    auto* m = model();
    // A missing model, total, level or sing id all count as 0 sings.
    if (!m || !m->TotalSings) return 0;
    const auto& perLevel = m->TotalSings->TotalUserSingsPerLevel;
    auto level = perLevel.find(levelNumber);
    if (level == perLevel.end()) return 0;
    auto sings = level->second.find(singId);
    return sings == level->second.end() ? 0 : sings->second;
}

void CircularChart::Activate(int levelNum, float singsGoal) {
    UseSmoothRing(gameObject().GetComponent<engine::Image>());
    Maximum = singsGoal;
    auto* m = model();
    if (!m) return;
    const auto& superpowers = m->Superpowers;
    // Stays false when the return above was taken for lack of a model, so a later call can still
    // create the segments. Once they exist, later calls only update them.
    if (!inited) {
        for (auto& superpower : superpowers) {
            engine::Color c =
                kelvara::core::Utility::ConvertFromHex(superpower ? superpower->PrimaryColor : "");
            if (auto* item = CreateItem(c, nullptr, kItemTemplate, false)) {
                auto* img = item->image();
                item->gameObject().SetName(item->gameObject().name() +
                                           " f:" + std::to_string(img ? img->fillAmount() : 0) + " " +
                                           (superpower ? superpower->PrimaryColor : ""));
            }
        }
        inited = true;
    }
    // Bounded by both lists, as the superpowers may have grown since the segments were created.
    for (size_t i = 0; i < superpowers.size() && i < items.size(); ++i) {
        CircularChartItem* item = items[i].Get();
        if (!item) continue;
        // Relies on the previous pass of this loop. With a goal of 20 and counts of 5 and 10, the
        // first segment ends at 0.25, which is the second one's offset, and the second ends at
        // 0.75.
        const float offset = i == 0 ? 0 : (items[i - 1] ? items[i - 1]->fillValue : 0);
        // Sing ids count from 1, list positions from 0.
        const int s = GetUserSingsForSuperpower(levelNum, static_cast<int>(i) + 1);
        item->gameObject().SetName("index: " + std::to_string(i) + " || value: " + std::to_string(s) +
                                   " || offset: " + std::to_string(offset));
        item->SetValue(offset, static_cast<float>(s), "", superpowers[i]);
    }
}

void CircularChart::Select(int index) {
    // Runs before the index check, so an index such as -1 removes the underline while the shadow
    // and the selected value stay as they were.
    for (auto& item : items)
        if (item) item->Deselect();
    if (index < 0 || index >= static_cast<int>(items.size()) || !items[index]) return;
    CircularChartItem* item = items[index].Get();
    if (auto* shadow = gameObject().Find("SelectionShadow")) {
        if (auto* img = shadow->GetComponent<engine::Image>()) img->SetFillAmount(item->RelativeScale);
        // Positive rotation is counterclockwise, while the segments run clockwise: a MinAngle of
        // 90 gives 270, which is a quarter turn clockwise.
        shadow->transform().SetLocalRotation(360 - item->MinAngle);
    }
    item->Select();
    SetSelectedValue(item->Data);
}

}  // namespace tiralo
