#include "engine/render/renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "engine/render/soft_raster.h"
#include "engine/services/log.h"

namespace engine {

PixelRect PixelRect::Intersect(const PixelRect& o) const {
    int x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    int x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

namespace {
// Textures not drawn for this many frames are dropped: their Texture2D is most likely gone.
constexpr int64_t kEvictAfterFrames = 240;

struct CachedTexture {
    SDL_Texture* texture = nullptr;
    bool opaque = false;  // every texel's alpha is 255
    // Counts of texels below full alpha, summed over the rectangle from the top-left corner
    // ((width + 1) x (height + 1)), when the texture is not wholly opaque.
    std::vector<int> seeThrough;

    // Whether every texel of columns x0..x1 and rows y0..y1 (inclusive) is opaque.
    bool Opaque(int x0, int y0, int x1, int y1) const {
        if (opaque) return true;
        if (seeThrough.empty()) return false;
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, width - 1);
        y1 = std::min(y1, height - 1);
        if (x0 > x1 || y0 > y1) return false;
        const int w = width + 1;
        auto at = [&](int x, int y) { return seeThrough[static_cast<size_t>(y) * w + x]; };
        return at(x1 + 1, y1 + 1) - at(x0, y1 + 1) - at(x1 + 1, y0) + at(x0, y0) == 0;
    }
    std::uint64_t version = 0;
    int width = 0, height = 0;
    int64_t lastUsedFrame = 0;
    // The texels as uploaded, for triangles drawn into memory without SDL.
    std::vector<std::uint32_t> texels;
    std::vector<std::uint16_t> runs;  // raster::EqualRuns of texels
    std::vector<std::uint32_t> tiles;  // raster::Tiles of texels, once drawn turned
    raster::Texels view;  // of texels
};

// Textures this large are read from tiles where they are drawn turned; smaller ones stay in
// the cache between the rows that read them.
constexpr int kTiledTexels = 64 * 64;

// Whether moving along a row of pixels moves across the texture's rows (by more than one in
// ten thousand texel rows per pixel); a flat triangle covers nothing, so it is not.
bool Turned(const RenderVertex& a, const RenderVertex& b, const RenderVertex& c, float textureHeight) {
    const float det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    const float dv = (b.v - a.v) * (c.y - a.y) - (c.v - a.v) * (b.y - a.y);
    return det != 0 && std::fabs(dv * textureHeight) > 1e-4f * std::fabs(det);
}

// A stretched copy: which texture (and version), which part of it, at which size.
struct StretchKey {
    std::uint64_t id, version;
    int x, y, w, h, outW, outH;
    friend bool operator==(const StretchKey&, const StretchKey&) = default;
};
struct StretchKeyHash {
    size_t operator()(const StretchKey& k) const {
        size_t h = std::hash<std::uint64_t>()(k.id * 1000003u + k.version);
        for (int v : {k.x, k.y, k.w, k.h, k.outW, k.outH}) h = h * 31 + static_cast<size_t>(v);
        return h;
    }
};
struct StretchedTexture {
    SDL_Texture* texture = nullptr;
    int64_t lastUsedFrame = 0;
    std::vector<std::uint32_t> texels;  // with Impl::ownBlits
    raster::Texels view;
};
// Sizes drawn while a tween scales them are dropped soon; a screen's worth of pixels at most.
constexpr int64_t kEvictStretchedAfterFrames = 30;
constexpr int64_t kMaxStretchedPixels = 1080 * 1920;
}  // namespace

struct Renderer::Impl {
    bool headless = true;       // draws into a memory surface
    bool hiddenWindow = false;  // headless, drawing with the accelerated renderer of a hidden window
    // The software renderer in a window: drawn into memory as headless, and each frame copied
    // to the window's surface.
    bool shown = false;
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;  // headless target
    // Headless, the surface's pixels are ours: triangles are drawn into them directly, and
    // layers are buffers put in their place while drawn into.
    bool soft = false;
    // Rectangle copies drawn into memory by raster::Batch::AddCopy instead of SDL's blits,
    // whose arithmetic it follows: that of SDL 2.26 on x86.
    bool ownBlits = false;
    std::vector<std::uint32_t> mainPixels;
    std::vector<std::vector<std::uint32_t>> softLayers;
    // Triangles drawn into memory wait here, so that those covered later are not drawn;
    // drawn before anything else touches the pixels.
    raster::Batch batch;
    void Settle() {
        if (soft && surface && !batch.empty()) batch.Flush(SoftTarget());
    }
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* frame = nullptr;  // window mode: frames are drawn here, then shown
    int width = 0, height = 0;
    bool videoInit = false;
    std::vector<PixelRect> clips;
    std::unordered_map<std::uint64_t, CachedTexture> cache;
    std::unordered_map<StretchKey, StretchedTexture, StretchKeyHash> stretched;
    int64_t frameNo = 0;
    int64_t uploads = 0;
    int64_t drawCalls = 0;
    std::uint64_t targetGeneration = 1;
    // The renderer's own pixel format, for the target and every texture.
    Uint32 format = SDL_PIXELFORMAT_ARGB8888;
    std::vector<SDL_Texture*> layers;
    bool inLayer = false;

