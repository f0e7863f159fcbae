#pragma once
// The drawing backend: textured triangles, clip rectangles and screenshots, into a window
// or, headless, into a memory surface through the same software-or-GPU SDL renderer API.
// No SDL types in this header.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/media/image.h"

namespace engine {

// One corner of a triangle: position in output pixels (y down), colour, texture coordinate.
struct RenderVertex {
    float x = 0, y = 0;
    Color32 color{255, 255, 255, 255};
    float u = 0, v = 0;
};

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool Empty() const { return w <= 0 || h <= 0; }
    PixelRect Intersect(const PixelRect& o) const;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Who draws. Auto: the machine's accelerated renderer in a window where there is one, else
// software; headless, software (the same pixels on every machine). Accelerated headless draws
// in a hidden window, to compare the two.
enum class RenderBackend { Auto, Software, Accelerated };

struct RendererOptions {
    bool headless = true;
    RenderBackend backend = RenderBackend::Auto;
    int width = 540;  // output pixels
    int height = 960;
    std::string title = "Kelvara";
    bool resizable = true;
};

class Renderer {
public:
    // Nullptr (and a logged reason) when neither a window nor a surface could be made.
    static std::unique_ptr<Renderer> Create(const RendererOptions& options);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    bool headless() const;
    // The SDL renderer's name ("software", "opengl", ...) and whether it is an accelerated one.
    std::string BackendName() const;
    bool accelerated() const;
    int width() const;  // output size in pixels (follows window resizes)
    int height() const;
    // Window mode: changes the window's size; headless: makes a new surface.
    void Resize(int width, int height);

    void BeginFrame(Color32 clear);
    // A frame that keeps the last frame's pixels, for repainting parts of it.
    void BeginFrameKeepingPixels();
    // Fills a rectangle with one colour, replacing what is there (no blending); clipped.
    void FillOpaque(const PixelRect& rect, Color32 color);
    // Offscreen layers of the output's size, to keep drawn pixels for later frames: drawing
    // between BeginLayer and EndLayer goes into layer `slot` (made on first use); CopyLayer
    // puts a rectangle of it back into the output as it is (no blending), clipped.
    // False (and nothing changed) when the layer cannot be made.
    bool BeginLayer(int slot);
    void EndLayer();
    void CopyLayer(int slot, const PixelRect& rect);
    // A rectangle of layer `slot` as RGBA8 rows (outside BeginLayer and EndLayer); empty when
    // there is no such layer.
    std::vector<std::uint8_t> ReadLayer(int slot, const PixelRect& rect) const;
    // Changes when the target's pixels were lost (made anew on a resize): a frame that keeps
    // pixels must repaint everything then.
    std::uint64_t TargetGeneration() const;
    // Textured triangles (texture null: plain colour). Indices may be empty (vertices taken
    // three at a time). Clipped by the current clip rectangle.
    void DrawTriangles(const Texture2D* texture, std::span<const RenderVertex> vertices,
                       std::span<const int> indices = {});
    // Clip rectangles nest: each push intersects with the current one.
    void PushClip(const PixelRect& rect);
    void PopClip();
    const PixelRect* CurrentClip() const;
    // Shows the frame in the window (nothing headless).
    void EndFrame();
    // The rectangles this frame changed (none: nothing did), so that the software renderer
    // shows only them in its window. Without it, the whole frame is shown.
    void SetChangedRects(const std::vector<PixelRect>& rects);
    // The window's pixels were lost (uncovered): the next frame is shown whole.
    void ShowWholeFrame();

    // Pixels of the current frame, RGBA8 rows top to bottom.
    std::vector<std::uint8_t> ReadPixels() const;
    bool SaveScreenshot(const std::string& path) const;

    // Upload cache: GPU copies keyed by texture id and version.
    size_t CachedTextureCount() const;
    // Keeps a texture's copy cached although this frame did not draw it (its pixels are
    // still on screen).
    void KeepTexture(const Texture2D& texture);
    int64_t TextureUploads() const;  // how many uploads since creation
    int64_t DrawCalls() const;       // draw calls of the current frame

    // Whether the window was closed (window mode) — SDL events are read by the input system.
    void* NativeWindow() const;  // SDL_Window*, null headless

private:
    Renderer();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
