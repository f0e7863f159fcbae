#pragma once
// Draws a scene's UI with a Renderer, and the frame-loop service that owns the renderer.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/render/renderer.h"

namespace engine {

class Scene;

// Draws every graphic of the scene (between BeginFrame and EndFrame).
void DrawScene(Renderer& renderer, const Scene& scene);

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
    // Frames drawn since Start.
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
};

}  // namespace engine
