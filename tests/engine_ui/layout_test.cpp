/*
 * Checks the layout groups and size fitters by building small object trees, running the layout
 * system on the root and comparing the resulting rectangles. Children start at sizes unlike the
 * expected ones, so a correct size has to come from the layout. Most expectations are written as
 * the sum that leads to them, with padding and spacing as separate terms. Settings are changed
 * between runs within a test, so later checks depend on the state left by earlier ones.
 */
#include "engine/ui/layout.h"

#include "engine/ui/text.h"
#include "ui_fixture.h"

namespace engine {
namespace {

class LayoutTest : public UiTest {
protected:
    // Top-left corner of a child in its parent's rect space (x right, y down from the top).
    static Vector2 TopLeft(SceneObject* child) {
        // Goes through world space, so the child's own anchors and pivot do not matter. With a
        // parent rect whose x is -300 and yMax is 500, a corner at local (-290, 470) gives (10,
        // 30).
        Rect pr = child->parent()->transform().rect();
        auto corners = child->transform().WorldCorners();
        Vector2 tl = child->parent()->transform().WorldToLocal(corners[1].xy());
        return {tl.x - pr.x, pr.yMax() - tl.y};
    }
    static Vector2 Size(SceneObject* o) { return o->transform().rect().size(); }

    SceneObject* Child(SceneObject* parent, const char* name, float prefW, float prefH, float flexW = -1) {
        // The 10 by 10 start size is a placeholder that the group is expected to replace with the
        // preferred values set here.
        SceneObject* c = Make(name, {}, {10, 10}, parent);
        auto* le = c->AddComponent<LayoutElement>();
        le->preferredWidthValue = prefW;
        le->preferredHeightValue = prefH;
        le->flexibleWidthValue = flexW;
        return c;
    }
};

TEST_F(LayoutTest, VerticalGroupStacksWithPaddingSpacingAndAlignment) {
    SceneObject* box = Make("Box", {540, 960}, {600, 1000});
    auto* g = box->AddComponent<VerticalLayoutGroup>();
    // The order is left, right, top, bottom, as the sums below show: 10 and 20 go into the width,
    // 30 and 40 into the height.
    g->padding = {10, 20, 30, 40};
    g->spacing = 8;
    g->childForceExpandHeight = false;
    g->childForceExpandWidth = false;
    SceneObject* a = Child(box, "A", 200, 100);
    SceneObject* b = Child(box, "B", 300, 50);
    LayoutSystem::RunOn(*box);
    EXPECT_EQ(TopLeft(a), (Vector2{10, 30}));
    EXPECT_EQ(Size(a), (Vector2{200, 100}));
    // B starts below A and one gap: 30 + 100 + 8 = 138.
    EXPECT_EQ(TopLeft(b), (Vector2{10, 138}));
    EXPECT_FLOAT_EQ(g->preferredHeight(), 30 + 100 + 8 + 50 + 40);
    // Across the stacking direction the widest child counts, not the sum: 10 + 300 + 20 = 330.
    EXPECT_FLOAT_EQ(g->preferredWidth(), 10 + 300 + 20);

    // Centred: the block of children moves to the middle, each child centred across.
    g->childAlignment = TextAnchor::MiddleCenter;
    LayoutSystem::RunOn(*box);
    // 70 is the vertical padding and 158 the block of 100 + 8 + 50. Half of the 772 left over goes
    // above it, so A starts at 30 + 386 = 416.
    float blockTop = 30 + (1000 - 70 - 158) / 2.0f;
    EXPECT_NEAR(TopLeft(a).y, blockTop, 0.01f);
    EXPECT_NEAR(TopLeft(a).x, 10 + (570 - 200) / 2.0f, 0.01f);

    // Expanding across fills the width inside the padding; along, the spare height is shared.
    g->childAlignment = TextAnchor::UpperLeft;
    g->childForceExpandWidth = true;
    g->childForceExpandHeight = true;
    LayoutSystem::RunOn(*box);
    EXPECT_FLOAT_EQ(Size(a).x, 570);
    // The 772 left after padding, spacing and preferred heights is split evenly, so A becomes 486
    // and B 436 high.
    float spare = (1000 - 70 - 8 - 150) / 2.0f;
    EXPECT_NEAR(Size(a).y, 100 + spare, 0.01f);
    EXPECT_NEAR(Size(b).y, 50 + spare, 0.01f);

    // Switched off, the group leaves its children where they are; inactive children are skipped.
    g->SetEnabled(false);
    Vector2 before = TopLeft(b);
    // An active group would overwrite this size, so finding it unchanged shows that the group did
    // nothing.
    b->transform().SetSizeDelta({1, 1});
    LayoutSystem::RunOn(*box);
    EXPECT_EQ(Size(b), (Vector2{1, 1}));
    g->SetEnabled(true);
    a->SetActive(false);
    LayoutSystem::RunOn(*box);
    EXPECT_NE(TopLeft(b), before);
    // With A inactive, B moves up to the top padding; neither A's height nor the gap after it
    // remains.
    EXPECT_FLOAT_EQ(TopLeft(b).y, 30);

    // A child whose layout element ignores layout keeps its size and takes no room, and
    // reports no sizes of its own.
    a->SetActive(true);
    SceneObject* loose = Child(box, "Loose", 400, 400);
    loose->GetComponent<LayoutElement>()->ignoreLayout = true;
    loose->transform().SetSizeDelta({7, 7});
    // Placed first on purpose: if it still took room, A would be pushed down from 30.
    loose->SetAsFirstSibling();
    LayoutSystem::RunOn(*box);
    EXPECT_EQ(Size(loose), (Vector2{7, 7}));
    EXPECT_FLOAT_EQ(TopLeft(a).y, 30);
    EXPECT_FLOAT_EQ(g->preferredHeight(), 30 + 100 + 8 + 50 + 40);
    // Axis 1 is the vertical one. The preferred height of 400 is reported as 0 as long as the flag
    // is set and comes back when it is cleared.
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredSize(*loose, 1), 0);
    loose->GetComponent<LayoutElement>()->ignoreLayout = false;
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredSize(*loose, 1), 400);
}

