/*
 * Opens fonts on first use by face and pixel size, and serves metrics, kerning and glyph coverage
 * from them. FaceFor and SyntheticStyle yield the face and style arguments that Advance and Glyph
 * take. Two stores sit behind this: font handles, where failed opens are kept too, and glyph
 * entries, which Advance creates and Glyph later fills with pixels. SetPaths empties both, so a
 * bitmap pointer obtained earlier must not be used after it.
 */
#include "engine/render/font_library.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <map>
#include <unordered_map>

#include "engine/services/log.h"

namespace engine {

namespace {
constexpr int kMinPixelSize = 1;
constexpr int kMaxPixelSize = 512;
constexpr size_t kMaxCachedGlyphs = 30000;

// Packs the four parts into separate bit ranges: style in bits 0-3, face in 4-7, size in 8-23,
// character from 24 up. 'A' (0x41) at size 32 in Bold with the italic bit gives 0x41002012.
// Callers clamp the size first, so the 16-bit mask loses nothing.
std::uint64_t GlyphKey(FontFace face, int size, char32_t cp, std::uint8_t style) {
    return (static_cast<std::uint64_t>(cp) << 24) | (static_cast<std::uint64_t>(size & 0xFFFF) << 8) |
           (static_cast<std::uint64_t>(face) << 4) | style;
}

// The advance is known as soon as the entry exists; the bitmap means something once `rendered` is
// set, and may still be empty then.
struct GlyphEntry {
    float advance = 0;
    bool rendered = false;
    GlyphBitmap bitmap;
};
}  // namespace

struct FontLibrary::Impl {
    FontPaths paths;
    bool ttfInit = false;
    bool warned = false;
    std::map<std::pair<int, int>, TTF_Font*> fonts;  // (face, size)
    std::unordered_map<std::uint64_t, GlyphEntry> glyphs;

    // Glyph entries go with the fonts because their advances and pixels were taken from them.
    void CloseAll() {
        for (auto& [k, f] : fonts)
            if (f) TTF_CloseFont(f);
        fonts.clear();
        glyphs.clear();
    }

    const std::string& PathOf(FontFace face) const {
        switch (face) {
            case FontFace::Bold:
                return paths.bold;
            case FontFace::Italic:
                return paths.italic;
            case FontFace::BoldItalic:
                return paths.boldItalic;
            case FontFace::Cjk:
                return paths.cjk;
            default:
                return paths.regular;
        }
    }

