/*
 * Turns the scene's object tree into a flat back-to-front list of graphics, and holds the shared
 * parts that this needs: mesh quads, opacity groups, masks, screen bounds and colour conversion.
 * CollectDrawItems starts Visit at the root objects; Visit hands opacity, clipping and cached
 * group down the tree and sorts graphics into one batch per sorting canvas. CanvasGroup's static
 * queries go the other way, from an object up through its parents. CachedGroup compares its world
 * matrix between updates, and Visit reads the result.
 */
#include "engine/render/graphic.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/scene/fields.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"

namespace engine {

// Corners run bottom-left, top-left, top-right, bottom-right, and the two triangles share the
// diagonal from the first to the third. Positions have y up but textures start at the top, hence
// the default v of 1 at the bottom.
void Mesh::AddQuad(Vector2 min, Vector2 max, Color c, Vector2 uvMin, Vector2 uvMax) {
    int a = AddVertex({min.x, min.y}, c, {uvMin.x, uvMin.y});
    int b = AddVertex({min.x, max.y}, c, {uvMin.x, uvMax.y});
    int d = AddVertex({max.x, max.y}, c, {uvMax.x, uvMax.y});
    int e = AddVertex({max.x, min.y}, c, {uvMax.x, uvMin.y});
    AddTriangle(a, b, d);
    AddTriangle(d, e, a);
}

bool Graphic::IsRaycastLocationValid(Vector2 screenPoint) const {
    return transform().ContainsWorldPoint(screenPoint);
}

void Graphic::LoadFields(const Fields& f) {
    // The current value serves as the default, so an absent field changes nothing. The member is
    // written directly, without going through the virtual SetColor.
    color_ = f.GetColor("color", color_);
    raycastTarget_ = f.GetBool("raycastTarget", raycastTarget_);
    SetEnabled(f.GetBool("enabled", enabled()));
}

void CanvasGroup::LoadFields(const Fields& f) {
    alpha = f.GetFloat("alpha", alpha);
    interactable = f.GetBool("interactable", interactable);
    blocksRaycasts = f.GetBool("blocksRaycasts", blocksRaycasts);
    ignoreParentGroups = f.GetBool("ignoreParentGroups", ignoreParentGroups);
}

namespace {
// Visits enabled groups from the object up to the root. A group that ignores its parents ends the
// walk after its own object, so other groups on that object still count. A disabled group is
// skipped along with its flag.
template <class F>
void WalkGroups(const SceneObject& object, F&& visit) {
    for (const SceneObject* o = &object; o; o = o->parent()) {
        bool stop = false;
        for (auto* g : o->GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            visit(*g);
            stop = stop || g->ignoreParentGroups;
        }
        if (stop) return;
    }
}
}  // namespace

float CanvasGroup::AlphaOf(const SceneObject& object) {
    float a = 1;
    // Alphas of 0.5 here and 0.8 on the parent give 0.4; if the lower group ignores its parents,
    // the result is 0.5.
    WalkGroups(object, [&](const CanvasGroup& g) { a *= g.alpha; });
    return a;
}

bool CanvasGroup::InteractableOf(const SceneObject& object) {
    bool v = true;
    WalkGroups(object, [&](const CanvasGroup& g) { v = v && g.interactable; });
    return v;
}

bool CanvasGroup::BlocksRaycastsOf(const SceneObject& object) {
    bool v = true;
    WalkGroups(object, [&](const CanvasGroup& g) { v = v && g.blocksRaycasts; });
    return v;
}

void Canvas::LoadFields(const Fields& f) {
    sortingOrder = f.GetInt("sortingOrder", sortingOrder);
    overrideSorting = f.GetBool("overrideSorting", overrideSorting);
}

void Mask::LoadFields(const Fields& f) {
    showMaskGraphic = f.GetBool("showMaskGraphic", showMaskGraphic);
    SetEnabled(f.GetBool("enabled", enabled()));
}

void RectMask2D::LoadFields(const Fields& f) {
    SetEnabled(f.GetBool("enabled", enabled()));
}

Rect ScreenBounds(const SceneObject& object) {
    // All four corners are compared because a turned rectangle can have its extremes at any of
    // them.
    auto c = object.transform().WorldCorners();
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const auto& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Color32 ToColor32(Color c) {
    // Rounded half away from zero, as lround does, without its call: x + 0.5 is exact in
    // double for every float x in 0..255. NaN counts as 0.
#if defined(__SSE2__)
    // The four channels at once, with the same float and double steps as one at a time
    // (max with zero gives zero for NaN).
    const __m128 v = _mm_min_ps(_mm_max_ps(_mm_set_ps(c.a, c.b, c.g, c.r), _mm_setzero_ps()), _mm_set1_ps(1.0f));
    const __m128 x = _mm_mul_ps(v, _mm_set1_ps(255.0f));
    const __m128d half = _mm_set1_pd(0.5);
    // Adding a half and truncating rounds: 0.5 * 255 = 127.5 becomes 128. Doubles come two to a
    // register, so r and g are done here, b and a next.
    const __m128i lo = _mm_cvttpd_epi32(_mm_add_pd(_mm_cvtps_pd(x), half));
    const __m128i hi = _mm_cvttpd_epi32(_mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(x, x)), half));
    const __m128i q = _mm_unpacklo_epi64(lo, hi);
    // Narrows 32 to 16 to 8 bits. The values already lie in 0..255, so saturation alters none of
    // them.
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(q, q), _mm_setzero_si128());
    const auto p = static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));  // r in the low byte
    return {static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p >> 16),
            static_cast<std::uint8_t>(p >> 24)};
