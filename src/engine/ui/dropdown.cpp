/*
 * Keeps a chosen index into a list of options and builds the popup for changing it out of scene
 * objects. A click leads to Show, which creates the list under this control and then a blocker
 * under the root. An item's button goes through OnSelectItem to Set and then Hide; the blocker's
 * button goes straight to Hide. Set keeps the index within the options and refreshes the caption
 * before it notifies. The rows are a snapshot of the options taken when the list opens.
 */
#include "engine/ui/dropdown.h"

#include <algorithm>

#include "engine/render/graphic.h"
#include "engine/scene/fields.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"

namespace engine {

namespace {
// Fills the parent. As the pivot is central, a negative size delta set afterwards becomes an even
// inset: -16 leaves 8 at each end.
void Stretch(RectTransform& t) {
    t.SetAnchorMin({0, 0});
    t.SetAnchorMax({1, 1});
    t.SetPivot({0.5f, 0.5f});
    t.SetAnchoredPosition({0, 0});
    t.SetSizeDelta({0, 0});
}
}  // namespace

void Dropdown::Set(int v, bool notify) {
    int count = static_cast<int>(options.size());
    // With 3 options, 7 becomes 2 and -1 becomes 0.
    int nv = count == 0 ? 0 : std::clamp(v, 0, count - 1);
    // An unchanged index raises no event, but the caption is redrawn because the option behind it
    // may have changed.
    if (nv == value_) {
        RefreshShownValue();
        return;
    }
    value_ = nv;
    RefreshShownValue();
    if (notify) onValueChanged.Invoke(value_);
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const auto& t : texts) options.push_back({t, nullptr});
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options.clear();
    value_ = 0;
    RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
    // options is public, so the index can be out of range here; the caption is then emptied.
    const OptionData* o =
        value_ >= 0 && value_ < static_cast<int>(options.size()) ? &options[value_] : nullptr;
    if (Text* t = captionText.Get()) t->SetText(o ? o->text : std::string());
    if (Image* i = captionImage.Get()) {
        i->SetSprite(o ? o->image : nullptr);
        i->SetEnabled(o && o->image);
    }
}

void Dropdown::OnPointerClick(PointerEventData&) {
    if (!IsActive() || !IsInteractable()) return;
    Show();
}

void Dropdown::Show() {
    if (!IsActive() || !IsInteractable() || IsExpanded()) return;
    SceneObject* root = gameObject().root();
    if (SceneObject* list = CreateDropdownList()) list_ = Handle<SceneObject>(list);
    if (SceneObject* b = CreateBlocker(*root)) blocker_ = Handle<SceneObject>(b);
}

void Dropdown::Hide() {
    if (SceneObject* list = list_.Get()) {
        // Each handle is cleared before its hook runs, so a nested Hide does not destroy the same
        // object again.
        list_.Reset();
        DestroyDropdownList(list);
    }
    if (SceneObject* b = blocker_.Get()) {
        blocker_.Reset();
        DestroyBlocker(b);
    }
}

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    // The blocker sits under the root, not under this control, so disabling alone would leave it
    // covering the screen.
    Hide();
}

SceneObject* Dropdown::CreateBlocker(SceneObject& rootCanvas) {
    SceneObject* b = SceneObject::Create("Blocker", &rootCanvas);
    Stretch(b->transform());
    auto* canvas = b->AddComponent<Canvas>();
    canvas->overrideSorting = true;
    // One below the list's 30000, so the list stays above the blocker.
    canvas->sortingOrder = 29999;
    auto* img = b->AddComponent<Image>();
    img->SetColor(Color::clear());
    auto* button = b->AddComponent<Button>();
    button->transition = Selectable::Transition::None;
    // The blocker is not a child of this control and could outlive it, so the handle is tested
    // before the raw pointer is used.
    Handle<Component> self(this);
    button->onClick += [self, this] {
        if (self) Hide();
    };
    return b;
}

void Dropdown::DestroyBlocker(SceneObject* blocker) {
    Destroy(blocker);
}

void Dropdown::DestroyDropdownList(SceneObject* list) {
    Destroy(list);
}

