#include "engine/render/scene_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "engine/render/graphic.h"
#include "engine/scene/rect_transform.h"
#include "engine/scene/scene.h"
#include "engine/services/log.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"

namespace engine {

namespace {
// Offscreen layers: the backdrops', then the one moving groups' faces are drawn in.
constexpr size_t kMaxBackdrops = 4;
constexpr int kFaceLayer = static_cast<int>(kMaxBackdrops);
// Faces drawn in one frame at most: when a whole hand starts to move, the others stay pieces
// a frame or two longer rather than one frame drawing them all.
constexpr int kFacesPerFrame = 1;

PixelRect ToPixelRect(const Rect& r, int screenHeight) {
    int x0 = static_cast<int>(std::floor(r.x));
    int x1 = static_cast<int>(std::ceil(r.xMax()));
    int yTop = static_cast<int>(std::floor(screenHeight - r.yMax()));
    int yBottom = static_cast<int>(std::ceil(screenHeight - r.y));
    return {x0, yTop, x1 - x0, yBottom - yTop};
}

Color Multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

bool Overlaps(const PixelRect& a, const PixelRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool Contains(const PixelRect& outer, const PixelRect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

PixelRect Union(const PixelRect& a, const PixelRect& b) {
    int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

// The pixels a run of vertices may touch, with a pixel of margin for rounding.
PixelRect VertexBounds(const RenderVertex* v, size_t n) {
    float x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y;
    for (size_t i = 1; i < n; ++i) {
        x0 = std::min(x0, v[i].x);
        x1 = std::max(x1, v[i].x);
        y0 = std::min(y0, v[i].y);
        y1 = std::max(y1, v[i].y);
    }
    int ix0 = static_cast<int>(std::floor(x0)) - 1, iy0 = static_cast<int>(std::floor(y0)) - 1;
    int ix1 = static_cast<int>(std::ceil(x1)) + 1, iy1 = static_cast<int>(std::ceil(y1)) + 1;
    return {ix0, iy0, ix1 - ix0, iy1 - iy0};
}

bool Near(float a, float b) {
    return std::fabs(a - b) < 1e-3f;
}

// Textured quads of the Mesh::AddQuad pattern that lie axis-aligned off whole texels: the
// renderer stretches them as it draws (see DrawCommand::wholeRects).
void CollectStretchedQuads(DrawCommand& c, const PixelRect& limit) {
    const auto& v = c.vertices;
    const auto& ix = c.indices;
    const float tw = static_cast<float>(c.texture->width()), th = static_cast<float>(c.texture->height());
    for (size_t i = 0; i + 6 <= ix.size(); i += 6) {
        int a = ix[i];
        if (a < 0 || static_cast<size_t>(a) + 3 >= v.size() || ix[i + 1] != a + 1 || ix[i + 2] != a + 2 ||
            ix[i + 3] != a + 2 || ix[i + 4] != a + 3 || ix[i + 5] != a)
            continue;
        const RenderVertex* q = &v[static_cast<size_t>(a)];
        if (!Near(q[0].x, q[1].x) || !Near(q[2].x, q[3].x) || !Near(q[1].y, q[2].y) || !Near(q[0].y, q[3].y))
            continue;  // rotated: drawn as triangles, which clip exactly
        // On whole texels the renderer copies them texel for texel, stretched once beforehand
        // where the sizes differ.
        auto whole = [](float f) { return std::fabs(f - std::round(f)) < 0.01f; };
        if (whole(q[0].u * tw) && whole(q[0].v * th) && whole(q[1].v * th) && whole(q[2].u * tw)) continue;
        PixelRect r = VertexBounds(q, 4).Intersect(limit);
        if (!r.Empty()) c.wholeRects.push_back(r);
    }
}

// A graphic's mesh for this frame (modifiers applied), with its world matrix and tint; false
// when it draws nothing.
bool PieceMesh(const DrawItem& item, Mesh& mesh, Matrix2D& m, Color& tint) {
    Graphic& g = *item.graphic;
    tint = Multiply(g.tintColor(), Color(1, 1, 1, item.alpha));
    if (tint.a <= 0.0f) return false;
    m = g.transform().worldMatrix();
    float pixelScale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
    if (pixelScale <= 0) return false;
    mesh.Clear();
    g.PopulateMesh(mesh, pixelScale);
    for (const auto& comp : g.gameObject().components()) {
        if (comp->IsDestroyed() || !comp->enabled()) continue;
        if (IMeshModifier* mod = comp->AsMeshModifier()) mod->ModifyMesh(mesh);
    }
    if (mesh.vertices.empty()) return false;
    const Texture2D* texture = g.mainTexture();
    return !texture || (texture->width() > 0 && texture->height() > 0);  // an empty one draws nothing
}

// Fills `c` with the vertices and bounds; false when it lands off screen or clipped away.
bool FinishCommand(DrawCommand& c, const PixelRect& screen) {
    const PixelRect limit = c.clipped ? c.clip.Intersect(screen) : screen;
    if (c.clipped && c.clip.Empty()) return false;
    c.bounds = VertexBounds(c.vertices.data(), c.vertices.size()).Intersect(limit);
    if (c.bounds.Empty()) return false;
    c.wholeRects.clear();
    if (c.texture) CollectStretchedQuads(c, limit);
    return true;
}
}  // namespace

// What a moving group's texture was drawn from: its pieces in the group's rectangle space.
struct CachedGroup::Face {
    struct Piece {
        const Texture2D* texture = nullptr;
        std::uint64_t id = 0, version = 0;
        std::vector<RenderVertex> vertices;  // x, y: the group's local space (y up)
        std::vector<int> indices;
        bool operator==(const Piece& o) const {
            return texture == o.texture && id == o.id && version == o.version && indices == o.indices &&
                   vertices.size() == o.vertices.size() &&
                   std::memcmp(vertices.data(), o.vertices.data(), vertices.size() * sizeof(RenderVertex)) == 0;
        }
    };
    std::vector<Piece> pieces;  // as they were when last drawn
    size_t drawn = 0;           // how many of them, from the first, the texture holds
    int64_t frame = -1;         // the frame that last drew them
    int64_t faces = 0;          // how many times the texture was drawn
    float scale = 0;            // texture pixels per local unit
    float originX = 0, originY = 0;  // the texture's top-left corner: local coordinates times scale
    Texture2D texture;
    // In texture pixels: texels all opaque inside, and the box of the texels that show at
    // all, one more on every side.
    PixelRect opaque, shown;
};

int64_t CachedGroup::facesDrawn() const {
    return face_ ? face_->faces : 0;
}

namespace {
// The largest rectangle through the texture's middle column whose texels are all opaque.
PixelRect OpaqueInside(const std::vector<std::uint8_t>& rgba, int w, int h) {
    const int cx = w / 2;
    std::vector<int> left(static_cast<size_t>(h)), right(static_cast<size_t>(h));
    auto alpha = [&](int x, int y) { return rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4 + 3]; };
    for (int y = 0; y < h; ++y) {
        int l = cx, r = cx;
        if (alpha(cx, y) == 255) {
            while (l > 0 && alpha(l - 1, y) == 255) --l;
            while (r < w && alpha(r, y) == 255) ++r;
        }
        left[static_cast<size_t>(y)] = l;
        right[static_cast<size_t>(y)] = r;
    }
    PixelRect best;
    long bestArea = 0;
    for (int y0 = 0; y0 < h; ++y0) {
        int l = 0, r = w;
        for (int y1 = y0; y1 < h; ++y1) {
            l = std::max(l, left[static_cast<size_t>(y1)]);
            r = std::min(r, right[static_cast<size_t>(y1)]);
            if (r <= l) break;
            const long area = static_cast<long>(r - l) * (y1 - y0 + 1);
            if (area > bestArea) {
                bestArea = area;
                best = {l, y0, r - l, y1 - y0 + 1};
            }
        }
    }
    return best;
}

// The box of the texels with any alpha, grown by one texel (a pixel on its edge may sample the
// one beside it), within the texture.
PixelRect ShownBox(const std::vector<std::uint8_t>& rgba, int w, int h) {
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4 + 3]) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    if (x1 < 0) return {};
    x0 = std::max(0, x0 - 1), y0 = std::max(0, y0 - 1);
    x1 = std::min(w - 1, x1 + 1), y1 = std::min(h - 1, y1 + 1);
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Draws the face's first `drawn` pieces into its texture at its scale, in the renderer's
// offscreen layer for faces (where their textures are uploaded already).
bool DrawFace(Renderer& renderer, CachedGroup::Face& f) {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (size_t i = 0; i < f.drawn; ++i)
        for (const RenderVertex& v : f.pieces[i].vertices) {
            x0 = std::min(x0, v.x);
            x1 = std::max(x1, v.x);
            y0 = std::min(y0, v.y);
            y1 = std::max(y1, v.y);
        }
    const float s = f.scale;
    const float left = std::floor(x0 * s) - 1, top = std::ceil(y1 * s) + 1;
    const float w = std::ceil(x1 * s) + 1 - left, h = top - (std::floor(y0 * s) - 1);
    if (!(w > 0 && h > 0 && w <= static_cast<float>(renderer.width()) && h <= static_cast<float>(renderer.height())))
        return false;
    const int W = static_cast<int>(w), H = static_cast<int>(h);
    const PixelRect area{0, 0, W, H};
    // Drawn over black and over white: where the two agree the face is opaque, with the very
    // colour its pieces give over anything; elsewhere the difference tells how much shows
    // through. (Drawn over clear pixels, the blend's alpha falls short of full over opaque
    // ones, so the face would not count as opaque where it is.)
    thread_local std::vector<RenderVertex> placed;
    auto draw = [&](Color32 under) -> std::vector<std::uint8_t> {
        if (!renderer.BeginLayer(kFaceLayer)) return {};
        renderer.PushClip(area);
        renderer.FillOpaque(area, under);
        for (size_t i = 0; i < f.drawn; ++i) {
            const auto& p = f.pieces[i];
            placed.assign(p.vertices.begin(), p.vertices.end());
            for (RenderVertex& v : placed) {
                v.x = v.x * s - left;
                v.y = top - v.y * s;
            }
            renderer.DrawTriangles(p.texture, placed, p.indices);
        }
        renderer.PopClip();
        renderer.EndLayer();
        return renderer.ReadLayer(kFaceLayer, area);
    };
    std::vector<std::uint8_t> px = draw({0, 0, 0, 255});
    const std::vector<std::uint8_t> light = draw({255, 255, 255, 255});
    if (px.size() != static_cast<size_t>(W) * static_cast<size_t>(H) * 4 || light.size() != px.size()) return false;
    for (size_t i = 0; i < px.size(); i += 4) {
        const int through = (light[i] - px[i] + light[i + 1] - px[i + 1] + light[i + 2] - px[i + 2] + 1) / 3;
        const unsigned a = static_cast<unsigned>(255 - std::clamp(through, 0, 255));
        px[i + 3] = static_cast<std::uint8_t>(a);
        if (a == 255) continue;
        for (size_t k = 0; k < 3; ++k)
            px[i + k] = a == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, (px[i + k] * 255u + a / 2) / a));
    }
    f.opaque = OpaqueInside(px, W, H);
    f.shown = ShownBox(px, W, H);
    ++f.faces;
    f.texture.SetPixels(W, H, std::move(px));
    f.originX = left;
    f.originY = top;
    return true;
}

// The items [from, to) of one moving group as commands from `used` on: its face, drawn from
// the pieces that held still since the last frame, and the pieces after them as they are (an
// animation inside it); a face grows to every piece once they all hold still. Returns the new
// end of the commands, or none when the pieces have to be drawn the plain way (an opacity or
// clip of their own, or nothing held still, or `facesLeft`, the faces this frame may still
// draw, is spent).
std::optional<size_t> GroupCommands(Renderer& renderer, const std::vector<DrawItem>& items, size_t from,
                                    size_t to, const PixelRect& screen, int H, std::vector<DrawCommand>& out,
                                    size_t used, int& facesLeft) {
    const CachedGroup& group = *items[from].group;
    const DrawItem& first = items[from];
    const Matrix2D G = group.transform().worldMatrix();
    const float scale = std::sqrt(std::fabs(G.a * G.d - G.b * G.c));
    if (!(scale > 0)) return std::nullopt;
    thread_local std::vector<CachedGroup::Face::Piece> pieces;
    thread_local std::vector<const Graphic*> owners;
    thread_local Mesh mesh;
    size_t n = 0;
    owners.clear();
    for (size_t i = from; i < to; ++i) {
        const DrawItem& item = items[i];
        if (item.maskHidden) continue;
        if (item.alpha != 1.0f || item.clipped != first.clipped || (item.clipped && !(item.clip == first.clip)))
            return std::nullopt;
        Matrix2D m;
        Color tint;
        if (!PieceMesh(item, mesh, m, tint)) continue;
        // The graphic's place in the group's space, multiplied down from the group alone, so
        // it holds still while the group moves.
        Matrix2D r;
        const RectTransform& t = item.graphic->transform();
        if (&t.gameObject() != &group.gameObject()) {
            r = t.localMatrix();
            for (const RectTransform* p = t.parent(); p && &p->gameObject() != &group.gameObject(); p = p->parent())
                r = p->localMatrix() * r;
        }
        if (n == pieces.size()) pieces.emplace_back();
        auto& piece = pieces[n++];
        owners.push_back(item.graphic);
        const Texture2D* texture = item.graphic->mainTexture();
        piece.texture = texture;
        piece.id = texture ? texture->id() : 0;
        piece.version = texture ? texture->version() : 0;
        piece.vertices.resize(mesh.vertices.size());
        for (size_t k = 0; k < mesh.vertices.size(); ++k) {
            const UIVertex& v = mesh.vertices[k];
            const Vector2 l = r.Apply(v.position);
            piece.vertices[k] = {l.x, l.y, ToColor32(Multiply(v.color, tint)), v.uv.x, v.uv.y};
        }
        piece.indices.assign(mesh.indices.begin(), mesh.indices.end());
    }
    if (n == 0) return std::nullopt;
    auto& face = group.face();
    if (!face) face = std::make_shared<CachedGroup::Face>();
    CachedGroup::Face& f = *face;
    size_t still = 0;  // pieces the same as when last drawn, from the first
    while (still < n && still < f.pieces.size() && f.pieces[still] == pieces[still]) ++still;
    const int64_t frame = Time::frameCount();
    if (f.frame == frame) {
        // Drawn again in the same frame (a screenshot, a whole frame to compare): as the first time.
        if (f.drawn == 0 || f.drawn > still) return std::nullopt;
    } else {
        f.frame = frame;
        // Small steps of a scale animation reuse the texture (drawn scaled).
        const bool sameScale = f.scale > 0 && std::fabs(scale / f.scale - 1) <= 0.05f;
        const bool keep = sameScale && f.drawn > 0 && f.drawn <= still && !(still == n && f.drawn < n);
        f.pieces.resize(n);
        for (size_t i = still; i < n; ++i) f.pieces[i] = pieces[i];  // keeps their buffers
        if (!keep) {
            f.drawn = still;
            f.scale = scale;
            if (still == 0 || facesLeft == 0 || (--facesLeft, !DrawFace(renderer, f))) {
                f.drawn = 0;
                f.scale = 0;
                return std::nullopt;
            }
        }
    }
    const int W = f.texture.width(), Ht = f.texture.height();
    const Color32 white{255, 255, 255, 255};
    auto toScreen = [&](float lx, float ly) {
        const Vector2 w = G.Apply({lx, ly});
        return std::pair<float, float>{w.x, static_cast<float>(H) - w.y};
    };
    auto start = [&](const Graphic* owner, const Texture2D* texture) -> DrawCommand& {
        if (used == out.size()) out.emplace_back();
        DrawCommand& c = out[used];
        c.graphic = owner;
        c.texture = texture;
        c.textureId = texture ? texture->id() : 0;
        c.textureVersion = texture ? texture->version() : 0;
        c.clipped = first.clipped;
        c.clip = first.clipped ? ToPixelRect(first.clip, H) : PixelRect{};
        return c;
    };
    if (f.shown.w > 0 && f.shown.h > 0) {
        // A grid of quads over the texels that show (a shadow's clear margin is left out),
        // around the opaque inside, so that part is copied without blending (two texels in
        // from it: a triangle's texels are judged with one more on every side, and its texture
        // coordinates may round down). Every line crosses the whole grid, so quads that meet
        // share their corners: a corner in the middle of a neighbour's edge would be rounded
        // to whole pixels apart from that edge, and could leave a pixel between the two.
        const PixelRect& sh = f.shown;
        const int right = sh.x + sh.w, bottom = sh.y + sh.h;
        std::array<int, 4> xs{sh.x, right, right, right}, ys{sh.y, bottom, bottom, bottom};
        if (f.opaque.w >= 5 && f.opaque.h >= 5) {
            const PixelRect& o = f.opaque;
            xs = {sh.x, std::clamp(o.x + 2, sh.x, right), std::clamp(o.x + o.w - 2, sh.x, right), right};
            ys = {sh.y, std::clamp(o.y + 2, sh.y, bottom), std::clamp(o.y + o.h - 2, sh.y, bottom), bottom};
        }
        DrawCommand& c = start(owners[0], &f.texture);
        c.vertices.clear();
        c.indices.clear();
        auto corner = [&](int X, int Y) {
            const float fx = static_cast<float>(X), fy = static_cast<float>(Y);
            auto [x, y] = toScreen((fx + f.originX) / f.scale, (f.originY - fy) / f.scale);
            c.vertices.push_back({x, y, white, fx / static_cast<float>(W), fy / static_cast<float>(Ht)});
        };
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
                // As Mesh::AddQuad lays a quad out, so one that lies straight is copied as a rectangle.
                const int a = static_cast<int>(c.vertices.size());
                corner(xs[i], ys[j + 1]);
                corner(xs[i], ys[j]);
                corner(xs[i + 1], ys[j]);
                corner(xs[i + 1], ys[j + 1]);
                c.indices.insert(c.indices.end(), {a, a + 1, a + 2, a + 2, a + 3, a});
            }
        if (FinishCommand(c, screen)) ++used;
    }
    for (size_t i = f.drawn; i < n; ++i) {
        const auto& p = pieces[i];
        DrawCommand& c = start(owners[i], p.texture);
        c.vertices.assign(p.vertices.begin(), p.vertices.end());
        for (RenderVertex& v : c.vertices) std::tie(v.x, v.y) = toScreen(v.x, v.y);
        c.indices.assign(p.indices.begin(), p.indices.end());
        if (FinishCommand(c, screen)) ++used;
    }
    return used;
}