TEST_F(LayoutTest, HorizontalGroupSharesSurplusByFlexibleWeight) {
    SceneObject* row = Make("Row", {540, 960}, {1000, 100});
    auto* g = row->AddComponent<HorizontalLayoutGroup>();
    g->spacing = 10;
    g->childForceExpandWidth = false;
    SceneObject* a = Child(row, "A", 100, 50, 1);
    SceneObject* b = Child(row, "B", 100, 50, 3);
    SceneObject* c = Child(row, "C", 100, 50, 0);
    LayoutSystem::RunOn(*row);
    // 320 is three preferred widths of 100 plus two gaps of 10. The remaining 680 is split 1 : 3 :
    // 0, which makes the widths 270, 610 and 100.
    float surplus = 1000 - 320;
    EXPECT_NEAR(Size(a).x, 100 + surplus * 0.25f, 0.01f);
    EXPECT_NEAR(Size(b).x, 100 + surplus * 0.75f, 0.01f);
    EXPECT_NEAR(Size(c).x, 100, 0.01f);
    EXPECT_NEAR(TopLeft(c).x, 1000 - 100, 0.01f);
    // Not enough room: children shrink from preferred toward min (0 here) by one factor.
    row->transform().SetSizeDelta({160, 100});
    LayoutSystem::RunOn(*row);
    EXPECT_NEAR(Size(a).x, 100 * (160 - 20) / 300.0f, 0.01f);
    EXPECT_NEAR(Size(c).x, 100 * (160 - 20) / 300.0f, 0.01f);
}