#else
    auto ch = [](float v) {
        // Written as a negation so that NaN, which fails every comparison, is caught with zero and
        // negatives.
        if (!(v > 0.0f)) return std::uint8_t{0};
        const float x = std::min(v, 1.0f) * 255.0f;
        return static_cast<std::uint8_t>(static_cast<int>(static_cast<double>(x) + 0.5));
    };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
#endif
}

namespace {
struct Batch {
    int order;
    std::vector<DrawItem> items;
};

// What an object inherits from those above it. It is passed by value, so changes reach the
// object's descendants but not its siblings.
struct VisitState {
    float alpha = 1;
    bool blocks = true;
    bool clipped = false;
    Rect clip;
    const CachedGroup* group = nullptr;
};

Rect IntersectRect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Adds the object's graphics to its batch, then recurses. The batch is passed as an index because
// a nested canvas may grow the vector and move its elements.
void Visit(const SceneObject& o, VisitState st, std::vector<Batch>& batches, size_t batch) {
    if (!o.activeInHierarchy() || o.IsDestroying()) return;
    // One pass over the components, sorted by role; the first canvas, mask and rect mask count.
    const Canvas* canvas = nullptr;
    const Mask* mask = nullptr;
    const RectMask2D* rm = nullptr;
    const CachedGroup* cached = nullptr;
    // Scratch lists kept between calls to save allocations. All recursion levels on a thread share
    // them, so they must be finished with before the children are visited.
    thread_local std::vector<const CanvasGroup*> groups;
    thread_local std::vector<Graphic*> graphics;
    groups.clear();
    graphics.clear();
    for (const auto& c : o.components()) {
        if (c->IsDestroyed()) continue;
        switch (c->drawRole()) {
            case DrawRole::None: break;
            case DrawRole::Graphic: graphics.push_back(static_cast<Graphic*>(c.get())); break;
            case DrawRole::CanvasGroup: groups.push_back(static_cast<const CanvasGroup*>(c.get())); break;
            case DrawRole::Canvas:
                if (!canvas) canvas = static_cast<const Canvas*>(c.get());
                break;
            case DrawRole::Mask:
                if (!mask) mask = static_cast<const Mask*>(c.get());
                break;
            case DrawRole::RectMask2D:
                if (!rm) rm = static_cast<const RectMask2D*>(c.get());
                break;
            case DrawRole::CachedGroup:
                if (!cached) cached = static_cast<const CachedGroup*>(c.get());
                break;
        }
    }
    // A root canvas, or one that overrides sorting, opens a batch for itself and its descendants.
    // Other nested canvases stay in the batch they are in.
    if (canvas && canvas->enabled() && (canvas->overrideSorting || !o.parent())) {
        batches.push_back({canvas->sortingOrder, {}});
        batch = batches.size() - 1;
        st.group = nullptr;  // its graphics leave the group's run in draw order
    }
    // Taken just when no group is set yet, so the outermost moving one wins over those inside it.
    if (!st.group && cached && cached->enabled() && cached->moving()) st.group = cached;
    for (const CanvasGroup* g : groups) {
        if (!g->enabled()) continue;
        // Replaces what came from above, where an ordinary group multiplies its alpha in and can
        // only turn raycasts off.
        if (g->ignoreParentGroups) {
            st.alpha = g->alpha;
            st.blocks = g->blocksRaycasts;
        } else {
            st.alpha *= g->alpha;
            st.blocks = st.blocks && g->blocksRaycasts;
        }
    }
    // From here on a disabled mask is treated as absent: it neither hides its graphic nor clips.
    if (mask && !mask->enabled()) mask = nullptr;
    for (Graphic* g : graphics) {
        if (!g->enabled() || g->IsDestroying()) continue;
        DrawItem item;
        item.graphic = g;
        item.alpha = st.alpha;
        item.blocksRaycasts = st.blocks;
        item.clipped = st.clipped;
        item.clip = st.clip;
        item.maskHidden = mask && !mask->showMaskGraphic;
        item.group = st.group;
        batches[batch].items.push_back(item);
    }
    // Done after the object's own graphics were added, so they keep the inherited clip and just
    // the descendants get this one. Nested masks intersect: 0..100 and 50..150 leave 50..100.
    if (mask || (rm && rm->enabled())) {
        Rect r = ScreenBounds(o);
        st.clip = st.clipped ? IntersectRect(st.clip, r) : r;
        st.clipped = true;
    }
    // Hidden children are passed over from the parent's flags, without touching them.
    const auto& children = o.children();
    for (size_t i = 0; i < children.size(); ++i)
        if (o.childActiveSelf(i)) Visit(*children[i], st, batches, batch);
}
}  // namespace

