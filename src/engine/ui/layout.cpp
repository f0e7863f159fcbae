/*
 * Sizes and places UI rectangles one axis at a time, with widths for a whole tree settled before
 * heights, since heights such as a grid's row count depend on width. LayoutUtility merges what an
 * object's components ask for into minimum, preferred and flexible sizes. Fitters use that to
 * resize their own object, and groups use it to divide their space among their children. The walk
 * runs parent first, and on each object fitters run before groups, so a group divides a rectangle
 * that already has its final size for that axis. The system runs on request for a subtree or from
 * a frame-loop hook.
 */
#include "engine/ui/layout.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/fields.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/time/frame_loop.h"
#include "engine/ui/text.h"

namespace engine {

// Each current value doubles as the default, so a key that is absent leaves its property as it
// was.
void LayoutElement::LoadFields(const Fields& f) {
    ignoreLayout = f.GetBool("ignoreLayout", ignoreLayout);
    minWidthValue = f.GetFloat("minWidth", minWidthValue);
    minHeightValue = f.GetFloat("minHeight", minHeightValue);
    preferredWidthValue = f.GetFloat("preferredWidth", preferredWidthValue);
    preferredHeightValue = f.GetFloat("preferredHeight", preferredHeightValue);
    flexibleWidthValue = f.GetFloat("flexibleWidth", flexibleWidthValue);
    flexibleHeightValue = f.GetFloat("flexibleHeight", flexibleHeightValue);
}

namespace {
// A LayoutElement that takes its object out of layout.
bool TakesOutOfLayout(const Component& c) {
    // The cast is unchecked: it relies on the Element role being reported by LayoutElement
    // components alone.
    return c.layoutRole() == LayoutRole::Element && static_cast<const LayoutElement&>(c).ignoreLayout;
}
}  // namespace

LayoutSizes LayoutUtility::GetSizes(const SceneObject& object, int axis) {
    // Per property: the highest priority that has an opinion wins; equal priorities take the largest.
    float vals[3] = {0, 0, 0};
    // Starts below the priorities in use, so the first opinion replaces the 0. With 50 at priority
    // 0 and 30 at priority 1 the result is 30; with both at priority 0 it is 50. A property nobody
    // has an opinion on stays 0.
    int prio[3] = {-1000, -1000, -1000};
    for (auto& c : object.components()) {
        if (!c->enabled() || c->IsDestroying()) continue;
        ILayoutElement* e = c->AsLayoutElement();
        if (!e) continue;
        if (TakesOutOfLayout(*c)) continue;
        float v[3] = {axis == 0 ? e->minWidth() : e->minHeight(),
                      axis == 0 ? e->preferredWidth() : e->preferredHeight(),
                      axis == 0 ? e->flexibleWidth() : e->flexibleHeight()};
        int p = e->layoutPriority();
        for (int k = 0; k < 3; ++k) {
            // A negative value means no opinion, so a high-priority component can set one property
            // and leave the others to lower priorities.
            if (v[k] < 0) continue;
            if (p > prio[k]) {
                prio[k] = p;
                vals[k] = v[k];
            } else if (p == prio[k]) {
                vals[k] = std::max(vals[k], v[k]);
            }
        }
    }
    LayoutSizes s{vals[0], vals[1], vals[2]};
    // The minimum may come from a different component than the preferred size, so the two can
    // conflict: minimum 80 with preferred 50 gives preferred 80. The groups' interpolation relies
    // on preferred never being below minimum.
    s.preferred = std::max(s.preferred, s.min);
    return s;
}

void LayoutGroup::LoadFields(const Fields& f) {
    // [left, right, top, bottom], one number for all, or {"left": .., ...}.
    std::string padJson = f.GetJson("padding");
    // The first non-blank character of the raw JSON tells which of the three forms was written.
    size_t first = padJson.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && padJson[first] == '{') {
        // Sides the object does not name keep their current padding.
        Fields po = f.GetObject("padding");
        padding.left = po.GetFloat("left", padding.left);
        padding.right = po.GetFloat("right", padding.right);
        padding.top = po.GetFloat("top", padding.top);
        padding.bottom = po.GetFloat("bottom", padding.bottom);
    } else if (first != std::string::npos && padJson[first] == '[') {
        auto p = f.GetFloats("padding");
        // An array of any other length is ignored and the padding stays unchanged.
        if (p.size() == 4) padding = {p[0], p[1], p[2], p[3]};
    } else if (f.Has("padding")) {
        float v = f.GetFloat("padding");
        padding = {v, v, v, v};
    }
    childAlignment = TextAnchorFromString(f.GetString("childAlignment"), childAlignment);
    SetEnabled(f.GetBool("enabled", enabled()));
}

