#pragma once
// Images in memory: RGBA8 textures, sprites cut from them, PNG/JPEG decode and encode.
// Kept free of SDL so that any header may include it.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace engine {

struct Color32 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Color32&, const Color32&) = default;
};

enum class ImageFormat { Png, Jpeg };

// A texture: width x height pixels, RGBA8, rows top to bottom. The id is unique per texture
// for the life of the program and the version changes with every change of the pixels, so
// a renderer can keep a GPU copy keyed by (id, version).
class Texture2D {
public:
    Texture2D();  // 0 x 0
    Texture2D(int width, int height, Color32 fill = {});
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

    static std::shared_ptr<Texture2D> Create(int width, int height, Color32 fill = {});
    // Decodes PNG or JPEG bytes; none when the bytes are not an image we can read.
    static std::shared_ptr<Texture2D> Decode(std::span<const std::uint8_t> bytes);

    int width() const { return width_; }
    int height() const { return height_; }
    std::uint64_t id() const { return id_; }
    std::uint64_t version() const { return version_; }

    const std::vector<std::uint8_t>& pixels() const { return pixels_; }  // 4 bytes a pixel
    Color32 GetPixel(int x, int y) const;  // (0, 0) is the top-left pixel; outside gives {}
    void SetPixel(int x, int y, Color32 c);
    void Fill(Color32 c);
    // Replaces all pixels (size must be width * height * 4) and the size.
    void SetPixels(int width, int height, std::vector<std::uint8_t> rgba);
    // Replaces size and pixels with the decoded image; false (unchanged) when undecodable.
    bool LoadImage(std::span<const std::uint8_t> bytes);

    // Empty result when the texture is 0 x 0 or encoding fails.
    std::vector<std::uint8_t> EncodeToPNG() const;
    std::vector<std::uint8_t> EncodeToJPG(int quality = 75) const;
    std::vector<std::uint8_t> Encode(ImageFormat format) const;

private:
    void Touch() { ++version_; }

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
    std::uint64_t id_;
    std::uint64_t version_ = 1;
};

// The image format for a file name or object key by its extension (".png", ".jpg", ".jpeg",
// letter case ignored); none for anything else.
std::optional<ImageFormat> ImageFormatFromExtension(std::string_view nameOrPath);

struct SpriteRect {
    float x = 0, y = 0, width = 0, height = 0;  // texture pixels, origin top-left
    friend bool operator==(const SpriteRect&, const SpriteRect&) = default;
};

struct SpritePivot {
    float x = 0.5f, y = 0.5f;  // fraction of the rect, (0, 0) top-left
    friend bool operator==(const SpritePivot&, const SpritePivot&) = default;
};

struct SpriteBorder {
    float left = 0, top = 0, right = 0, bottom = 0;  // 9-slice insets in pixels
    friend bool operator==(const SpriteBorder&, const SpriteBorder&) = default;
    bool IsZero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
};

// A drawable region of a texture.
class Sprite {
public:
    Sprite(std::shared_ptr<Texture2D> texture, SpriteRect rect, SpritePivot pivot = {},
           float pixelsPerUnit = 100.0f, SpriteBorder border = {});

    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, SpriteRect rect,
                                          SpritePivot pivot = {}, float pixelsPerUnit = 100.0f,
                                          SpriteBorder border = {});
    // The whole texture, pivot at the centre, 100 pixels a unit.
    static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<Texture2D> texture);

    const std::shared_ptr<Texture2D>& texture() const { return texture_; }
    const SpriteRect& rect() const { return rect_; }
    const SpritePivot& pivot() const { return pivot_; }
    const SpriteBorder& border() const { return border_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }

private:
    std::shared_ptr<Texture2D> texture_;
    SpriteRect rect_;
    SpritePivot pivot_;
    float pixelsPerUnit_;
    SpriteBorder border_;
};

}  // namespace engine
