/*
 * Holds RGBA8 pixels in memory and converts them to and from PNG and JPEG through SDL_image.
 * Decoding goes through an SDL surface into a tightly packed buffer that SetPixels takes over;
 * encoding wraps the pixels in a surface and lets SDL write into a byte vector through a custom
 * stream. Every change of pixels ends in Touch(), which raises the version that renderers compare.
 * Sprites only pair a shared texture with a region and layout values.
 */
#include "engine/media/image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <stdexcept>
#include <string>

namespace engine {
namespace {

// Ids start at 1. Relaxed order is enough because only uniqueness matters, not ordering against
// other memory.
std::uint64_t NextTextureId() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// A write-only SDL stream that appends to a byte vector (SDL has no growable memory stream).
struct VectorSink {
    // Not owned: the vector belongs to the encode call and must outlive the stream.
    std::vector<std::uint8_t>* out;
};

// SDL expects the number of objects written, not bytes, so num is returned although size * num
// bytes are appended.
size_t SinkWrite(SDL_RWops* ctx, const void* ptr, size_t size, size_t num) {
    auto* sink = static_cast<VectorSink*>(ctx->hidden.unknown.data1);
    const auto* p = static_cast<const std::uint8_t*>(ptr);
    sink->out->insert(sink->out->end(), p, p + size * num);
    return num;
}
size_t SinkRead(SDL_RWops*, void*, size_t, size_t) {
    return 0;
}
Sint64 SinkSize(SDL_RWops* ctx) {
    return static_cast<Sint64>(static_cast<VectorSink*>(ctx->hidden.unknown.data1)->out->size());
}
// A position query arrives as offset 0 from the current position. Since data is only appended, the
// position equals the vector's size; any real move fails with -1.
Sint64 SinkSeek(SDL_RWops* ctx, Sint64 offset, int whence) {
    // Encoders only ask for the current position; writing is always at the end.
    if (offset == 0 && (whence == RW_SEEK_CUR || whence == RW_SEEK_END)) return SinkSize(ctx);
    return -1;
}
// Releases only the stream object; the sink and its vector stay with the caller.
int SinkClose(SDL_RWops* ctx) {
    SDL_FreeRW(ctx);
    return 0;
}

// The stream keeps the address of sink, so sink must stay in scope until the stream is closed.
SDL_RWops* OpenSink(VectorSink& sink) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->size = SinkSize;
    rw->seek = SinkSeek;
    rw->read = SinkRead;
    rw->write = SinkWrite;
    rw->close = SinkClose;
    rw->hidden.unknown.data1 = &sink;
    return rw;
}

}  // namespace

Texture2D::Texture2D() : id_(NextTextureId()) {}

Texture2D::Texture2D(int width, int height, Color32 fill) : id_(NextTextureId()) {
    // Checked before the size is computed, since a negative value cast to size_t would ask for an
    // enormous buffer.
    if (width < 0 || height < 0) throw std::invalid_argument("texture size must not be negative");
    width_ = width;
    height_ = height;
    pixels_.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    Fill(fill);
}

std::shared_ptr<Texture2D> Texture2D::Create(int width, int height, Color32 fill) {
    return std::make_shared<Texture2D>(width, height, fill);
}

std::shared_ptr<Texture2D> Texture2D::Decode(std::span<const std::uint8_t> bytes) {
    auto texture = std::make_shared<Texture2D>();
    if (!texture->LoadImage(bytes)) return nullptr;
    return texture;
}

Color32 Texture2D::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    // Row-major, 4 bytes a pixel: in a texture 4 wide, (1, 2) starts at (2 * 4 + 1) * 4 = 36. The
    // cast keeps the product out of int range limits.
    const std::uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Texture2D::SetPixel(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
    Touch();
}

void Texture2D::Fill(Color32 c) {
    for (size_t i = 0; i < pixels_.size(); i += 4) {
        pixels_[i] = c.r;
        pixels_[i + 1] = c.g;
        pixels_[i + 2] = c.b;
        pixels_[i + 3] = c.a;
    }
    // One version step for the whole fill, not one per pixel.
    Touch();
}