// This frame's draw commands, back to front.
void BuildCommands(Renderer& renderer, const Scene& scene, int width, int height, std::vector<DrawCommand>& out,
                   bool faces = true) {
    // A GPU draws the pieces for next to nothing, and reading a face back would stall it.
    faces = faces && !renderer.accelerated();
    const int H = height;
    const PixelRect screen{0, 0, width, height};
    std::vector<DrawItem> items = CollectDrawItems(scene);
    thread_local Mesh mesh;
    size_t used = 0;
    size_t plainUntil = 0;  // a group's run drawn piece by piece
    int facesLeft = kFacesPerFrame;
    for (size_t i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        if (faces && item.group && i >= plainUntil) {
            size_t end = i + 1;
            while (end < items.size() && items[end].group == item.group) ++end;
            if (std::optional<size_t> next =
                    GroupCommands(renderer, items, i, end, screen, H, out, used, facesLeft)) {
                used = *next;
                i = end - 1;
                continue;
            }
            plainUntil = end;
        }
        if (item.maskHidden) continue;
        Matrix2D m;
        Color tint;
        if (!PieceMesh(item, mesh, m, tint)) continue;
        Graphic& g = *item.graphic;
        const Texture2D* texture = g.mainTexture();
        if (used == out.size()) out.emplace_back();
        DrawCommand& c = out[used];
        c.graphic = &g;
        c.texture = texture;
        c.textureId = texture ? texture->id() : 0;
        c.textureVersion = texture ? texture->version() : 0;
        c.clipped = item.clipped;
        c.clip = item.clipped ? ToPixelRect(item.clip, H) : PixelRect{};
        if (c.clipped && c.clip.Empty()) continue;  // clipped away
        c.vertices.resize(mesh.vertices.size());
        for (size_t k = 0; k < mesh.vertices.size(); ++k) {
            const UIVertex& v = mesh.vertices[k];
            Vector2 w = m.Apply(v.position);
            RenderVertex& o = c.vertices[k];
            o.x = w.x;
            o.y = static_cast<float>(H) - w.y;
            o.color = ToColor32(Multiply(v.color, tint));
            o.u = v.uv.x;
            o.v = v.uv.y;
        }
        c.indices.assign(mesh.indices.begin(), mesh.indices.end());
        if (FinishCommand(c, screen)) ++used;
    }
    out.resize(used);
}