void CachedGroup::LateUpdate() {
    const Matrix2D m = transform().worldMatrix();
    const float now[6] = {m.a, m.b, m.c, m.d, m.tx, m.ty};
    // The first update has nothing to compare with and counts as at rest. The comparison is exact,
    // so the smallest change of the matrix means moving, and one update without change ends it.
    moving_ = seen_ && std::memcmp(now, last_, sizeof now) != 0;
    std::memcpy(last_, now, sizeof now);
    seen_ = true;
}

std::vector<DrawItem> CollectDrawItems(const Scene& scene) {
    std::vector<Batch> batches;
    // Batch 0, with order 0, takes graphics that are under no sorting canvas; canvases with a
    // negative order are drawn behind it.
    batches.push_back({0, {}});
    for (const auto& root : scene.rootObjects()) Visit(*root, VisitState{}, batches, 0);
    // Stability keeps hierarchy order among equal orders: 0, 5, -1, 0 becomes -1, 0, 0, 5 with the
    // two zeros in their first order.
    std::stable_sort(batches.begin(), batches.end(),
                     [](const Batch& a, const Batch& b) { return a.order < b.order; });
    std::vector<DrawItem> out;
    for (auto& b : batches) out.insert(out.end(), b.items.begin(), b.items.end());
    return out;
}

}  // namespace engine
