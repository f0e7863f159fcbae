#pragma once
// Automatic layout: elements report min/preferred/flexible sizes; vertical, horizontal and
// grid groups place their children; fitters size an object to its content or an aspect.
// LayoutSystem runs the whole scene once a frame (widths first, then heights, since a
// wrapped text's height depends on its width).
#include "engine/render/rich_text.h"
#include "engine/render/text_layout.h"
#include "engine/scene/component.h"
#include "engine/scene/math.h"
#include "engine/scene/rect_transform.h"

namespace engine {

class Scene;
class SceneObject;

// Negative values mean "no opinion".
class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    virtual float minWidth() const { return 0; }
    virtual float preferredWidth() const { return 0; }
    virtual float flexibleWidth() const { return -1; }
    virtual float minHeight() const { return 0; }
    virtual float preferredHeight() const { return 0; }
    virtual float flexibleHeight() const { return -1; }
    virtual int layoutPriority() const { return 0; }
};

// Overrides the sizes of the other elements on its object (or takes it out of layout).
class LayoutElement : public Component, public ILayoutElement {
public:
    bool ignoreLayout = false;
    float minWidthValue = -1, minHeightValue = -1;
    float preferredWidthValue = -1, preferredHeightValue = -1;
    float flexibleWidthValue = -1, flexibleHeightValue = -1;

    float minWidth() const override { return minWidthValue; }
    float preferredWidth() const override { return preferredWidthValue; }
    float flexibleWidth() const override { return flexibleWidthValue; }
    float minHeight() const override { return minHeightValue; }
    float preferredHeight() const override { return preferredHeightValue; }
    float flexibleHeight() const override { return flexibleHeightValue; }
    int layoutPriority() const override { return 1; }
    void LoadFields(const Fields& fields) override;
    LayoutRole layoutRole() const final { return LayoutRole::Element; }
    ILayoutElement* AsLayoutElement() final { return this; }
};

struct RectOffset {
    float left = 0, right = 0, top = 0, bottom = 0;
    float horizontal() const { return left + right; }
    float vertical() const { return top + bottom; }
};

struct LayoutSizes {
    float min = 0, preferred = 0, flexible = 0;
};

class LayoutUtility {
public:
    // Axis 0 horizontal, 1 vertical; from the highest-priority elements of the object.
    static LayoutSizes GetSizes(const SceneObject& object, int axis);
    static float GetPreferredSize(const SceneObject& object, int axis) {
        return GetSizes(object, axis).preferred;
    }
    static float GetMinSize(const SceneObject& object, int axis) { return GetSizes(object, axis).min; }
    static float GetFlexibleSize(const SceneObject& object, int axis) {
        return GetSizes(object, axis).flexible;
    }
};

class LayoutGroup : public Component, public ILayoutElement {
public:
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    // Sets the children along one axis (0 horizontal, 1 vertical).
    virtual void SetLayout(int axis) = 0;
    virtual LayoutSizes Calculate(int axis) const = 0;

    float minWidth() const override { return Calculate(0).min; }
    float preferredWidth() const override { return Calculate(0).preferred; }
    float flexibleWidth() const override { return Calculate(0).flexible; }
    float minHeight() const override { return Calculate(1).min; }
    float preferredHeight() const override { return Calculate(1).preferred; }
    float flexibleHeight() const override { return Calculate(1).flexible; }

    void LoadFields(const Fields& fields) override;
    LayoutRole layoutRole() const final { return LayoutRole::Group; }
    ILayoutElement* AsLayoutElement() final { return this; }

protected:
    // Active children that take part in layout.
    std::vector<RectTransform*> LayoutChildren() const;
    float StartOffset(int axis, float requiredSpaceWithoutPadding) const;
    float AlignmentOnAxis(int axis) const;
    static void SetChildAlongAxis(RectTransform& child, int axis, float pos, float size);
    static void SetChildPositionAlongAxis(RectTransform& child, int axis, float pos);
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0;
    bool childControlWidth = true;
    bool childControlHeight = true;
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = true;

    void SetLayout(int axis) override;
    LayoutSizes Calculate(int axis) const override;
    void LoadFields(const Fields& fields) override;

protected:
    explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}
    void ChildSizes(RectTransform& child, int axis, bool control, bool expand, float& min, float& pref,
                    float& flex) const;

private:
    bool vertical_;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

class GridLayoutGroup : public LayoutGroup {
public:
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };
    Vector2 cellSize{100, 100};
    Vector2 spacing{0, 0};
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    void SetLayout(int axis) override;
    LayoutSizes Calculate(int axis) const override;
    void LoadFields(const Fields& fields) override;

    // Columns and rows for the current size and child count.
    void GridShape(int& columns, int& rows) const;
};

class ContentSizeFitter : public Component {
public:
    enum class FitMode { Unconstrained, MinSize, PreferredSize };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    void Fit(int axis);
    void LoadFields(const Fields& fields) override;
    LayoutRole layoutRole() const final { return LayoutRole::SizeFitter; }
};

class AspectRatioFitter : public Component {
public:
    enum class AspectMode { None, WidthControlsHeight, HeightControlsWidth, FitInParent, EnvelopeParent };
    AspectMode aspectMode = AspectMode::None;
    float aspectRatio = 1;  // width / height

    void Fit();
    void LoadFields(const Fields& fields) override;
    LayoutRole layoutRole() const final { return LayoutRole::AspectFitter; }
};

class LayoutSystem {
public:
    // Lays out every active object of the scene.
    static void Run(Scene& scene);
    // Lays out one subtree now (a screen right after it was filled).
    static void RunOn(SceneObject& root);
    // Runs on the active scene in the frame loop, after LateUpdate.
    static void Hook();
    static void Unhook();
};

}  // namespace engine