// Draws the commands (those touching `only`, when given), switching clip rectangles as needed.
void Execute(Renderer& renderer, const std::vector<DrawCommand>& commands, const PixelRect* only,
             size_t from = 0, size_t to = SIZE_MAX) {
    bool clipOn = false;
    PixelRect current;
    for (size_t i = from; i < commands.size() && i < to; ++i) {
        const DrawCommand& c = commands[i];
        if (only && !Overlaps(c.bounds, *only)) continue;
        if (c.clipped != clipOn || (c.clipped && !(c.clip == current))) {
            if (clipOn) renderer.PopClip();
            clipOn = c.clipped;
            current = c.clip;
            if (clipOn) renderer.PushClip(c.clip);
        }
        renderer.DrawTriangles(c.texture, c.vertices, c.indices);
    }
    if (clipOn) renderer.PopClip();
}

// Joins overlapping or touching rectangles until none overlap; many become their bounds.
void MergeRects(std::vector<PixelRect>& rects) {
    bool changed = true;
    while (changed) {
        changed = false;
        for (size_t a = 0; a < rects.size() && !changed; ++a)
            for (size_t b = a + 1; b < rects.size(); ++b) {
                PixelRect grown{rects[a].x - 1, rects[a].y - 1, rects[a].w + 2, rects[a].h + 2};
                if (Overlaps(grown, rects[b])) {
                    rects[a] = Union(rects[a], rects[b]);
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(b));
                    changed = true;
                    break;
                }
            }
    }
    constexpr size_t kMaxRects = 12;
    if (rects.size() > kMaxRects) {
        PixelRect all = rects[0];
        for (const auto& r : rects) all = Union(all, r);
        rects.assign(1, all);
    }
}
}  // namespace