    // Returns a handle owned by the map, or null. Failures are stored as null as well, so a
    // missing file is tried once per size and not again until SetPaths clears the map.
    TTF_Font* Font(FontFace face, int size) {
        size = std::clamp(size, kMinPixelSize, kMaxPixelSize);
        auto key = std::make_pair(static_cast<int>(face), size);
        auto it = fonts.find(key);
        if (it != fonts.end()) return it->second;
        if (!ttfInit) {
            if (TTF_Init() != 0) {
                Log::Error(std::string("Fonts: cannot start the font library: ") + TTF_GetError());
                fonts[key] = nullptr;
                return nullptr;
            }
            ttfInit = true;
        }
        // A missing styled face is no error: FaceFor then picks another one and the style
        // is synthesised. Each entry owns its font (no sharing, so each is closed once).
        TTF_Font* f = TTF_OpenFontIndex(PathOf(face).c_str(), size, 0);
        // One message for the Regular and Cjk faces together, until SetPaths resets the flag;
        // otherwise each new size would log again.
        if (!f && (face == FontFace::Regular || face == FontFace::Cjk) && !warned) {
            warned = true;
            Log::Error("Fonts: cannot open " + PathOf(face) + ": " + TTF_GetError());
        }
        if (f && face != FontFace::Cjk) TTF_SetFontKerning(f, 1);
        if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
        fonts[key] = f;
        return f;
    }
};

FontLibrary& FontLibrary::Instance() {
    static FontLibrary library;
    return library;
}

FontLibrary::FontLibrary() : impl_(std::make_unique<Impl>()) {}

// Fonts have to be closed while the library is still running, so TTF_Quit comes last, and just
// when TTF_Init succeeded.
FontLibrary::~FontLibrary() {
    impl_->CloseAll();
    if (impl_->ttfInit) TTF_Quit();
}

void FontLibrary::SetPaths(const FontPaths& paths) {
    impl_->CloseAll();
    impl_->paths = paths;
    impl_->warned = false;
}

bool FontLibrary::Available() {
    return impl_->Font(FontFace::Regular, 16) != nullptr;
}

bool FontLibrary::HasFace(FontFace face) {
    return impl_->Font(face, 32) != nullptr;
}

FontFace FontLibrary::FaceFor(char32_t cp, bool bold, bool italic) {
    // The closest styled Latin face that exists; what it lacks is synthesised.
    FontFace latin = FontFace::Regular;
    // Bold wins over italic when there is no combined face: with Regular, Bold and Italic present,
    // bold italic text gets Bold, and SyntheticStyle then adds the italic bit. If Bold is missing
    // too, the result is Regular with both bits.
    if (bold && italic && HasFace(FontFace::BoldItalic))
        latin = FontFace::BoldItalic;
    else if (bold && HasFace(FontFace::Bold))
        latin = FontFace::Bold;
    else if (italic && !bold && HasFace(FontFace::Italic))
        latin = FontFace::Italic;
    if (cp < 0x2E80) return latin;  // below the CJK blocks the Latin faces cover what we show
    // Glyph coverage does not depend on size, so one fixed size serves for the test, the same one
    // HasFace opens. When neither face has the character, the Latin face is returned.
    TTF_Font* f = impl_->Font(latin, 32);
    if (f && TTF_GlyphIsProvided32(f, cp)) return latin;
    TTF_Font* c = impl_->Font(FontFace::Cjk, 32);
    if (c && TTF_GlyphIsProvided32(c, cp)) return FontFace::Cjk;
    return latin;
}

std::uint8_t FontLibrary::SyntheticStyle(FontFace face, bool bold, bool italic) {
    // The Chinese face has no bold: a synthesised one smears its dense strokes, so none.
    bool faceBold = face == FontFace::Bold || face == FontFace::BoldItalic || face == FontFace::Cjk;
    bool faceItalic = face == FontFace::Italic || face == FontFace::BoldItalic;
    return static_cast<std::uint8_t>((bold && !faceBold ? kGlyphBold : 0) |
                                     (italic && !faceItalic ? kGlyphItalic : 0));
}

float FontLibrary::Ascent(FontFace face, int pixelSize) {
    TTF_Font* f = impl_->Font(face, pixelSize);
    // Without a font the line still gets a height: 20 pixels give an ascent of 16 and a descent of
    // -4.
    return f ? static_cast<float>(TTF_FontAscent(f)) : pixelSize * 0.8f;
}

float FontLibrary::Descent(FontFace face, int pixelSize) {
    TTF_Font* f = impl_->Font(face, pixelSize);
    return f ? static_cast<float>(TTF_FontDescent(f)) : -pixelSize * 0.2f;
}

float FontLibrary::Advance(FontFace face, int pixelSize, char32_t cp, std::uint8_t style) {
    // Same clamp as in Font, so sizes that share a font also share a cache entry: 600 and 512 are
    // one key.
    pixelSize = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
    auto key = GlyphKey(face, pixelSize, cp, style);
    auto it = impl_->glyphs.find(key);
    if (it != impl_->glyphs.end()) return it->second.advance;
    // The whole cache is dropped at once when a new glyph arrives and the limit is already
    // exceeded. This ends the life of bitmaps returned by Glyph, so a caller must not hold such a
    // pointer across a later Advance or Glyph call.
    if (impl_->glyphs.size() > kMaxCachedGlyphs) impl_->glyphs.clear();
    GlyphEntry e;
    if (TTF_Font* f = impl_->Font(face, pixelSize)) {
        // The handle is shared by all styles of this face and size, so the style is set for the
        // measurement and put back to normal afterwards.
        TTF_SetFontStyle(
            f, (style & kGlyphBold ? TTF_STYLE_BOLD : 0) | (style & kGlyphItalic ? TTF_STYLE_ITALIC : 0));
        int minx, maxx, miny, maxy, adv = 0;
        if (TTF_GlyphMetrics32(f, cp, &minx, &maxx, &miny, &maxy, &adv) == 0)
            e.advance = static_cast<float>(adv);
        TTF_SetFontStyle(f, TTF_STYLE_NORMAL);
    }
    // An advance of 0 is cached too when the font or the metrics are unavailable.
    return impl_->glyphs.emplace(key, std::move(e)).first->second.advance;
}

float FontLibrary::Kerning(FontFace face, int pixelSize, char32_t left, char32_t right) {
    if (face == FontFace::Cjk) return 0;
    TTF_Font* f = impl_->Font(face, pixelSize);
    return f ? static_cast<float>(TTF_GetFontKerningSizeGlyphs32(f, left, right)) : 0.0f;
}

const GlyphBitmap* FontLibrary::Glyph(FontFace face, int pixelSize, char32_t cp, std::uint8_t style) {
    pixelSize = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
    // Has to come before the reference below is taken, as it may clear the cache. Nothing after it
    // changes the glyph map, so the reference holds to the end.
    Advance(face, pixelSize, cp, style);  // makes the entry
    auto& e = impl_->glyphs[GlyphKey(face, pixelSize, cp, style)];
    if (e.rendered) return &e.bitmap;
    // Set before the early returns, so blanks and failed renderings are kept as empty bitmaps and
    // not attempted again.
    e.rendered = true;
    TTF_Font* f = impl_->Font(face, pixelSize);
    if (!f || cp == U' ' || cp == U'\n' || cp == U'\t') return &e.bitmap;
    TTF_SetFontStyle(
        f, (style & kGlyphBold ? TTF_STYLE_BOLD : 0) | (style & kGlyphItalic ? TTF_STYLE_ITALIC : 0));
    SDL_Surface* s = TTF_RenderGlyph32_Blended(f, cp, SDL_Color{255, 255, 255, 255});
    TTF_SetFontStyle(f, TTF_STYLE_NORMAL);
    if (!s) return &e.bitmap;
    // RGBA32 fixes the byte order in memory on any machine, which puts alpha at byte 3 of a pixel.
    // The text is rendered in white, so alpha alone carries the coverage.
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!conv) return &e.bitmap;
    e.bitmap.width = conv->w;
    e.bitmap.height = conv->h;
    e.bitmap.coverage.resize(static_cast<size_t>(conv->w) * conv->h);
    SDL_LockSurface(conv);
    for (int y = 0; y < conv->h; ++y) {
        // Rows are stepped by pitch, which can be larger than width * 4; the coverage array is
        // packed.
        const auto* row = static_cast<const std::uint8_t*>(conv->pixels) + y * conv->pitch;
        for (int x = 0; x < conv->w; ++x)
            e.bitmap.coverage[static_cast<size_t>(y) * conv->w + x] = row[x * 4 + 3];
    }
    SDL_UnlockSurface(conv);
    SDL_FreeSurface(conv);
    return &e.bitmap;
}

size_t FontLibrary::CachedGlyphCount() const {
    return impl_->glyphs.size();
}

}  // namespace engine