// Collects the direct children that take part in layout, in child order, which is also the order
// they are placed in. The list is rebuilt on each call, so activating or hiding a child shows up
// the next time sizes are calculated or set.
std::vector<RectTransform*> LayoutGroup::LayoutChildren() const {
    std::vector<RectTransform*> out;
    for (auto& ch : gameObject().children()) {
        if (!ch->activeSelf() || ch->IsDestroying()) continue;
        bool ignore = false;
        // A disabled LayoutElement does not count here, so disabling it puts the child back into
        // the layout.
        for (auto& c : ch->components())
            if (!c->IsDestroyed() && c->enabled() && TakesOutOfLayout(*c)) ignore = true;
        if (!ignore) out.push_back(&ch->transform());
    }
    return out;
}

// The anchor values run in rows of three, so the remainder gives the column and the integer
// quotient the row, each mapped to 0, 0.5 or 1. Value 5 gives 1 across (right) and 0.5 down
// (middle). Reordering the enum would break this.
float LayoutGroup::AlignmentOnAxis(int axis) const {
    int a = static_cast<int>(childAlignment);
    return axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
}

// Finds where content starts, measured from the left or top edge. Width 200, padding 10 on each
// side and content 100 leave a surplus of 80; centred, the start is 10 + 40 = 50. When content is
// too large the surplus is negative, and centred content spills over both ends.
float LayoutGroup::StartOffset(int axis, float requiredSpaceWithoutPadding) const {
    float required = requiredSpaceWithoutPadding + (axis == 0 ? padding.horizontal() : padding.vertical());
    float available = transform().rect().size().x;
    if (axis == 1) available = transform().rect().height;
    float surplus = available - required;
    return (axis == 0 ? padding.left : padding.top) + surplus * AlignmentOnAxis(axis);
}

// Takes pos as the distance from the parent's left or top edge, growing rightwards or downwards.
// Only the given axis is changed, so the two passes do not disturb each other. With both anchors
// at one point, sizeDelta is the actual size.
void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos, float size) {
    // Children of a group hang from the parent's top-left corner.
    Vector2 amin = child.anchorMin(), amax = child.anchorMax();
    if (axis == 0) {
        child.SetAnchorMin({0, amin.y});
        child.SetAnchorMax({0, amax.y});
        Vector2 sd = child.sizeDelta();
        sd.x = size;
        child.SetSizeDelta(sd);
        Vector2 ap = child.anchoredPosition();
        // The anchored position refers to the pivot, not the edge: pos 10, size 100 and pivot 0.5
        // give 60.
        ap.x = pos + size * child.pivot().x;
        child.SetAnchoredPosition(ap);
    } else {
        child.SetAnchorMin({amin.x, 1});
        child.SetAnchorMax({amax.x, 1});
        Vector2 sd = child.sizeDelta();
        sd.y = size;
        child.SetSizeDelta(sd);
        Vector2 ap = child.anchoredPosition();
        // Y grows upwards, so the distance from the top is negated, and the pivot is measured from
        // the bottom. Pos 10, size 40 and pivot 0.5 give -30.
        ap.y = -pos - size * (1 - child.pivot().y);
        child.SetAnchoredPosition(ap);
    }
}

void LayoutGroup::SetChildPositionAlongAxis(RectTransform& child, int axis, float pos) {
    // The size must be read before the anchors move, because on a stretched child sizeDelta is
    // only the difference from the anchored span.
    float size = axis == 0 ? child.rect().width : child.rect().height;
    SetChildAlongAxis(child, axis, pos, size);
}