    SDL_Texture* MainTarget() const { return headless ? nullptr : frame; }
    void DropLayers() {
        Settle();
        for (SDL_Texture* t : layers)
            if (t) SDL_DestroyTexture(t);
        layers.clear();
        if (soft && surface) {
            if (renderer) SDL_RenderFlush(renderer);
            surface->pixels = mainPixels.data();
        }
        softLayers.clear();
        inLayer = false;
    }

    // The pixels SDL draws into now (the output or a layer), for drawing beside it.
    raster::Target SoftTarget() const {
        raster::Target t;
        t.pixels = static_cast<std::uint32_t*>(surface->pixels);
        t.pitch = surface->pitch / 4;
        t.width = surface->w;
        t.height = surface->h;
        const PixelRect all{0, 0, surface->w, surface->h};
        t.clip = clips.empty() ? all : clips.back().Intersect(all);
        t.x86Blits = ownBlits;
        return t;
    }

    ~Impl() {
        DropLayers();
        for (auto& [id, c] : cache) SDL_DestroyTexture(c.texture);
        for (auto& [k, c] : stretched) SDL_DestroyTexture(c.texture);
        if (frame) SDL_DestroyTexture(frame);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
        if (window) SDL_DestroyWindow(window);
        if (videoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool MakeFrameTexture() {
        if (frame) SDL_DestroyTexture(frame);
        ++targetGeneration;
        DropLayers();
        frame = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_TARGET, width, height);
        if (!frame) return false;
        SDL_SetRenderTarget(renderer, frame);
        return true;
    }

    bool MakeSurface() {
        Settle();
        for (auto& [id, c] : cache) SDL_DestroyTexture(c.texture);
        cache.clear();
        for (auto& [k, c] : stretched) SDL_DestroyTexture(c.texture);
        stretched.clear();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
        surface = nullptr;
        renderer = nullptr;
        ++targetGeneration;
        DropLayers();
        mainPixels.assign(static_cast<size_t>(width) * height, 0);
        surface = SDL_CreateRGBSurfaceWithFormatFrom(mainPixels.data(), width, height, 32, width * 4, format);
        if (!surface) return false;
        soft = format == SDL_PIXELFORMAT_ARGB8888;
        SDL_version v;
        SDL_GetVersion(&v);
        ownBlits = soft && SDL_HasMMX() && v.major == 2 && v.minor == 26;
        renderer = SDL_CreateSoftwareRenderer(surface);
        return renderer != nullptr;
    }

    void ResizeSurface(int w, int h) {
        if (w == width && h == height) return;
        width = w;
        height = h;
        if (!MakeSurface()) Log::Error("Renderer: cannot resize the memory surface");
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    }

    SDL_Texture* Upload(const Texture2D& t) {
        auto& c = cache[t.id()];
        c.lastUsedFrame = frameNo;
        if (c.texture && c.version == t.version() && c.width == t.width() && c.height == t.height())
            return c.texture;
        Settle();  // triangles waiting may read the texels about to change
        if (c.texture && (c.width != t.width() || c.height != t.height())) {
            SDL_DestroyTexture(c.texture);
            c.texture = nullptr;
        }
        if (!c.texture) {
            c.texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STATIC, t.width(), t.height());
            if (!c.texture) return nullptr;
            SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(c.texture, SDL_ScaleModeLinear);
        }
        if (format == SDL_PIXELFORMAT_RGBA32) {
            SDL_UpdateTexture(c.texture, nullptr, t.pixels().data(), t.width() * 4);
        } else {
            // Converted once here, so that drawing copies texels without converting them.
            thread_local std::vector<std::uint8_t> converted;
            converted.resize(t.pixels().size());
            SDL_ConvertPixels(t.width(), t.height(), SDL_PIXELFORMAT_RGBA32, t.pixels().data(), t.width() * 4,
                              format, converted.data(), t.width() * 4);
            SDL_UpdateTexture(c.texture, nullptr, converted.data(), t.width() * 4);
            if (soft) {
                c.texels.resize(static_cast<size_t>(t.width()) * t.height());
                std::memcpy(c.texels.data(), converted.data(), converted.size());
                c.view = {c.texels.data(), t.width(), t.height()};
                c.tiles.clear();
                c.runs = raster::EqualRuns(c.view);
                c.view.runs = c.runs.data();
            }
        }
        c.opaque = true;
        const auto& px = t.pixels();
        for (size_t i = 3; i < px.size() && c.opaque; i += 4) c.opaque = px[i] == 255;
        c.seeThrough.clear();
        if (!c.opaque) {
            const int w = t.width(), h = t.height();
            c.seeThrough.assign(static_cast<size_t>(w + 1) * (h + 1), 0);
            for (int y = 0; y < h; ++y) {
                int row = 0;
                for (int x = 0; x < w; ++x) {
                    row += px[(static_cast<size_t>(y) * w + x) * 4 + 3] != 255;
                    c.seeThrough[static_cast<size_t>(y + 1) * (w + 1) + x + 1] =
                        c.seeThrough[static_cast<size_t>(y) * (w + 1) + x + 1] + row;
                }
            }
        }
        c.version = t.version();
        c.width = t.width();
        c.height = t.height();
        ++uploads;
        return c.texture;
    }

    bool IsOpaque(const Texture2D& t) const {
        auto it = cache.find(t.id());
        return it != cache.end() && it->second.opaque;
    }