SceneObject* Dropdown::CreateDropdownList() {
    SceneObject* list = SceneObject::Create("Dropdown List", &gameObject());
    int count = static_cast<int>(options.size());
    float visible = static_cast<float>(std::min(count, std::max(1, maxVisibleItems)));
    // Ten options with 6 visible at height 96 give 576, plus 16 for a margin of 8 above and below
    // the viewport: 592.
    float height = visible * itemHeight + 16;
    RectTransform& lt = list->transform();
    // Hangs from the control's bottom edge at its full width, with a gap of 8.
    lt.SetAnchorMin({0, 0});
    lt.SetAnchorMax({1, 0});
    lt.SetPivot({0.5f, 1});
    lt.SetAnchoredPosition({0, -8});
    lt.SetSizeDelta({0, height});
    auto* canvas = list->AddComponent<Canvas>();
    canvas->overrideSorting = true;
    canvas->sortingOrder = 30000;
    auto* bg = list->AddComponent<Image>();
    bg->SetColor(listColor);

    SceneObject* viewport = SceneObject::Create("Viewport", list);
    Stretch(viewport->transform());
    viewport->transform().SetSizeDelta({0, -16});
    viewport->AddComponent<RectMask2D>();
    SceneObject* content = SceneObject::Create("Content", viewport);
    RectTransform& ct = content->transform();
    ct.SetAnchorMin({0, 1});
    ct.SetAnchorMax({1, 1});
    ct.SetPivot({0.5f, 1});
    ct.SetAnchoredPosition({0, 0});
    // Holds all rows, 960 for ten of 96, with row 2 placed at -192; the viewport masks what does
    // not fit.
    ct.SetSizeDelta({0, count * itemHeight});
    auto* scroll = list->AddComponent<ScrollRect>();
    scroll->content = Handle<SceneObject>(content);
    scroll->viewport = Handle<SceneObject>(viewport);
    scroll->horizontal = false;
    scroll->movementType = ScrollRect::MovementType::Clamped;

    Handle<Component> self(this);
    for (int i = 0; i < count; ++i) {
        SceneObject* item =
            SceneObject::Create("Item " + std::to_string(i) + ": " + options[i].text, content);
        RectTransform& it = item->transform();
        it.SetAnchorMin({0, 1});
        it.SetAnchorMax({1, 1});
        it.SetPivot({0.5f, 1});
        it.SetAnchoredPosition({0, -i * itemHeight});
        it.SetSizeDelta({0, itemHeight});
        auto* itemBg = item->AddComponent<Image>();
        itemBg->SetColor(Color(1, 1, 1, 0.001f));  // catches taps, draws nothing visible
        auto* button = item->AddComponent<Button>();
        button->colors.pressedColor = Color(0.85f, 0.85f, 0.85f, 1);
        // The index is captured by value, as each button needs its own after the loop has ended.
        button->onClick += [self, this, i] {
            if (self) OnSelectItem(i);
        };
        SceneObject* label = SceneObject::Create("Item Label", item);
        Stretch(label->transform());
        label->transform().SetSizeDelta({-64, 0});
        auto* text = label->AddComponent<Text>();
        text->SetText(options[i].text);
        text->SetFontSize(itemFontSize);
        text->SetAlignment(TextAnchor::MiddleLeft);
        text->SetWrap(false);
        text->SetRaycastTarget(false);
        text->SetColor(i == value_ ? selectedItemColor : itemTextColor);
        text->SetBold(i == value_);
    }
    // Show the chosen item.
    if (count > visible && value_ > 0) {
        // For ten items with 6 visible the limit is 960 - 576 = 384. Item 2 scrolls by 192 and
        // comes first; item 8 would need 768 and is held at 384, which shows items 4 to 9.
        float maxOffset = count * itemHeight - visible * itemHeight;
        ct.SetAnchoredPosition({0, std::min(maxOffset, value_ * itemHeight)});
    }
    // No room below the control on the screen: open upwards instead.
    float bottom = 1e30f;
    for (const auto& c : lt.WorldCorners()) bottom = std::min(bottom, c.y);
    if (bottom < 0) {
        // Mirrors the placement above: the lower edge now sits 8 above the control's top, and the
        // size is kept.
        lt.SetAnchorMin({0, 1});
        lt.SetAnchorMax({1, 1});
        lt.SetPivot({0.5f, 0});
        lt.SetAnchoredPosition({0, 8});
    }
    return list;
}

void Dropdown::OnSelectItem(int index) {
    // Handlers of onValueChanged run while the list is still open. Picking the current item raises
    // no event but still closes it.
    SetValue(index);
    Hide();
}

void Dropdown::LoadFields(const Fields& f) {
    Selectable::LoadFields(f);
    if (f.Has("options")) {
        options.clear();
        // ["text", ...] or [{"text": ...}, ...]
        std::string j = f.GetJson("options");
        // The first character after the bracket decides the form for the whole array. An empty
        // array gives ']' and takes the string branch.
        size_t bracket = j.find('[');
        size_t first = bracket == std::string::npos ? bracket : j.find_first_not_of(" \t\r\n", bracket + 1);
        if (first != std::string::npos && j[first] == '{') {
            for (const auto& o : f.GetObjects("options")) options.push_back({o.GetString("text"), nullptr});
        } else {
            for (const auto& s : f.GetStrings("options")) options.push_back({s, nullptr});
        }
    }
    if (f.Has("captionText")) captionText = f.GetRef<Text>("captionText");
    if (f.Has("captionImage")) captionImage = f.GetRef<Image>("captionImage");
    itemHeight = f.GetFloat("itemHeight", itemHeight);
    itemFontSize = f.GetFloat("itemFontSize", itemFontSize);
    maxVisibleItems = f.GetInt("maxVisibleItems", maxVisibleItems);
    listColor = f.GetColor("listColor", listColor);
    itemTextColor = f.GetColor("itemTextColor", itemTextColor);
    selectedItemColor = f.GetColor("selectedItemColor", selectedItemColor);
    int count = static_cast<int>(options.size());
    // Read after the options so that it is clamped to the new list: 5 with 3 options becomes 2. No
    // event is raised, and the caption is left to Start.
    value_ = count == 0 ? 0 : std::clamp(f.GetInt("value", value_), 0, count - 1);
}

}  // namespace engine