void HorizontalOrVerticalLayoutGroup::LoadFields(const Fields& f) {
    LayoutGroup::LoadFields(f);
    spacing = f.GetFloat("spacing", spacing);
    childControlWidth = f.GetBool("childControlWidth", childControlWidth);
    childControlHeight = f.GetBool("childControlHeight", childControlHeight);
    childForceExpandWidth = f.GetBool("childForceExpandWidth", childForceExpandWidth);
    childForceExpandHeight = f.GetBool("childForceExpandHeight", childForceExpandHeight);
}

// Gives the size range of a child's slot. A controlled child is asked through its components; an
// uncontrolled one has its present sizeDelta as both minimum and preferred, so its slot cannot
// shrink below that size.
void HorizontalOrVerticalLayoutGroup::ChildSizes(RectTransform& child, int axis, bool control, bool expand,
                                                 float& min, float& pref, float& flex) const {
    if (control) {
        LayoutSizes s = LayoutUtility::GetSizes(child.gameObject(), axis);
        min = s.min;
        pref = s.preferred;
        flex = s.flexible;
    } else {
        float size = axis == 0 ? child.sizeDelta().x : child.sizeDelta().y;
        min = pref = size;
        flex = 0;
    }
    // Expanding gives a child a share of at least 1 in the spare space; a larger flexible value is
    // kept.
    if (expand) flex = std::max(flex, 1.0f);
}

LayoutSizes HorizontalOrVerticalLayoutGroup::Calculate(int axis) const {
    // True when the axis is the one the children are lined up on: width for a horizontal group,
    // height for a vertical one.
    bool along = (axis == 1) == vertical_;
    bool control = axis == 0 ? childControlWidth : childControlHeight;
    bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    float pad = axis == 0 ? padding.horizontal() : padding.vertical();
    // Starting from the padding means a group without children still asks for its padding.
    LayoutSizes total{pad, pad, 0};
    auto children = LayoutChildren();
    for (size_t i = 0; i < children.size(); ++i) {
        float mn, pf, fx;
        ChildSizes(*children[i], axis, control, expand, mn, pf, fx);
        // Sizes add up along the line and the largest counts across it. Preferred sizes 50 and 70
        // with spacing 10 and total padding 10 give 140 along and 80 across.
        if (along) {
            float sp = i > 0 ? spacing : 0;
            total.min += mn + sp;
            total.preferred += pf + sp;
            total.flexible += fx;
        } else {
            total.min = std::max(total.min, mn + pad);
            total.preferred = std::max(total.preferred, pf + pad);
            total.flexible = std::max(total.flexible, fx);
        }
    }
    total.preferred = std::max(total.preferred, total.min);
    return total;
}

void HorizontalOrVerticalLayoutGroup::SetLayout(int axis) {
    bool along = (axis == 1) == vertical_;
    bool control = axis == 0 ? childControlWidth : childControlHeight;
    bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    float size = axis == 0 ? transform().rect().width : transform().rect().height;
    float pad = axis == 0 ? padding.horizontal() : padding.vertical();
    float alignment = AlignmentOnAxis(axis);
    auto children = LayoutChildren();
    // Across the line each child is fitted on its own. With 180 of inner space, minimum 20 and
    // preferred 60, the slot is 60, or 180 if the child is flexible.
    if (!along) {
        float inner = size - pad;
        for (RectTransform* child : children) {
            float mn, pf, fx;
            ChildSizes(*child, axis, control, expand, mn, pf, fx);
            float required = std::clamp(inner, mn, fx > 0 ? size : pf);
            float start = StartOffset(axis, required);
            if (control) {
                SetChildAlongAxis(*child, axis, start, required);
            } else {
                // An uncontrolled child keeps its size and is aligned inside its slot: size 60 in
                // a slot of 180, centred, moves in by 60.
                float actual = axis == 0 ? child->sizeDelta().x : child->sizeDelta().y;
                SetChildAlongAxis(*child, axis, start + (required - actual) * alignment, actual);
            }
        }
        return;
    }
    LayoutSizes total = Calculate(axis);
    float pos = axis == 0 ? padding.left : padding.top;
    float flexMultiplier = 0;
    // Space beyond the preferred total goes to flexible children by weight: a surplus of 90 with
    // weights 1 and 2 adds 30 and 60. With no flexible child, the whole line is shifted by the
    // alignment instead; the padding is subtracted there because StartOffset adds it again.
    float surplus = size - total.preferred;
    if (surplus > 0) {
        if (total.flexible == 0)
            pos = StartOffset(axis, total.preferred - pad);
        else
            flexMultiplier = surplus / total.flexible;
    }
    float minMaxLerp = 0;
    // Below the preferred total, children shrink by the same fraction of their range: size 150
    // between minimum 100 and preferred 200 gives 0.5. Below the minimum total the fraction is 0
    // and the line overflows. The test avoids dividing by zero when the totals are equal.
    if (total.min != total.preferred)
        minMaxLerp = std::clamp((size - total.min) / (total.preferred - total.min), 0.0f, 1.0f);
    for (RectTransform* child : children) {
        float mn, pf, fx;
        ChildSizes(*child, axis, control, expand, mn, pf, fx);
        float childSize = mn + (pf - mn) * minMaxLerp + fx * flexMultiplier;
        if (control) {
            SetChildAlongAxis(*child, axis, pos, childSize);
        } else {
            float actual = axis == 0 ? child->sizeDelta().x : child->sizeDelta().y;
            SetChildAlongAxis(*child, axis, pos + (childSize - actual) * alignment, actual);
        }
        // Advances by the slot, not the child's actual size, so an uncontrolled child does not
        // shift the ones after it.
        pos += childSize + spacing;
    }
}

