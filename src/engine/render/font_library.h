#pragma once
// Fonts by face and pixel size, per-glyph fallback to the Chinese face, and a cache of
// rendered glyph coverage bitmaps. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class FontFace : std::uint8_t { Regular, Bold, Italic, BoldItalic, Cjk };

struct FontPaths {
    std::string regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    std::string italic = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf";
    std::string boldItalic = "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf";
    std::string cjk = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
};

// Synthetic styles, for faces without a bold or italic file (the Chinese one, and the Latin
// italics where only the core Latin fonts are installed).
enum GlyphStyle : std::uint8_t { kGlyphPlain = 0, kGlyphBold = 1, kGlyphItalic = 2 };

struct GlyphBitmap {
    int width = 0, height = 0;  // the bitmap's top is the font's ascent line
    std::vector<std::uint8_t> coverage;
};

class FontLibrary {
public:
    static FontLibrary& Instance();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    void SetPaths(const FontPaths& paths);
    // False when the Latin regular face cannot be opened (text then draws nothing).
    bool Available();

    // The face that draws this character: the closest styled Latin face that exists, or
    // the Chinese face when the Latin one lacks the glyph and the Chinese one has it.
    FontFace FaceFor(char32_t cp, bool bold, bool italic);
    // The bold and italic a face lacks for the asked style, drawn synthetically.
    static std::uint8_t SyntheticStyle(FontFace face, bool bold, bool italic);
    bool HasFace(FontFace face);

    float Ascent(FontFace face, int pixelSize);
    float Descent(FontFace face, int pixelSize);  // negative
    float Advance(FontFace face, int pixelSize, char32_t cp, std::uint8_t style);
    float Kerning(FontFace face, int pixelSize, char32_t left, char32_t right);
    const GlyphBitmap* Glyph(FontFace face, int pixelSize, char32_t cp, std::uint8_t style);

    size_t CachedGlyphCount() const;

private:
    FontLibrary();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