bool DrawCommand::SameAs(const DrawCommand& o) const {
    if (graphic != o.graphic || textureId != o.textureId || textureVersion != o.textureVersion ||
        clipped != o.clipped || !(clip == o.clip) || !(bounds == o.bounds) || indices != o.indices ||
        vertices.size() != o.vertices.size())
        return false;
    return std::memcmp(vertices.data(), o.vertices.data(), vertices.size() * sizeof(RenderVertex)) == 0;
}

void DrawScene(Renderer& renderer, const Scene& scene, bool faces) {
    std::vector<DrawCommand> commands;
    BuildCommands(renderer, scene, renderer.width(), renderer.height(), commands, faces);
    Execute(renderer, commands, nullptr);
}

bool SceneDrawer::Draw(Renderer& renderer, const Scene& scene, Color32 clear) {
    const int W = renderer.width(), H = renderer.height();
    const PixelRect screen{0, 0, W, H};
    BuildCommands(renderer, scene, W, H, next_);
    repainted_.clear();
    const bool full = !valid_ || generation_ != renderer.TargetGeneration() || !(clear == clear_) ||
                      W != width_ || H != height_;
    if (!full) {
        // Commands matched in order and unchanged leave their pixels as they are; the others
        // repaint where they were and where they are.
        thread_local std::unordered_map<const Graphic*, size_t> lastIndex;
        thread_local std::vector<char> matched;
        thread_local std::vector<char> unchanged;
        unchanged.assign(next_.size(), 0);
        lastIndex.clear();
        for (size_t j = 0; j < last_.size(); ++j) lastIndex[last_[j].graphic] = j;
        matched.assign(last_.size(), 0);
        long lastMatched = -1;
        for (size_t i = 0; i < next_.size(); ++i) {
            const DrawCommand& c = next_[i];
            size_t j = last_.size();
            if (i < last_.size() && last_[i].graphic == c.graphic) {
                j = i;
            } else if (auto it = lastIndex.find(c.graphic); it != lastIndex.end()) {
                j = it->second;
            }
            if (j < last_.size() && static_cast<long>(j) > lastMatched && last_[j].SameAs(c)) {
                matched[j] = 1;
                unchanged[i] = 1;
                lastMatched = static_cast<long>(j);
            } else {
                repainted_.push_back(c.bounds);
            }
        }
        for (size_t j = 0; j < last_.size(); ++j)
            if (!matched[j]) repainted_.push_back(last_[j].bounds);
        ++frame_;
        if (repainted_.empty()) {
            std::swap(last_, next_);
            lastRepainted_.clear();
            return false;
        }
        // A stretched copy is repainted whole or not at all.
        MergeRects(repainted_);
        for (bool grown = true; grown;) {
            grown = false;
            for (auto& d : repainted_) {
                PixelRect g = GrowForStretched(d);
                if (!(g == d)) {
                    d = g;
                    grown = true;
                }
            }
            if (grown) MergeRects(repainted_);
        }
        long area = 0;
        for (auto& d : repainted_) {
            d = d.Intersect(screen);
            area += static_cast<long>(d.w) * d.h;
        }
        if (area * 10 < static_cast<long>(W) * H * 7) {
            for (const PixelRect& d : repainted_)
                if (!d.Empty()) Repaint(renderer, d, unchanged, clear);
            for (const DrawCommand& c : next_)
                if (c.texture) renderer.KeepTexture(*c.texture);
            std::swap(last_, next_);
            lastRepainted_ = repainted_;
            return true;
        }
    }
    // Everything, as DrawScene draws it.
    ++frame_;
    backdrops_.clear();
    lastRepainted_.clear();
    repainted_.assign(1, screen);
    renderer.FillOpaque(screen, clear);
    Execute(renderer, next_, nullptr);
    std::swap(last_, next_);
    valid_ = true;
    generation_ = renderer.TargetGeneration();
    clear_ = clear;
    width_ = W;
    height_ = H;
    return true;
}

