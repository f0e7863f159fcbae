#include "engine/render/scene_renderer.h"

#include <cmath>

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
}  // namespace

void DrawScene(Renderer& renderer, const Scene& scene) {
    const int H = renderer.height();
    std::vector<DrawItem> items = CollectDrawItems(scene);
    Mesh mesh;
    std::vector<RenderVertex> verts;
    bool clipOn = false;
    Rect currentClip;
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
        for (auto* mod : g.gameObject().GetComponents<IMeshModifier>()) {
            auto* comp = dynamic_cast<Component*>(mod);
            if (comp && !comp->enabled()) continue;
            mod->ModifyMesh(mesh);
        }
        if (mesh.vertices.empty()) continue;
        if (item.clipped != clipOn || (item.clipped && !(item.clip == currentClip))) {
            if (clipOn) renderer.PopClip();
            clipOn = item.clipped;
            currentClip = item.clip;
            if (clipOn) renderer.PushClip(ToPixelRect(item.clip, H));
        }
        verts.resize(mesh.vertices.size());
        for (size_t i = 0; i < mesh.vertices.size(); ++i) {
            const UIVertex& v = mesh.vertices[i];
            Vector2 w = m.Apply(v.position);
            verts[i].x = w.x;
            verts[i].y = static_cast<float>(H) - w.y;
            verts[i].color = ToColor32(Multiply(v.color, tint));
            verts[i].u = v.uv.x;
            verts[i].v = v.uv.y;
        }
        renderer.DrawTriangles(g.mainTexture(), verts, mesh.indices);
    }
    if (clipOn) renderer.PopClip();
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
    renderer_->BeginFrame(clear_);
    if (Scene* s = Scene::Active()) DrawScene(*renderer_, *s);
    renderer_->EndFrame();
    drewFrame_ = true;
    ++framesDrawn_;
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
