#pragma once
// Draws a scene's UI with a Renderer, and the frame-loop service that owns the renderer.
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

    Color32 clearColor() const { return clear_; }
    void SetClearColor(Color32 c) { clear_ = c; }

    // Draws the active scene now (also what the render phase does).
    void RenderFrame();
    // Saves the last drawn frame as PNG (draws one first if none was drawn).
    bool SaveScreenshot(const std::string& path);

private:
    RenderSystem() = default;
    void SyncScreenSize();

    std::unique_ptr<Renderer> renderer_;
    Color32 clear_{0xF6, 0xF1, 0xEA, 255};
    int inputHook_ = 0;
    int renderHook_ = 0;
    bool drewFrame_ = false;
};

}  // namespace engine