PixelRect SceneDrawer::GrowForStretched(PixelRect r) const {
    for (bool grown = true; grown;) {
        grown = false;
        for (const DrawCommand& c : next_) {
            if (c.wholeRects.empty() || !Overlaps(c.bounds, r)) continue;
            for (const PixelRect& w : c.wholeRects)
                if (Overlaps(w, r) && !Contains(r, w)) {
                    r = Union(r, w);
                    grown = true;
                }
        }
    }
    return r;
}

std::optional<size_t> SceneDrawer::BackdropEnd(const Backdrop& b) const {
    size_t k = 0;
    for (size_t i = 0; i < next_.size(); ++i) {
        if (!Overlaps(next_[i].bounds, b.region)) continue;
        if (k == b.below.size()) return i;
        if (!next_[i].SameAs(b.below[k])) return std::nullopt;
        ++k;
    }
    if (k == b.below.size()) return next_.size();
    return std::nullopt;
}

void SceneDrawer::MakeBackdrop(Renderer& renderer, const PixelRect& region,
                               const std::vector<char>& unchanged, Color32 clear) {
    constexpr size_t kWorthKeeping = 3;  // commands below, at least
    std::vector<DrawCommand> below;
    size_t end = next_.size();
    for (size_t i = 0; i < next_.size(); ++i) {
        if (!Overlaps(next_[i].bounds, region)) continue;
        if (!unchanged[i]) {
            end = i;
            break;
        }
        below.push_back(next_[i]);
    }
    if (below.size() < kWorthKeeping) return;
    size_t slot = backdrops_.size();
    if (slot == kMaxBackdrops) {
        slot = 0;
        for (size_t i = 1; i < backdrops_.size(); ++i)
            if (backdrops_[i].lastUsed < backdrops_[slot].lastUsed) slot = i;
    }
    // No layer to draw into (a renderer without render targets): repainted the plain way.
    if (!renderer.BeginLayer(static_cast<int>(slot))) return;
    if (slot == backdrops_.size()) backdrops_.emplace_back();
    renderer.PushClip(region);
    renderer.FillOpaque(region, clear);
    Execute(renderer, next_, &region, 0, end);
    renderer.PopClip();
    renderer.EndLayer();
    backdrops_[slot] = {region, std::move(below), frame_};
}

