#pragma once
// Triangles drawn straight into 32-bit ARGB pixels, covering the same pixels, sampling the
// same texels and rounding the same way as SDL 2.26's software renderer draws geometry, only
// row by row with stepped edges and coordinates instead of divisions at every pixel. Used by
// the renderer when it draws into memory; the cases it does not draw alike are reported, for
// the renderer to give them to SDL. No SDL types in this header.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/render/renderer.h"

namespace engine::raster {

// Pixels as 0xAARRGGBB words; pitch in pixels. Only the clip rectangle is written.
struct Target {
    std::uint32_t* pixels = nullptr;
    int pitch = 0, width = 0, height = 0;
    PixelRect clip;
    // SDL's blits blend as they do on x86 (SDL 2.26 with MMX): then copies and plain blended
    // triangles, which SDL blits, are drawn here too.
    bool x86Blits = false;
};

struct Texels {
    const std::uint32_t* pixels = nullptr;  // width x height, rows top to bottom
    int width = 0, height = 0;
    // Optional (see EqualRuns): a triangle over texels of one colour is then drawn as a fill.
    const std::uint16_t* runs = nullptr;
    // Optional (see Tiles): the same texels in tiles, which turned triangles read.
    const std::uint32_t* tiles = nullptr;
};

// The texels in strips of four rows, top to bottom; in a strip, column by column, each
// column's four texels together (four columns fill a 64-byte line). The bottom strip is
// padded. Worth it only where a texture is drawn turned, and where the machine reads them
// (kTiles).
std::vector<std::uint32_t> Tiles(const Texels& texels);
#if defined(__SSE2__)
constexpr bool kTiles = true;
#else
constexpr bool kTiles = false;
#endif

// Per texel, how many texels from it rightwards along its row have its value (at most 65535).
std::vector<std::uint16_t> EqualRuns(const Texels& texels);

// One triangle, blended over what is there (blend) or replacing it. False (nothing drawn)
// for the cases drawn here otherwise than SDL draws them: untextured blending without
// Target::x86Blits, texture coordinates off the texture, coordinates large enough to
// overflow SDL's arithmetic.
bool DrawTriangle(const Target& target, const Texels* texels, bool blend, const RenderVertex& a,
                  const RenderVertex& b, const RenderVertex& c);

// Triangles, fills and copies kept until Flush and then drawn in order, except where a later
// item of the batch replaces the pixels whole (one drawn without blending): those are not
// drawn by the earlier ones, which leaves the same pixels. The texels must stay as they are until Flush;
// every triangle goes to the same target.
struct Prepared;
class Batch {
public:
    Batch();
    ~Batch();
    // False (nothing kept) as for DrawTriangle.
    bool Add(const Target& target, const Texels* texels, bool blend, const RenderVertex& a, const RenderVertex& b,
             const RenderVertex& c);
    // A rectangle filled with one colour, blended or replacing, clipped, as SDL fills one.
    bool AddRect(const Target& target, const PixelRect& rect, Color32 color, bool blend);
    // Texels src copied at their size to dstX, dstY, modulated by mod and blended over the
    // pixels or replacing them, as SDL's surface blit between 32-bit ARGB surfaces does it on
    // x86 (where nothing modulates, its blend shifts each part down apart). The texels must
    // stay until Flush. False (nothing kept) without Target::x86Blits, or when src is empty or
    // not within the texels.
    bool AddCopy(const Target& target, const Texels& texels, const PixelRect& src, int dstX, int dstY, Color32 mod,
                 bool blend);
    void Flush(const Target& target);
    bool empty() const;

private:
    // A run of pixels on one row: y and x relative to the item's box, lo..hi inclusive.
    struct Piece {
        std::int32_t y, lo, hi;
    };
    // Columns a..b (inclusive) of one row.
    struct Run {
        int a, b;
    };
    template <bool Writes>
    void Cover(Prepared& p);
    std::vector<Prepared> items_;  // their room stays from flush to flush
    // Per target row, what later replacing items draw: up to kCoverRuns sorted runs apart (a
    // row with more keeps fewer, which only leaves more pixels drawn over again).
    static constexpr int kCoverRuns = 16;
    std::vector<Run> cover_;
    std::vector<std::uint8_t> coverCount_;
    std::vector<int> coveredRows_;  // the rows with something in cover_
    // Every item's shown pixels, and per item where its pieces are.
    std::unique_ptr<Piece[]> pieces_;
    size_t pieceCount_ = 0, pieceCapacity_ = 0;
    std::vector<std::pair<size_t, size_t>> ranges_;
};

}  // namespace engine::raster