void GridLayoutGroup::LoadFields(const Fields& f) {
    LayoutGroup::LoadFields(f);
    cellSize = f.GetVector2("cellSize", cellSize);
    spacing = f.GetVector2("spacing", spacing);
    std::string c = f.GetString("constraint");
    // A missing or unknown name leaves the constraint as it was.
    if (c == "FixedColumnCount")
        constraint = Constraint::FixedColumnCount;
    else if (c == "FixedRowCount")
        constraint = Constraint::FixedRowCount;
    else if (c == "Flexible")
        constraint = Constraint::Flexible;
    constraintCount = std::max(1, f.GetInt("constraintCount", constraintCount));
}

// Derives columns and rows from the number of laid-out children, rounding up so that a partly
// filled row or column counts: 7 children in 3 columns need (7 + 2) / 3 = 3 rows.
void GridLayoutGroup::GridShape(int& columns, int& rows) const {
    int n = static_cast<int>(LayoutChildren().size());
    if (constraint == Constraint::FixedColumnCount) {
        columns = std::max(1, constraintCount);
        rows = n > 0 ? (n + columns - 1) / columns : 0;
    } else if (constraint == Constraint::FixedRowCount) {
        rows = std::max(1, constraintCount);
        columns = n > 0 ? (n + rows - 1) / rows : 0;
    } else {
        float width = transform().rect().width;
        float step = cellSize.x + spacing.x;
        // N columns have only N - 1 gaps, so one spacing is added before dividing. Width 310,
        // padding 20 in total, cell 90 and spacing 10 give 300 / 100 = 3 columns. The small term
        // keeps an exact fit from rounding down to 2.
        columns =
            step > 0
                ? static_cast<int>(std::floor((width - padding.horizontal() + spacing.x + 0.001f) / step))
                : 1;
        // A grid narrower than one cell still gets one column, which keeps the division below
        // valid.
        columns = std::max(1, columns);
        rows = n > 0 ? (n + columns - 1) / columns : 0;
    }
}

LayoutSizes GridLayoutGroup::Calculate(int axis) const {
    int columns, rows;
    GridShape(columns, rows);
    int n = static_cast<int>(LayoutChildren().size());
    if (axis == 0) {
        // A flexible grid's column count comes from its current width, so the preferred width
        // depends on that width too, and does not count more columns than there are children.
        int cols = constraint == Constraint::Flexible ? std::min(n, columns) : columns;
        float pref = padding.horizontal() + cols * cellSize.x + std::max(0, cols - 1) * spacing.x;
        float mn = constraint == Constraint::FixedColumnCount ? pref : padding.horizontal() + cellSize.x;
        // The flexible value of -1 is negative, which GetSizes reads as no opinion.
        return {mn, pref, -1};
    }
    float h = padding.vertical() + rows * cellSize.y + std::max(0, rows - 1) * spacing.y;
    return {h, h, -1};
}