void SceneDrawer::Repaint(Renderer& renderer, const PixelRect& d, const std::vector<char>& unchanged,
                          Color32 clear) {
    auto fromBackdrop = [&]() -> bool {
        for (size_t slot = 0; slot < backdrops_.size(); ++slot) {
            Backdrop& b = backdrops_[slot];
            if (!Contains(b.region, d)) continue;
            std::optional<size_t> end = BackdropEnd(b);
            if (!end) continue;
            b.lastUsed = frame_;
            renderer.PushClip(d);
            renderer.CopyLayer(static_cast<int>(slot), d);
            Execute(renderer, next_, &d, *end);
            renderer.PopClip();
            return true;
        }
        return false;
    };
    if (fromBackdrop()) return;
    // Repainted again where the last frame was: something animates here. Keep what lies
    // still below it, with some room for the animation to move.
    bool again = false;
    for (const PixelRect& r : lastRepainted_) again = again || Overlaps(r, d);
    if (again) {
        constexpr int kRoom = 32;
        PixelRect region{d.x - kRoom, d.y - kRoom, d.w + 2 * kRoom, d.h + 2 * kRoom};
        region =
            GrowForStretched(region.Intersect({0, 0, width_, height_})).Intersect({0, 0, width_, height_});
        MakeBackdrop(renderer, region, unchanged, clear);
        if (fromBackdrop()) return;
    }
    renderer.PushClip(d);
    renderer.FillOpaque(d, clear);
    Execute(renderer, next_, &d);
    renderer.PopClip();
}