TEST_F(LayoutTest, GridPlacesCellsRowByRow) {
    SceneObject* grid = Make("Grid", {540, 960}, {700, 700});
    auto* g = grid->AddComponent<GridLayoutGroup>();
    g->cellSize = {200, 100};
    g->spacing = {10, 20};
    g->padding = {5, 5, 5, 5};
    std::vector<SceneObject*> cells;
    for (int i = 0; i < 5; ++i) cells.push_back(Make("Cell", {}, {1, 1}, grid));
    LayoutSystem::RunOn(*grid);
    // (700 - 10 + 10) / 210 = 3 columns.
    EXPECT_EQ(TopLeft(cells[0]), (Vector2{5, 5}));
    // The third cell is the last of its row, at x = 5 + 2 * (200 + 10) = 425. The fourth begins
    // the next row at y = 5 + 100 + 20 = 125.
    EXPECT_EQ(TopLeft(cells[2]), (Vector2{5 + 2 * 210, 5}));
    EXPECT_EQ(TopLeft(cells[3]), (Vector2{5, 5 + 120}));
    EXPECT_EQ(Size(cells[4]), (Vector2{200, 100}));
    EXPECT_FLOAT_EQ(g->preferredHeight(), 5 + 100 + 20 + 100 + 5);
    g->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    g->constraintCount = 2;
    LayoutSystem::RunOn(*grid);
    EXPECT_EQ(TopLeft(cells[2]), (Vector2{5, 125}));
    // Five cells in two columns need three rows, so the height is 5 + 300 + 40 + 5 = 350.
    EXPECT_FLOAT_EQ(g->preferredHeight(), 5 + 3 * 100 + 2 * 20 + 5);
}

TEST_F(LayoutTest, FitterSizesAColumnOfWrappedTexts) {
    SceneObject* col = Make("Column", {540, 960}, {400, 10});
    // With the pivot on the top edge, the column grows downwards when the fitter changes its
    // height.
    col->transform().SetPivot({0.5f, 1});
    auto* g = col->AddComponent<VerticalLayoutGroup>();
    g->spacing = 16;
    g->childForceExpandHeight = false;
    auto* fit = col->AddComponent<ContentSizeFitter>();
    fit->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    SceneObject* t1 = Make("T1", {}, {10, 10}, col);
    auto* text1 = t1->AddComponent<Text>();
    text1->SetText("one two three four five six seven eight nine ten eleven twelve");
    SceneObject* t2 = Make("T2", {}, {10, 10}, col);
    t2->AddComponent<Text>()->SetText("short");
    // The sizes depend on each other in order: the column's width sets the width of the texts,
    // that decides how they wrap, and their heights then give the height of the column.
    LayoutSystem::RunOn(*col);
    // The text's height is the one it has at the column's width.
    float h1 = PreferredTextHeight(text1->text(), text1->settings(), 400);
    // Guards the test itself: if the text fitted on one or two lines, the checks below would not
    // show that wrapping is taken into account.
    EXPECT_GT(h1, 36 * kLineHeight * 2);  // wraps
    EXPECT_NEAR(Size(t1).y, h1, 0.01f);
    // The short text adds a single line at font size 36, after the 16 of spacing.
    EXPECT_NEAR(Size(col).y, h1 + 16 + 36 * kLineHeight, 0.01f);
    EXPECT_NEAR(TopLeft(t2).y, h1 + 16, 0.01f);
}

TEST_F(LayoutTest, AspectRatioFitterModes) {
    SceneObject* parent = Make("Parent", {540, 960}, {800, 400});
    SceneObject* pic = Make("Pic", {}, {300, 10}, parent);
    auto* f = pic->AddComponent<AspectRatioFitter>();
    // The ratio is width divided by height, so a width of 300 gives a height of 150.
    f->aspectRatio = 2;
    f->aspectMode = AspectRatioFitter::AspectMode::WidthControlsHeight;
    LayoutSystem::RunOn(*parent);
    EXPECT_EQ(Size(pic), (Vector2{300, 150}));
    // Fitting takes the largest size of this ratio inside 800 by 400, where the height is the
    // limit: 400 by 400. Enveloping below takes the smallest that covers the parent, where the
    // width decides: 800 by 800.
    f->aspectMode = AspectRatioFitter::AspectMode::FitInParent;
    f->aspectRatio = 1;
    LayoutSystem::RunOn(*parent);
    EXPECT_EQ(Size(pic), (Vector2{400, 400}));
    f->aspectMode = AspectRatioFitter::AspectMode::EnvelopeParent;
    LayoutSystem::RunOn(*parent);
    EXPECT_EQ(Size(pic), (Vector2{800, 800}));
}

}  // namespace
}  // namespace engine