void Texture2D::SetPixels(int width, int height, std::vector<std::uint8_t> rgba) {
    // Validated before any member changes, so a throw leaves the texture as it was. A 2 x 3 image
    // needs exactly 24 bytes.
    if (width < 0 || height < 0 ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        throw std::invalid_argument("pixel data does not match the texture size");
    width_ = width;
    height_ = height;
    pixels_ = std::move(rgba);
    Touch();
}

bool Texture2D::LoadImage(std::span<const std::uint8_t> bytes) {
    // SDL takes the length as an int, so larger input is refused before the cast could cut it.
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) return false;
    SDL_RWops* src = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!src) return false;
    // The 1 makes SDL_image close src, on failure too, so it must not be closed again here.
    SDL_Surface* loaded = IMG_Load_RW(src, 1);
    if (!loaded) return false;
    // RGBA32 means the byte order r, g, b, a on any endianness, which is the layout of pixels_.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return false;
    std::vector<std::uint8_t> out(static_cast<size_t>(rgba->w) * rgba->h * 4);
    SDL_LockSurface(rgba);
    const auto* rows = static_cast<const std::uint8_t*>(rgba->pixels);
    const size_t rowBytes = static_cast<size_t>(rgba->w) * 4;
    // Copied row by row because SDL may pad rows: 3 pixels take 12 bytes here even if the pitch is
    // 16.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(&out[y * rowBytes], rows + static_cast<size_t>(y) * rgba->pitch, rowBytes);
    SDL_UnlockSurface(rgba);
    const int w = rgba->w, h = rgba->h;
    SDL_FreeSurface(rgba);
    // The texture is first touched here, so every earlier return leaves it unchanged.
    SetPixels(w, h, std::move(out));
    return true;
}

std::vector<std::uint8_t> Texture2D::Encode(ImageFormat format) const {
    // JPEG goes out at the default quality, as no quality can be passed here.
    return format == ImageFormat::Png ? EncodeToPNG() : EncodeToJPG();
}

std::vector<std::uint8_t> Texture2D::EncodeToPNG() const {
    std::vector<std::uint8_t> out;
    if (width_ == 0 || height_ == 0) return out;
    // The surface borrows pixels_ without copying, and freeing it leaves them alone. The
    // const_cast is needed only for SDL's signature; the surface is just read.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(pixels_.data()), width_, height_, 32, width_ * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return out;
    VectorSink sink{&out};
    SDL_RWops* dst = OpenSink(sink);
    // The 1 closes dst, which runs SinkClose and frees the stream.
    const int rc = dst ? IMG_SavePNG_RW(surface, dst, 1) : -1;
    SDL_FreeSurface(surface);
    // A failed encoder may already have written some bytes; clearing them keeps empty as the sign
    // of failure.
    if (rc != 0) out.clear();
    return out;
}

std::vector<std::uint8_t> Texture2D::EncodeToJPG(int quality) const {
    std::vector<std::uint8_t> out;
    if (width_ == 0 || height_ == 0) return out;
    // JPEG has no alpha: encode from RGB24 so the encoder does not have to guess.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(pixels_.data()), width_, height_, 32, width_ * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return out;
    // This conversion makes a separate copy, so the borrowed surface can be freed right after it.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(surface);
    if (!rgb) return out;
    VectorSink sink{&out};
    SDL_RWops* dst = OpenSink(sink);
    // Quality outside 1 to 100 is pulled to the nearest end: 0 becomes 1 and 150 becomes 100.
    const int rc = dst ? IMG_SaveJPG_RW(rgb, dst, 1, std::clamp(quality, 1, 100)) : -1;
    SDL_FreeSurface(rgb);
    if (rc != 0) out.clear();
    return out;
}

std::optional<ImageFormat> ImageFormatFromExtension(std::string_view nameOrPath) {
    const auto dot = nameOrPath.find_last_of('.');
    const auto slash = nameOrPath.find_last_of('/');
    // A dot before the last slash belongs to a folder, so "a.b/photo" has no extension. "photo."
    // passes this test but ends as none, its extension being empty.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::nullopt;
    std::string ext(nameOrPath.substr(dot + 1));
    // The cast matters because tolower is undefined for negative char values, which non-ASCII
    // bytes can be.
    for (auto& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (ext == "png") return ImageFormat::Png;
    if (ext == "jpg" || ext == "jpeg") return ImageFormat::Jpeg;
    return std::nullopt;
}

Sprite::Sprite(std::shared_ptr<Texture2D> texture, SpriteRect rect, SpritePivot pivot, float pixelsPerUnit,
               SpriteBorder border)
    : texture_(std::move(texture)),
      rect_(rect),
      pivot_(pivot),
      pixelsPerUnit_(pixelsPerUnit),
      border_(border) {}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, SpriteRect rect, SpritePivot pivot,
                                       float pixelsPerUnit, SpriteBorder border) {
    return std::make_shared<Sprite>(std::move(texture), rect, pivot, pixelsPerUnit, border);
}

std::shared_ptr<Sprite> Sprite::FromTexture(std::shared_ptr<Texture2D> texture) {
    // A null texture gives a sprite with an empty rect. The size is read before the pointer is
    // moved into Create.
    SpriteRect rect{0, 0, 0, 0};
    if (texture) {
        rect.width = static_cast<float>(texture->width());
        rect.height = static_cast<float>(texture->height());
    }
    return Create(std::move(texture), rect);
}

}  // namespace engine