RenderSystem& RenderSystem::Instance() {
    static RenderSystem system;
    return system;
}

bool RenderSystem::Start(const RendererOptions& options) {
    Stop();
    renderer_ = Renderer::Create(options);
    if (!renderer_) return false;
    auto& loop = FrameLoop::Instance();
    inputHook_ = loop.AddHook(
        FramePhase::Input, [this] { SyncScreenSize(); }, -1000);
    drawEachFrame_ = !options.headless;
    renderHook_ = loop.AddHook(FramePhase::Render, [this] {
        if (drawEachFrame_) RenderFrame();
    });
    SyncScreenSize();
    return true;
}

void RenderSystem::Stop() {
    auto& loop = FrameLoop::Instance();
    if (inputHook_) loop.RemoveHook(inputHook_);
    if (renderHook_) loop.RemoveHook(renderHook_);
    inputHook_ = renderHook_ = 0;
    renderer_.reset();
    drawer_ = SceneDrawer();
    drewFrame_ = false;
    framesDrawn_ = 0;
}

void RenderSystem::SyncScreenSize() {
    if (!renderer_) return;
    if (Scene* s = Scene::Active()) {
        Vector2 size(static_cast<float>(renderer_->width()), static_cast<float>(renderer_->height()));
        if (!(s->screenSize() == size)) s->SetScreenSize(size);
    }
}