void GridLayoutGroup::SetLayout(int axis) {
    int columns, rows;
    GridShape(columns, rows);
    auto children = LayoutChildren();
    int n = static_cast<int>(children.size());
    // Aligns by the columns in use: 2 children in a 4-column grid with cell 50 and spacing 10 are
    // aligned as a block 110 wide.
    int usedCols = std::min(n, columns);
    int usedRows = rows;
    float required = axis == 0 ? usedCols * cellSize.x + std::max(0, usedCols - 1) * spacing.x
                               : usedRows * cellSize.y + std::max(0, usedRows - 1) * spacing.y;
    float start = StartOffset(axis, required);
    for (int i = 0; i < n; ++i) {
        // Cells fill row by row from the top left, also when the row count is fixed. With 3
        // columns, index 4 lands in column 1, row 1, both counted from 0.
        int col = i % std::max(1, columns);
        int row = i / std::max(1, columns);
        if (axis == 0)
            SetChildAlongAxis(*children[i], 0, start + col * (cellSize.x + spacing.x), cellSize.x);
        else
            SetChildAlongAxis(*children[i], 1, start + row * (cellSize.y + spacing.y), cellSize.y);
    }
}

namespace {
ContentSizeFitter::FitMode FitFrom(const std::string& s, ContentSizeFitter::FitMode def) {
    if (s == "Unconstrained") return ContentSizeFitter::FitMode::Unconstrained;
    if (s == "MinSize") return ContentSizeFitter::FitMode::MinSize;
    if (s == "PreferredSize") return ContentSizeFitter::FitMode::PreferredSize;
    return def;
}
}  // namespace

void ContentSizeFitter::LoadFields(const Fields& f) {
    horizontalFit = FitFrom(f.GetString("horizontalFit"), horizontalFit);
    verticalFit = FitFrom(f.GetString("verticalFit"), verticalFit);
}

// Resizes the object to what its own components ask for. If none has an opinion, GetSizes returns
// 0 and the object shrinks to 0 on this axis.
void ContentSizeFitter::Fit(int axis) {
    FitMode mode = axis == 0 ? horizontalFit : verticalFit;
    if (mode == FitMode::Unconstrained) return;
    LayoutSizes s = LayoutUtility::GetSizes(gameObject(), axis);
    float size = mode == FitMode::MinSize ? s.min : s.preferred;
    transform().SetSizeWithCurrentAnchors(axis == 0 ? RectAxis::Horizontal : RectAxis::Vertical, size);
}

void AspectRatioFitter::LoadFields(const Fields& f) {
    std::string m = f.GetString("aspectMode");
    if (m == "None")
        aspectMode = AspectMode::None;
    else if (m == "WidthControlsHeight")
        aspectMode = AspectMode::WidthControlsHeight;
    else if (m == "HeightControlsWidth")
        aspectMode = AspectMode::HeightControlsWidth;
    else if (m == "FitInParent")
        aspectMode = AspectMode::FitInParent;
    else if (m == "EnvelopeParent")
        aspectMode = AspectMode::EnvelopeParent;
    aspectRatio = f.GetFloat("aspectRatio", aspectRatio);
}

void AspectRatioFitter::Fit() {
    // The ratio is width over height and is used as a divisor, so zero or negative values turn the
    // fitter off.
    if (aspectRatio <= 0) return;
    RectTransform& t = transform();
    switch (aspectMode) {
        case AspectMode::None:
            return;
        case AspectMode::WidthControlsHeight:
            t.SetSizeWithCurrentAnchors(RectAxis::Vertical, t.rect().width / aspectRatio);
            return;
        case AspectMode::HeightControlsWidth:
            t.SetSizeWithCurrentAnchors(RectAxis::Horizontal, t.rect().height * aspectRatio);
            return;
        case AspectMode::FitInParent:
        case AspectMode::EnvelopeParent: {
            Rect p = t.parentRect();
            // Tries the full parent width first and switches to full height if that breaks the
            // mode. In a 400 by 200 parent with ratio 1 the first try is 400 by 400: fitting
            // switches to 200 by 200, enveloping keeps it. With ratio 4 it is 400 by 100: fitting
            // keeps it, enveloping switches to 800 by 200.
            Vector2 size{p.width, p.width / aspectRatio};
            bool tooTall = size.y > p.height;
            if ((aspectMode == AspectMode::FitInParent) == tooTall) size = {p.height * aspectRatio, p.height};
            // Centred in the parent, stretched anchors with offsets.
            t.SetAnchorMin({0, 0});
            t.SetAnchorMax({1, 1});
            t.SetAnchoredPosition({0, 0});
            // With anchors on the parent's corners, sizeDelta is the difference from the parent's
            // size: a width of 200 in a parent of 400 is -200.
            t.SetSizeDelta({size.x - p.width, size.y - p.height});
            return;
        }
    }
}

