#include "engine/render/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "engine/render/graphic.h"
#include "engine/scene/scene.h"
#include "engine/services/log.h"
#include "engine/time/frame_loop.h"

namespace engine {

namespace {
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

// This frame's draw commands, back to front.
void BuildCommands(const Scene& scene, int width, int height, std::vector<DrawCommand>& out) {
    const int H = height;
    const PixelRect screen{0, 0, width, height};
    std::vector<DrawItem> items = CollectDrawItems(scene);
    thread_local Mesh mesh;
    size_t used = 0;
    for (const DrawItem& item : items) {
        if (item.maskHidden) continue;
        Graphic& g = *item.graphic;
        Color tint = Multiply(g.tintColor(), Color(1, 1, 1, item.alpha));
        if (tint.a <= 0.0f) continue;
        Matrix2D m = g.transform().worldMatrix();
        float pixelScale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
        if (pixelScale <= 0) continue;
        mesh.Clear();
        g.PopulateMesh(mesh, pixelScale);
        for (const auto& comp : g.gameObject().components()) {
            if (comp->IsDestroyed() || !comp->enabled()) continue;
            if (IMeshModifier* mod = comp->AsMeshModifier()) mod->ModifyMesh(mesh);
        }
        if (mesh.vertices.empty()) continue;
        const Texture2D* texture = g.mainTexture();
        if (texture && (texture->width() <= 0 || texture->height() <= 0)) continue;  // draws nothing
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
        for (size_t i = 0; i < mesh.vertices.size(); ++i) {
            const UIVertex& v = mesh.vertices[i];
            Vector2 w = m.Apply(v.position);
            RenderVertex& o = c.vertices[i];
            o.x = w.x;
            o.y = static_cast<float>(H) - w.y;
            o.color = ToColor32(Multiply(v.color, tint));
            o.u = v.uv.x;
            o.v = v.uv.y;
        }
        c.indices.assign(mesh.indices.begin(), mesh.indices.end());
        const PixelRect limit = c.clipped ? c.clip.Intersect(screen) : screen;
        c.bounds = VertexBounds(c.vertices.data(), c.vertices.size()).Intersect(limit);
        if (c.bounds.Empty()) continue;  // off screen
        c.wholeRects.clear();
        if (texture) CollectStretchedQuads(c, limit);
        ++used;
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

void DrawScene(Renderer& renderer, const Scene& scene) {
    std::vector<DrawCommand> commands;
    BuildCommands(scene, renderer.width(), renderer.height(), commands);
    Execute(renderer, commands, nullptr);
}

bool SceneDrawer::Draw(Renderer& renderer, const Scene& scene, Color32 clear) {
    const int W = renderer.width(), H = renderer.height();
    const PixelRect screen{0, 0, W, H};
    BuildCommands(scene, W, H, next_);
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
    constexpr size_t kMaxBackdrops = 4;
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
    if (!drewFrame_ || !drawEachFrame_) RenderFrame();
    return renderer_->SaveScreenshot(path);
}

}  // namespace engine