void RenderSystem::RenderFrame() {
    if (!renderer_) return;
    renderer_->BeginFrameKeepingPixels();
    bool drew = true;
    if (Scene* s = Scene::Active()) {
        drew = drawer_.Draw(*renderer_, *s, clear_);
        renderer_->SetChangedRects(drawer_.repainted());
    } else {
        renderer_->FillOpaque({0, 0, renderer_->width(), renderer_->height()}, clear_);
        drawer_.Invalidate();
    }
    renderer_->EndFrame();
    drewFrame_ = true;
    if (drew) ++framesDrawn_;
}

bool RenderSystem::SaveScreenshot(const std::string& path) {
    if (!renderer_) {
        Log::Error("Renderer: no renderer for the screenshot " + path);
        return false;
    }
    if (drawEachFrame_) {
        if (!drewFrame_) RenderFrame();
        return renderer_->SaveScreenshot(path);
    }
    // Headless: drawn whole for the picture, moving cards from their pieces too, so that it does
    // not depend on whether something moved a hair in its very frame.
    renderer_->BeginFrame(clear_);
    if (Scene* s = Scene::Active()) DrawScene(*renderer_, *s, false);
    renderer_->EndFrame();
    drawer_.Invalidate();
    drewFrame_ = true;
    ++framesDrawn_;
    return renderer_->SaveScreenshot(path);
}

}  // namespace engine