    // A part of a texture stretched once to the size it is drawn at: copied texel for texel
    // from then on, instead of stretched again each frame.
    StretchedTexture* Stretched(const Texture2D& t, SDL_Texture* source, const SDL_Rect& src, int w, int h) {
        // (Opaque texels stay opaque when stretched: IsOpaque of the source holds for the copy.)
        if (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > kMaxStretchedPixels) return nullptr;
        StretchKey key{t.id(), t.version(), src.x, src.y, src.w, src.h, w, h};
        auto [it, fresh] = stretched.try_emplace(key);
        it->second.lastUsedFrame = frameNo;
        if (!fresh) return &it->second;
        Settle();
        SDL_Texture* out = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!out) {
            stretched.erase(it);
            return nullptr;
        }
        SDL_Texture* target = SDL_GetRenderTarget(renderer);
        SDL_SetRenderTarget(renderer, out);
        SDL_RenderSetClipRect(renderer, nullptr);
        SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(renderer, source, &src, nullptr);
        SDL_SetTextureBlendMode(source, SDL_BLENDMODE_BLEND);
        StretchedTexture& st = it->second;
        if (ownBlits) {
            // Its texels kept too, for copies drawn into memory without SDL.
            st.texels.resize(static_cast<size_t>(w) * h);
            if (SDL_RenderReadPixels(renderer, nullptr, format, st.texels.data(), w * 4) == 0)
                st.view = {st.texels.data(), w, h};
            else
                st.texels.clear();
        }
        SDL_SetRenderTarget(renderer, target);
        ApplyClip();
        SDL_SetTextureBlendMode(out, SDL_BLENDMODE_BLEND);
        st.texture = out;
        return &st;
    }