namespace {
// Runs `act` on each live component of `role` on `o`, in component order. By index: a fitter
// may add components.
template <class T, class F>
void EachOfRole(SceneObject& o, LayoutRole role, F act) {
    // The cast to T is unchecked, so the caller must pair each role with its class.
    const auto& cs = o.components();
    for (size_t i = 0; i < cs.size(); ++i)
        if (Component* c = cs[i].get(); c->layoutRole() == role && !c->IsDestroyed() && c->enabled())
            act(*static_cast<T*>(c));
}

// Every active object, twice a frame: most have no layout part, which one look tells.
void LayoutAxis(SceneObject& o, int axis) {
    if (!o.activeInHierarchy() || o.IsDestroying()) return;
    unsigned roles = 0;
    // The mask is only a quick test; EachOfRole still skips disabled and destroyed components. It
    // is taken before fitters run, so a component one of them adds with a role the object lacked
    // waits for a later walk.
    for (auto& c : o.components()) roles |= 1u << static_cast<unsigned>(c->layoutRole());
    auto has = [&](LayoutRole r) { return (roles >> static_cast<unsigned>(r)) & 1u; };
    if (has(LayoutRole::SizeFitter))
        EachOfRole<ContentSizeFitter>(o, LayoutRole::SizeFitter, [&](ContentSizeFitter& f) { f.Fit(axis); });
    // Runs in the vertical pass only, when a parent group has already set both this object's width
    // and height.
    if (axis == 1 && has(LayoutRole::AspectFitter))
        EachOfRole<AspectRatioFitter>(o, LayoutRole::AspectFitter, [](AspectRatioFitter& a) { a.Fit(); });
    if (has(LayoutRole::Group))
        EachOfRole<LayoutGroup>(o, LayoutRole::Group, [&](LayoutGroup& g) { g.SetLayout(axis); });
    // Hidden children are passed over from the parent's flags: a hand holds many hidden cards.
    const auto& children = o.children();
    for (size_t i = 0; i < children.size(); ++i)
        if (o.childActiveSelf(i)) LayoutAxis(*children[i], axis);
}
// Id of the single frame-loop hook; 0 means none is installed.
int g_layoutHook = 0;
}  // namespace

// Lays out one subtree at once, without waiting for the frame. Nothing happens if the root is
// inactive, and groups above it are not rerun.
void LayoutSystem::RunOn(SceneObject& root) {
    LayoutAxis(root, 0);
    LayoutAxis(root, 1);
}

// The axis is the outer loop, so widths are done under all roots before any height.
void LayoutSystem::Run(Scene& scene) {
    for (int axis = 0; axis < 2; ++axis)
        for (auto& r : scene.rootObjects()) LayoutAxis(*r, axis);
}

// Repeated calls install only one hook. The active scene is looked up on each run, so a scene
// change needs no new hook, and a frame without a scene does nothing.
void LayoutSystem::Hook() {
    if (g_layoutHook) return;
    g_layoutHook = FrameLoop::Instance().AddHook(
        FramePhase::LateUpdate,
        [] {
            if (Scene* s = Scene::Active()) Run(*s);
        },
        1000);
}

void LayoutSystem::Unhook() {
    if (g_layoutHook) FrameLoop::Instance().RemoveHook(g_layoutHook);
    // Clearing the id lets Hook install again and makes a second Unhook harmless.
    g_layoutHook = 0;
}

}  // namespace engine
