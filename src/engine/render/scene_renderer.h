#pragma once
// Draws a scene's UI with a Renderer, and the frame-loop service that owns the renderer.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/renderer.h"

namespace engine {

class Scene;

class Graphic;

// Draws every graphic of the scene (between BeginFrame and EndFrame). In software, a moving
// CachedGroup is drawn from a texture of its face, as window frames draw it, unless `faces` is
// false.
void DrawScene(Renderer& renderer, const Scene& scene, bool faces = true);

// One graphic's triangles as drawn: output pixels, the texture and the clip rectangle.
struct DrawCommand {
    const Graphic* graphic = nullptr;  // identity only
    const Texture2D* texture = nullptr;
    std::uint64_t textureId = 0, textureVersion = 0;
    std::vector<RenderVertex> vertices;
    std::vector<int> indices;
    bool clipped = false;
    PixelRect clip;
    PixelRect bounds;  // every pixel the triangles may touch
    // Rectangles of textured axis-aligned quads off whole texels: the renderer stretches them
    // as it draws, and a stretched copy cut by a clip edge may sample its texture differently,
    // so a repaint takes them whole.
    std::vector<PixelRect> wholeRects;

    bool SameAs(const DrawCommand& o) const;
};

// Draws a scene frame after frame into a target that keeps its pixels, repainting only the
// rectangles where this frame's draw commands differ from the last frame's: nothing at all
// when nothing changed. The pixels are those of a full DrawScene.
class SceneDrawer {
public:
    // Between BeginFrameKeepingPixels and EndFrame. False when nothing had to be drawn.
    bool Draw(Renderer& renderer, const Scene& scene, Color32 clear);
    // The next Draw repaints everything.
    void Invalidate() { valid_ = false; }
    // The rectangles the last Draw repainted.
    const std::vector<PixelRect>& repainted() const { return repainted_; }
    size_t commandCount() const { return last_.size(); }
    size_t backdropCount() const { return backdrops_.size(); }

private:
    // The pixels of a region as the unchanging commands at the bottom of it draw them, kept in
    // an offscreen layer: a region where only something on top animates is put back from it,
    // and only what comes after is drawn again.
    struct Backdrop {
        PixelRect region;
        std::vector<DrawCommand> below;  // the commands touching the region, in order, as drawn
        int64_t lastUsed = 0;
    };
    // The index in next_ after the backdrop's commands, if next_ starts the same way there.
    std::optional<size_t> BackdropEnd(const Backdrop& b) const;
    void MakeBackdrop(Renderer& renderer, const PixelRect& region, const std::vector<char>& unchanged,
                      Color32 clear);
    void Repaint(Renderer& renderer, const PixelRect& d, const std::vector<char>& unchanged, Color32 clear);
    PixelRect GrowForStretched(PixelRect r) const;

    std::vector<Backdrop> backdrops_;
    std::vector<PixelRect> lastRepainted_;
    int64_t frame_ = 0;
    std::vector<DrawCommand> last_, next_;
    std::vector<PixelRect> repainted_;
    bool valid_ = false;
    std::uint64_t generation_ = 0;
    Color32 clear_{};
    int width_ = 0, height_ = 0;
};

// The program's renderer: keeps the active scene's screen size equal to the output and draws
// the active scene in the frame loop's render phase.
class RenderSystem {
public:
    static RenderSystem& Instance();

    // Creates the renderer and hooks into the frame loop. False (logged) if it cannot.
    bool Start(const RendererOptions& options);
    void Stop();
    Renderer* renderer() const { return renderer_.get(); }

    // Window mode draws every frame; headless draws only when a frame is asked for (a
    // screenshot), since nobody sees the others and software drawing is the dearest part.
    bool drawEachFrame() const { return drawEachFrame_; }
    void SetDrawEachFrame(bool v) { drawEachFrame_ = v; }

    Color32 clearColor() const { return clear_; }
    void SetClearColor(Color32 c) { clear_ = c; }

    // Draws the active scene now (also what the render phase does).
    void RenderFrame();
    // Frames drawn since Start (a frame with nothing changed is not drawn).
    int64_t FramesDrawn() const { return framesDrawn_; }
    // Saves the frame as PNG: the last drawn one in window mode, the scene as it is now
    // when frames are not drawn each frame.
    bool SaveScreenshot(const std::string& path);

private:
    RenderSystem() = default;
    void SyncScreenSize();

    std::unique_ptr<Renderer> renderer_;
    Color32 clear_{0xF6, 0xF1, 0xEA, 255};
    int inputHook_ = 0;
    int renderHook_ = 0;
    bool drewFrame_ = false;
    bool drawEachFrame_ = true;
    int64_t framesDrawn_ = 0;
    SceneDrawer drawer_;
};

}  // namespace engine