    void Evict() {
        for (auto it = cache.begin(); it != cache.end();) {
            if (frameNo - it->second.lastUsedFrame > kEvictAfterFrames) {
                SDL_DestroyTexture(it->second.texture);
                it = cache.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = stretched.begin(); it != stretched.end();) {
            if (frameNo - it->second.lastUsedFrame > kEvictStretchedAfterFrames) {
                SDL_DestroyTexture(it->second.texture);
                it = stretched.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Copies the memory surface to the window and shows it: the changed rectangles when they
    // are known, else all of it.
    void Show() {
        SDL_Surface* to = SDL_GetWindowSurface(window);
        if (!to) {
            if (!showFailed) Log::Error(std::string("Renderer: cannot show the frame in the window: ") + SDL_GetError());
            showFailed = true;
            return;
        }
        const PixelRect all{0, 0, std::min(to->w, surface->w), std::min(to->h, surface->h)};
        thread_local std::vector<SDL_Rect> rects;
        rects.clear();
        // A window surface made anew (first frame, a resize) holds nothing yet.
        if (to != shownSurface) showAll = true;
        shownSurface = to;
        if (showAll || !changedKnown) {
            rects.push_back({all.x, all.y, all.w, all.h});
        } else {
            for (const PixelRect& c : changed) {
                const PixelRect r = c.Intersect(all);
                if (!r.Empty()) rects.push_back({r.x, r.y, r.w, r.h});
            }
        }
        showAll = false;
        if (rects.empty()) return;
        const SDL_PixelFormat& f = *to->format;
        if (f.BytesPerPixel == 4 && f.Rmask == 0x00FF0000u && f.Gmask == 0x0000FF00u && f.Bmask == 0x000000FFu) {
            // The usual window format: the rows as they are.
            if (SDL_MUSTLOCK(to)) SDL_LockSurface(to);
            for (const SDL_Rect& r : rects)
                for (int y = r.y; y < r.y + r.h; ++y)
                    std::memcpy(static_cast<std::uint8_t*>(to->pixels) + static_cast<size_t>(y) * to->pitch +
                                    static_cast<size_t>(r.x) * 4,
                                mainPixels.data() + static_cast<size_t>(y) * width + r.x, static_cast<size_t>(r.w) * 4);
            if (SDL_MUSTLOCK(to)) SDL_UnlockSurface(to);
        } else {
            SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
            for (SDL_Rect r : rects) {
                SDL_Rect d = r;
                SDL_BlitSurface(surface, &r, to, &d);
            }
        }
        SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
    }
    bool showFailed = false;
    bool showAll = true;
    bool changedKnown = false;
    std::vector<PixelRect> changed;
    const SDL_Surface* shownSurface = nullptr;

    void ApplyClip() {
        if (clips.empty()) {
            SDL_RenderSetClipRect(renderer, nullptr);
        } else {
            const PixelRect& r = clips.back();
            SDL_Rect sr{r.x, r.y, std::max(r.w, 0), std::max(r.h, 0)};
            SDL_RenderSetClipRect(renderer, &sr);
        }
    }
};

namespace {
// Whether an SDL renderer draws through a GL that the CPU itself draws (llvmpipe and the like).
bool GlIsSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = get ? get(0x1F01) : nullptr;  // GL_RENDERER, of the renderer's current context
    if (!name) return false;
    const std::string n(reinterpret_cast<const char*>(name));
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
        if (n.find(soft) != std::string::npos) return true;
    return false;
}
}  // namespace

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

std::unique_ptr<Renderer> Renderer::Create(const RendererOptions& options) {
    std::unique_ptr<Renderer> r(new Renderer());
    Impl& m = *r->impl_;
    m.headless = options.headless && options.backend != RenderBackend::Accelerated;
    m.hiddenWindow = options.headless && !m.headless;
    m.width = std::max(1, options.width);
    m.height = std::max(1, options.height);
    if (m.headless) {
        if (!m.MakeSurface()) {
            Log::Error(std::string("Renderer: cannot create the memory surface: ") + SDL_GetError());
            return nullptr;
        }
    } else {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            Log::Error(std::string("Renderer: no video: ") + SDL_GetError());
            return nullptr;
        }
        m.videoInit = true;
        Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | (m.hiddenWindow ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
        if (options.resizable && !m.hiddenWindow) flags |= SDL_WINDOW_RESIZABLE;
        m.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    m.width, m.height, flags);
        if (!m.window) {
            Log::Error(std::string("Renderer: cannot open a window: ") + SDL_GetError());
            return nullptr;
        }
        if (options.backend != RenderBackend::Software)
            m.renderer = SDL_CreateRenderer(m.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (m.renderer && options.backend == RenderBackend::Auto && GlIsSoftware(m.renderer)) {
            // A GL drawn by the CPU is no accelerated renderer, and slower than our own.
            SDL_DestroyRenderer(m.renderer);
            m.renderer = nullptr;
            Log::Info("Renderer: the display's GL is drawn by the CPU; drawing in software instead");
        }
        if (!m.renderer && options.backend == RenderBackend::Accelerated) {
            Log::Error(std::string("Renderer: no accelerated renderer on this machine: ") + SDL_GetError());
            return nullptr;
        }
        if (!m.renderer) {
            // Software: drawn into memory as headless (our own fast paths), shown by copying
            // into the window's surface, which goes to the screen as it is rather than
            // through a GL texture (a GL emulated in software costs more than the frame).
            // X11 has a window surface of its own; elsewhere SDL may have only the GL one.
            const char* driver = SDL_GetCurrentVideoDriver();
            if (driver && std::strcmp(driver, "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            if (!SDL_GetWindowSurface(m.window)) {
                Log::Error(std::string("Renderer: cannot draw into the window: ") + SDL_GetError());
                return nullptr;
            }
            SDL_GetWindowSizeInPixels(m.window, &m.width, &m.height);
            m.width = std::max(1, m.width);
            m.height = std::max(1, m.height);
            m.headless = m.shown = true;
            if (!m.MakeSurface()) {
                Log::Error(std::string("Renderer: cannot create a renderer: ") + SDL_GetError());
                return nullptr;
            }
        }
    }
    if (!m.headless) {
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(m.renderer, &info) == 0 && info.num_texture_formats > 0 &&
            SDL_BYTESPERPIXEL(info.texture_formats[0]) == 4 &&
            SDL_ISPIXELFORMAT_ALPHA(info.texture_formats[0]))
            m.format = info.texture_formats[0];
        SDL_GetRendererOutputSize(m.renderer, &m.width, &m.height);
        if (!m.MakeFrameTexture()) {
            Log::Error(std::string("Renderer: cannot create the frame texture: ") + SDL_GetError());
            return nullptr;
        }
    }
    SDL_SetRenderDrawBlendMode(m.renderer, SDL_BLENDMODE_BLEND);
    return r;
}

bool Renderer::headless() const {
    return (impl_->headless && !impl_->shown) || impl_->hiddenWindow;
}

std::string Renderer::BackendName() const {
    SDL_RendererInfo info;
    if (impl_->renderer && SDL_GetRendererInfo(impl_->renderer, &info) == 0 && info.name) return info.name;
    return "none";
}

bool Renderer::accelerated() const {
    SDL_RendererInfo info;
    return impl_->renderer && SDL_GetRendererInfo(impl_->renderer, &info) == 0 &&
           (info.flags & SDL_RENDERER_ACCELERATED) != 0;
}

int Renderer::width() const {
    return impl_->width;
}
int Renderer::height() const {
    return impl_->height;
}

void Renderer::Resize(int width, int height) {
    Impl& m = *impl_;
    width = std::max(1, width);
    height = std::max(1, height);
    if (m.headless && !m.shown) {
        m.ResizeSurface(width, height);
        return;
    }
    SDL_SetWindowSize(m.window, width, height);
}

void Renderer::BeginFrame(Color32 clear) {
    BeginFrameKeepingPixels();
    Impl& m = *impl_;
    SDL_SetRenderDrawColor(m.renderer, clear.r, clear.g, clear.b, clear.a);
    SDL_RenderClear(m.renderer);
}

void Renderer::FillOpaque(const PixelRect& rect, Color32 color) {
    Impl& m = *impl_;
    if (m.soft) {
        SDL_RenderFlush(m.renderer);
        m.batch.AddRect(m.SoftTarget(), rect, color, false);
        return;
    }
    SDL_Rect r{rect.x, rect.y, rect.w, rect.h};
    SDL_SetRenderDrawBlendMode(m.renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(m.renderer, color.r, color.g, color.b, color.a);
    SDL_RenderFillRect(m.renderer, &r);
    SDL_SetRenderDrawBlendMode(m.renderer, SDL_BLENDMODE_BLEND);
}

bool Renderer::BeginLayer(int slot) {
    Impl& m = *impl_;
    m.Settle();
    if (slot < 0 || m.inLayer) return false;
    if (m.soft) {
        if (static_cast<size_t>(slot) >= m.softLayers.size()) m.softLayers.resize(static_cast<size_t>(slot) + 1);
        auto& layer = m.softLayers[static_cast<size_t>(slot)];
        layer.resize(m.mainPixels.size());
        SDL_RenderFlush(m.renderer);
        m.surface->pixels = layer.data();
        m.inLayer = true;
        m.clips.clear();
        m.ApplyClip();
        return true;
    }
    if (static_cast<size_t>(slot) >= m.layers.size()) m.layers.resize(static_cast<size_t>(slot) + 1, nullptr);
    SDL_Texture*& t = m.layers[static_cast<size_t>(slot)];
    if (!t) {
        t = SDL_CreateTexture(m.renderer, m.format, SDL_TEXTUREACCESS_TARGET, m.width, m.height);
        if (!t) return false;
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    }
    if (SDL_SetRenderTarget(m.renderer, t) != 0) return false;
    m.inLayer = true;
    m.clips.clear();
    m.ApplyClip();
    return true;
}

void Renderer::EndLayer() {
    Impl& m = *impl_;
    m.Settle();
    if (!m.inLayer) return;
    if (m.soft) {
        SDL_RenderFlush(m.renderer);
        m.surface->pixels = m.mainPixels.data();
    } else {
        SDL_SetRenderTarget(m.renderer, m.MainTarget());
    }
    m.inLayer = false;
    m.clips.clear();
    m.ApplyClip();
}

void Renderer::CopyLayer(int slot, const PixelRect& rect) {
    Impl& m = *impl_;
    m.Settle();
    if (m.soft) {
        if (slot < 0 || static_cast<size_t>(slot) >= m.softLayers.size() ||
            m.softLayers[static_cast<size_t>(slot)].empty())
            return;
        SDL_RenderFlush(m.renderer);
        const raster::Target t = m.SoftTarget();
        const PixelRect r = rect.Intersect(t.clip);
        const std::uint32_t* from = m.softLayers[static_cast<size_t>(slot)].data();
        if (from == t.pixels) return;
        for (int y = r.y; y < r.y + r.h; ++y)
            std::memcpy(t.pixels + static_cast<size_t>(y) * t.pitch + r.x,
                        from + static_cast<size_t>(y) * t.pitch + r.x, static_cast<size_t>(r.w) * 4);
        return;
    }
    if (slot < 0 || static_cast<size_t>(slot) >= m.layers.size() || !m.layers[static_cast<size_t>(slot)])
        return;
    SDL_Rect r{rect.x, rect.y, rect.w, rect.h};
    SDL_RenderCopy(m.renderer, m.layers[static_cast<size_t>(slot)], &r, &r);
}

std::vector<std::uint8_t> Renderer::ReadLayer(int slot, const PixelRect& rect) const {
    Impl& m = *impl_;
    m.Settle();
    const PixelRect r = rect.Intersect({0, 0, m.width, m.height});
    if (r.Empty() || m.inLayer || slot < 0) return {};
    std::vector<std::uint8_t> out(static_cast<size_t>(r.w) * r.h * 4);
    if (m.soft) {
        if (static_cast<size_t>(slot) >= m.softLayers.size() || m.softLayers[static_cast<size_t>(slot)].empty())
            return {};
        SDL_RenderFlush(m.renderer);
        // ARGB8888 words to RGBA bytes: red and blue trade places (whole words, so it vectorises).
        const std::uint32_t* from = m.softLayers[static_cast<size_t>(slot)].data();
        thread_local std::vector<std::uint32_t> row;
        row.resize(static_cast<size_t>(r.w));
        for (int y = r.y; y < r.y + r.h; ++y) {
            const std::uint32_t* in = from + static_cast<size_t>(y) * m.width + r.x;
            for (int x = 0; x < r.w; ++x) {
                const std::uint32_t p = in[x];
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
                row[static_cast<size_t>(x)] = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
#else
                row[static_cast<size_t>(x)] = (p << 8) | (p >> 24);
#endif
            }
            std::memcpy(out.data() + static_cast<size_t>(y - r.y) * r.w * 4, row.data(), static_cast<size_t>(r.w) * 4);
        }
        return out;
    }
    if (static_cast<size_t>(slot) >= m.layers.size() || !m.layers[static_cast<size_t>(slot)]) return {};
    SDL_RenderFlush(m.renderer);
    SDL_SetRenderTarget(m.renderer, m.layers[static_cast<size_t>(slot)]);
    SDL_RenderSetClipRect(m.renderer, nullptr);
    const SDL_Rect sr{r.x, r.y, r.w, r.h};
    const bool ok = SDL_RenderReadPixels(m.renderer, &sr, SDL_PIXELFORMAT_RGBA32, out.data(), r.w * 4) == 0;
    SDL_SetRenderTarget(m.renderer, m.MainTarget());
    m.ApplyClip();
    if (!ok) {
        Log::Error(std::string("Renderer: cannot read a layer: ") + SDL_GetError());
        return {};
    }
    return out;
}

std::uint64_t Renderer::TargetGeneration() const {
    return impl_->targetGeneration;
}

void Renderer::BeginFrameKeepingPixels() {
    Impl& m = *impl_;
    m.Settle();
    ++m.frameNo;
    m.drawCalls = 0;
    m.changedKnown = false;
    if (m.shown) {
        // The memory surface follows the window's size.
        int w = 0, h = 0;
        SDL_GetWindowSizeInPixels(m.window, &w, &h);
        if (w > 0 && h > 0) m.ResizeSurface(w, h);
    } else if (!m.headless) {
        // The output size is the window's only while no target texture is set.
        SDL_SetRenderTarget(m.renderer, nullptr);
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(m.renderer, &w, &h);
        if (w > 0 && h > 0 && (w != m.width || h != m.height)) {
            m.width = w;
            m.height = h;
            m.MakeFrameTexture();
        }
        SDL_SetRenderTarget(m.renderer, m.frame);
    }
    m.clips.clear();
    m.ApplyClip();
}

namespace {
bool Same(float a, float b) {
    return std::fabs(a - b) < 1e-3f;
}

// An axis-aligned, unrotated quad of one colour as written by Mesh::AddQuad (bottom-left,
// top-left, top-right, bottom-right), whose texture region falls on whole texels: it can be
// copied as a rectangle, which a software renderer does far faster than two triangles.
bool AsRectCopy(const RenderVertex* q, const Texture2D* tex, SDL_Rect& dst, SDL_Rect& src) {
    if (!(q[0].color == q[1].color && q[0].color == q[2].color && q[0].color == q[3].color)) return false;
    if (!Same(q[0].x, q[1].x) || !Same(q[2].x, q[3].x) || !Same(q[1].y, q[2].y) || !Same(q[0].y, q[3].y))
        return false;
    if (!(q[0].x < q[2].x) || !(q[1].y < q[0].y)) return false;  // not mirrored
    // Edges rounded the same way for every quad, so 9-slice neighbours meet without seams.
    int x0 = static_cast<int>(std::lround(q[0].x)), x1 = static_cast<int>(std::lround(q[2].x));
    int y0 = static_cast<int>(std::lround(q[1].y)), y1 = static_cast<int>(std::lround(q[0].y));
    dst = {x0, y0, x1 - x0, y1 - y0};
    if (!tex) return true;
    if (!Same(q[0].u, q[1].u) || !Same(q[2].u, q[3].u) || !Same(q[1].v, q[2].v) || !Same(q[0].v, q[3].v))
        return false;
    float su0 = q[0].u * tex->width(), su1 = q[2].u * tex->width();
    float sv0 = q[1].v * tex->height(), sv1 = q[0].v * tex->height();
    if (!(su0 < su1) || !(sv0 < sv1)) return false;
    auto whole = [](float v) { return std::fabs(v - std::round(v)) < 0.01f; };
    if (!whole(su0) || !whole(su1) || !whole(sv0) || !whole(sv1)) return false;
    src = {static_cast<int>(std::lround(su0)), static_cast<int>(std::lround(sv0)),
           static_cast<int>(std::lround(su1 - su0)), static_cast<int>(std::lround(sv1 - sv0))};
    return true;
}
}  // namespace

void Renderer::DrawTriangles(const Texture2D* texture, std::span<const RenderVertex> vertices,
                             std::span<const int> indices) {
    Impl& m = *impl_;
    if (vertices.empty()) return;
    if (!m.clips.empty() && m.clips.back().Empty()) return;
    SDL_Texture* tex = nullptr;
    if (texture) {
        if (texture->width() <= 0 || texture->height() <= 0) return;
        tex = m.Upload(*texture);
        if (!tex) return;
    }
    thread_local std::vector<SDL_Vertex> sv;
    thread_local std::vector<int> si;
    thread_local std::vector<RenderVertex> rv;  // the same corners, for drawing into memory
    sv.clear();
    si.clear();
    rv.clear();
    auto toSdl = [](const RenderVertex& v) {
        SDL_Vertex o;
        o.position = {v.x, v.y};
        o.color = {v.color.r, v.color.g, v.color.b, v.color.a};
        o.tex_coord = {v.u, v.v};
        return o;
    };
    // Runs of opaque triangles (full alpha at every corner over opaque texels) replace what is
    // below without blending, which the software renderer does several times faster.
    bool runOpaque = false;
    // An opaque run is drawn without blending; the mode goes back to blending after it.
    auto opaqueMode = [&](bool on) {
        if (!runOpaque) return;
        const SDL_BlendMode mode = on ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
        if (tex)
            SDL_SetTextureBlendMode(tex, mode);
        else
            SDL_SetRenderDrawBlendMode(m.renderer, mode);
    };
    CachedTexture* cached = nullptr;
    if (texture) {
        auto it = m.cache.find(texture->id());
        if (it != m.cache.end()) cached = &it->second;
    }
    const bool soft = m.soft && (!texture || (cached && !cached->texels.empty()));
    // Into memory: each triangle drawn here, and the few that are not drawn here alike left
    // to SDL. SDL looks for rectangles only among triangles that share corner indices, and
    // every corner is handed over once, so it draws each of them as a triangle too.
    auto flushSoft = [&] {
        SDL_RenderFlush(m.renderer);
        const raster::Target target = m.SoftTarget();
        auto bySdl = [&](size_t first) {
            m.Settle();
            opaqueMode(true);
            static constexpr int kSequence[3] = {0, 1, 2};
            SDL_RenderGeometry(m.renderer, tex, sv.data() + first * 3, 3, kSequence, 3);
            SDL_RenderFlush(m.renderer);
            opaqueMode(false);
        };
        if (texture && raster::kTiles && !cached->view.tiles && cached->width * cached->height >= kTiledTexels)
            for (size_t t = 0; t < rv.size() / 3; ++t)
                if (Turned(rv[t * 3], rv[t * 3 + 1], rv[t * 3 + 2], static_cast<float>(cached->height))) {
                    cached->tiles = raster::Tiles(cached->view);
                    cached->view.tiles = cached->tiles.data();
                    break;
                }
        for (size_t t = 0; t < rv.size() / 3; ++t)
            if (!m.batch.Add(target, texture ? &cached->view : nullptr, !runOpaque, rv[t * 3], rv[t * 3 + 1],
                             rv[t * 3 + 2]))
                bySdl(t);
        ++m.drawCalls;
        sv.clear();
        si.clear();
        rv.clear();
    };
    auto flush = [&] {
        if (si.empty() && sv.empty()) return;
        if (soft && sv.size() % 3 == 0 && rv.size() == sv.size()) {
            flushSoft();
            return;
        }
        m.Settle();
        opaqueMode(true);
        SDL_RenderGeometry(m.renderer, tex, sv.data(), static_cast<int>(sv.size()),
                           si.empty() ? nullptr : si.data(), static_cast<int>(si.size()));
        opaqueMode(false);
        ++m.drawCalls;
        sv.clear();
        si.clear();
        rv.clear();
    };
    auto opaqueTriangle = [&](const RenderVertex& a, const RenderVertex& b, const RenderVertex& c) {
        if (a.color.a != 255 || b.color.a != 255 || c.color.a != 255) return false;
        if (!texture) return true;
        if (!cached) return false;
        // The texels the corners' coordinates span, with one more on every side for rounding.
        const float tw = static_cast<float>(texture->width()), th = static_cast<float>(texture->height());
        const float u0 = std::min({a.u, b.u, c.u}) * tw, u1 = std::max({a.u, b.u, c.u}) * tw;
        const float v0 = std::min({a.v, b.v, c.v}) * th, v1 = std::max({a.v, b.v, c.v}) * th;
        return cached->Opaque(static_cast<int>(std::floor(u0)) - 1, static_cast<int>(std::floor(v0)) - 1,
                              static_cast<int>(std::floor(u1)) + 1, static_cast<int>(std::floor(v1)) + 1);
    };
    if (indices.empty()) {
        for (const auto& v : vertices) {
            sv.push_back(toSdl(v));
            rv.push_back(v);
        }
        flush();
        return;
    }
    // Quads of the AddQuad pattern go out as rectangle copies, the rest as triangles, in order.
    size_t i = 0;
    const size_t n = indices.size();
    while (i < n) {
        bool quad = i + 6 <= n;
        int a = indices[i];
        if (quad) {
            quad = a >= 0 && static_cast<size_t>(a) + 3 < vertices.size() && indices[i + 1] == a + 1 &&
                   indices[i + 2] == a + 2 && indices[i + 3] == a + 2 && indices[i + 4] == a + 3 &&
                   indices[i + 5] == a;
        }
        SDL_Rect dst, src;
        if (quad && AsRectCopy(&vertices[static_cast<size_t>(a)], texture, dst, src)) {
            flush();
            const Color32& c = vertices[static_cast<size_t>(a)].color;
            if (tex) {
                SDL_Texture* from = tex;
                SDL_Rect* fromRect = &src;
                const raster::Texels* own = m.ownBlits && cached && !cached->texels.empty() ? &cached->view : nullptr;
                PixelRect ownRect{src.x, src.y, src.w, src.h};
                if (src.w != dst.w || src.h != dst.h) {
                    own = nullptr;
                    if (StretchedTexture* stretched = m.Stretched(*texture, tex, src, dst.w, dst.h)) {
                        from = stretched->texture;
                        fromRect = nullptr;
                        if (!stretched->texels.empty()) {
                            own = &stretched->view;
                            ownRect = {0, 0, dst.w, dst.h};
                        }
                    }
                }
                // Opaque texels at full alpha replace what is below: no blending needed.
                const bool replace =
                    c.a == 255 && (m.IsOpaque(*texture) || (own && ownRect.w == src.w && ownRect.h == src.h && cached &&
                                                            cached->Opaque(src.x, src.y, src.x + src.w - 1,
                                                                           src.y + src.h - 1)));
                if (own && m.batch.AddCopy(m.SoftTarget(), *own, ownRect, dst.x, dst.y, c, !replace)) {
                    ++m.drawCalls;
                    i += 6;
                    continue;
                }
                m.Settle();
                SDL_SetTextureColorMod(from, c.r, c.g, c.b);
                SDL_SetTextureAlphaMod(from, c.a);
                if (replace) SDL_SetTextureBlendMode(from, SDL_BLENDMODE_NONE);
                SDL_RenderCopy(m.renderer, from, fromRect, &dst);
                if (replace) SDL_SetTextureBlendMode(from, SDL_BLENDMODE_BLEND);
                SDL_SetTextureColorMod(from, 255, 255, 255);
                SDL_SetTextureAlphaMod(from, 255);
            } else if (m.soft) {
                m.batch.AddRect(m.SoftTarget(), {dst.x, dst.y, dst.w, dst.h}, c, c.a != 255);
            } else {
                SDL_SetRenderDrawColor(m.renderer, c.r, c.g, c.b, c.a);
                if (c.a == 255) SDL_SetRenderDrawBlendMode(m.renderer, SDL_BLENDMODE_NONE);
                SDL_RenderFillRect(m.renderer, &dst);
                if (c.a == 255) SDL_SetRenderDrawBlendMode(m.renderer, SDL_BLENDMODE_BLEND);
            }
            ++m.drawCalls;
            i += 6;
            continue;
        }
        if (i + 3 <= n) {
            const size_t nv = vertices.size();
            const int a0 = indices[i], a1 = indices[i + 1], a2 = indices[i + 2];
            bool opaque = false;
            if (a0 >= 0 && a1 >= 0 && a2 >= 0 && static_cast<size_t>(a0) < nv &&
                static_cast<size_t>(a1) < nv && static_cast<size_t>(a2) < nv)
                opaque = opaqueTriangle(vertices[static_cast<size_t>(a0)], vertices[static_cast<size_t>(a1)],
                                        vertices[static_cast<size_t>(a2)]);
            if (opaque != runOpaque) {
                flush();
                runOpaque = opaque;
            }
        }
        for (size_t k = 0; k < 3 && i < n; ++k, ++i) {
            int idx = indices[i];
            if (idx < 0 || static_cast<size_t>(idx) >= vertices.size()) continue;
            si.push_back(static_cast<int>(sv.size()));
            sv.push_back(toSdl(vertices[static_cast<size_t>(idx)]));
            rv.push_back(vertices[static_cast<size_t>(idx)]);
        }
    }
    flush();
}

void Renderer::PushClip(const PixelRect& rect) {
    Impl& m = *impl_;
    PixelRect r = m.clips.empty() ? rect : m.clips.back().Intersect(rect);
    if (r.w < 0) r.w = 0;
    if (r.h < 0) r.h = 0;
    m.clips.push_back(r);
    m.ApplyClip();
}

void Renderer::PopClip() {
    Impl& m = *impl_;
    if (!m.clips.empty()) m.clips.pop_back();
    m.ApplyClip();
}

const PixelRect* Renderer::CurrentClip() const {
    return impl_->clips.empty() ? nullptr : &impl_->clips.back();
}

void Renderer::EndFrame() {
    Impl& m = *impl_;
    m.Settle();
    m.Evict();
    if (m.headless) {
        SDL_RenderFlush(m.renderer);
        if (m.shown) m.Show();
        return;
    }
    SDL_SetRenderTarget(m.renderer, nullptr);
    SDL_RenderSetClipRect(m.renderer, nullptr);
    SDL_RenderCopy(m.renderer, m.frame, nullptr, nullptr);
    SDL_RenderPresent(m.renderer);
    SDL_SetRenderTarget(m.renderer, m.frame);
}

std::vector<std::uint8_t> Renderer::ReadPixels() const {
    const Impl& m = *impl_;
    const_cast<Impl&>(m).Settle();
    std::vector<std::uint8_t> pixels(static_cast<size_t>(m.width) * m.height * 4);
    SDL_RenderFlush(m.renderer);
    if (!m.headless) SDL_SetRenderTarget(m.renderer, m.frame);
    SDL_Rect all{0, 0, m.width, m.height};
    // The clip rectangle does not limit reading, but reset it to be safe on all backends.
    SDL_RenderSetClipRect(m.renderer, nullptr);
    if (SDL_RenderReadPixels(m.renderer, &all, SDL_PIXELFORMAT_RGBA32, pixels.data(), m.width * 4) != 0)
        Log::Error(std::string("Renderer: cannot read pixels: ") + SDL_GetError());
    const_cast<Impl&>(m).ApplyClip();
    return pixels;
}

bool Renderer::SaveScreenshot(const std::string& path) const {
    auto pixels = ReadPixels();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), impl_->width, impl_->height, 32,
                                                        impl_->width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok) Log::Error("Renderer: cannot save the screenshot " + path + ": " + IMG_GetError());
    SDL_FreeSurface(s);
    return ok;
}

void Renderer::KeepTexture(const Texture2D& texture) {
    auto it = impl_->cache.find(texture.id());
    if (it != impl_->cache.end()) it->second.lastUsedFrame = impl_->frameNo;
}

size_t Renderer::CachedTextureCount() const {
    return impl_->cache.size();
}
int64_t Renderer::TextureUploads() const {
    return impl_->uploads;
}
int64_t Renderer::DrawCalls() const {
    return impl_->drawCalls;
}
void Renderer::SetChangedRects(const std::vector<PixelRect>& rects) {
    impl_->changed = rects;
    impl_->changedKnown = true;
}

void Renderer::ShowWholeFrame() {
    impl_->showAll = true;
}

void* Renderer::NativeWindow() const {
    return impl_->window;
}

}  // namespace engine
